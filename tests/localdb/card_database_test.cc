#include "localdb/card_database.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "localdb/localdb_test_util.h"
#include "platform/env.h"
#include "testing/database_fixtures.h"
#include "testing/jet4_writer.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

using testing::Slot;

using testing::FixtureSource;

class CardDatabaseTest : public ::testing::Test {
 protected:
  // The switch lives in the process's shared block: set for every test.
  void SetUp() override {
    path_ = site_.host_dir() + "/QELCard.mdb";
    testing::SetFieldEncoding(0);
  }

  // Puts the database into the host directory and opens it there.
  void OpenWith(const testing::DatabaseOptions& options = {}) {
    ASSERT_TRUE(testing::PlaceCardDatabase(source_, path_, options));
    ASSERT_EQ(db_.OpenDefault(), 1);
  }

  int Find(const char* card, int kind) {
    row_ = CardRow{};
    return db_.FindCardRow(("where id_num ='" + std::string(card) + "'").c_str(), kind, &row_);
  }

  testing::TempSite site_;
  FixtureSource source_ = FixtureSource::kOwnWriter;
  std::string path_;
  CardDatabase db_;
  CardRow row_{};
};

// What holds alike for the databases of the project's writer and for the
// shared Access files.
class CardLookupTest : public CardDatabaseTest,
                       public ::testing::WithParamInterface<FixtureSource> {
 protected:
  void SetUp() override {
    CardDatabaseTest::SetUp();
    source_ = GetParam();
    if (source_ == FixtureSource::kSharedFixture && !testing::SharedFixturesPresent()) {
      GTEST_SKIP() << "the shared Access fixtures (../shared/fixtures) are absent";
    }
  }
};

INSTANTIATE_TEST_SUITE_P(Sources, CardLookupTest,
                         ::testing::Values(FixtureSource::kOwnWriter,
                                           FixtureSource::kSharedFixture),
                         [](const auto& info) { return testing::FixtureSourceName(info.param); });

TEST_P(CardLookupTest, CopiesAFormalCardIntoItsSlots) {
  OpenWith();
  ASSERT_EQ(Find("0000000123", kUserInfoTable), 1);
  EXPECT_EQ(Slot(row_.id_num), "0000000123");
  EXPECT_EQ(Slot(row_.id_usernum), "U0000000123");
  EXPECT_EQ(Slot(row_.id_name), "\xD5\xC5\xC8\xFD");  // 张三
  EXPECT_EQ(Slot(row_.id_key), "123");
  EXPECT_EQ(row_.id_sex, 1);
  EXPECT_EQ(Slot(row_.id_cardkind), "11");
  EXPECT_EQ(Slot(row_.id_idcard), "110101199001011234");
  EXPECT_EQ(Slot(row_.id_workcompany),
            "\xB2\xE2\xCA\xD4\xBF\xC6\xBC\xBC\xD3\xD0\xCF\xDE\xB9\xAB\xCB\xBE");
  EXPECT_EQ(Slot(row_.id_nationname), "\xBA\xBA");  // 汉
  EXPECT_EQ(Slot(row_.id_born), "1990-01-01");
  EXPECT_EQ(Slot(row_.id_barname), "\xD0\xC7\xB9\xE2\xCD\xF8\xB0\xC9");  // 星光网吧
  EXPECT_EQ(Slot(row_.id_barid), "2006101012");
  EXPECT_EQ(Slot(row_.id_begintime), "2026-01-01 08:00:00");
  EXPECT_EQ(Slot(row_.id_validtime), "2027-01-01");
  EXPECT_EQ(Slot(row_.id_police), "\xB3\xC7\xB9\xD8\xC5\xC9\xB3\xF6\xCB\xF9");  // 城关派出所
  EXPECT_EQ(row_.id_userinfokind, 2);
  EXPECT_EQ(row_.reserved[0] | row_.reserved[1] | row_.reserved[2] | row_.reserved[3], 0);
}

TEST_P(CardLookupTest, TemporaryCardsLiveOnlyInTheirTable) {
  OpenWith();
  EXPECT_EQ(Find("0000000789", kUserInfoTable), 0);
  ASSERT_EQ(Find("0000000789", kTempUserInfoTable), 1);
  EXPECT_EQ(Slot(row_.id_name), "\xCD\xF5\xCE\xE5");  // 王五
  EXPECT_EQ(Slot(row_.id_begintime), "2026-03-03 10:10:10");
  EXPECT_EQ(Slot(row_.id_validtime), "");
  EXPECT_EQ(Slot(row_.id_police), "");
  EXPECT_EQ(row_.id_userinfokind, 0);
  EXPECT_EQ(Find("0000000123", kTempUserInfoTable), 0);
}

TEST_P(CardLookupTest, ValuesAreCutToTheirSlots) {
  OpenWith();
  ASSERT_EQ(Find("0000000456", kUserInfoTable), 1);
  EXPECT_EQ(Slot(row_.id_workcompany),
            std::string("A123456789B123456789C123456789D123456789E123456789"
                        "F123456789G123456789H123456789I123456789J123456789"));
  EXPECT_EQ(row_.id_workcompany[100], '\0');
  EXPECT_EQ(Slot(row_.id_police), "") << "NULL";
  EXPECT_EQ(row_.id_sex, 2);
}

// "A" and 15 two-byte characters: 31 bytes for 30; the cut keeps whole
// characters only.
TEST_F(CardDatabaseTest, CutsNeverSplitACharacter) {
  OpenWith();
  ASSERT_EQ(Find("0000000555", kUserInfoTable), 1);
  std::string name = Slot(row_.id_name);
  EXPECT_EQ(name.size(), 29u);
  EXPECT_EQ(name.substr(0, 3), "A\xB2\xE2");
  EXPECT_EQ(name.substr(27), "\xB2\xE2");
}

TEST_P(CardLookupTest, NullColumnsLeaveTheirSlotsEmpty) {
  OpenWith();
  std::memset(&row_, 0, sizeof row_);
  ASSERT_EQ(Find("0000000999", kUserInfoTable), 1);
  EXPECT_EQ(Slot(row_.id_num), "0000000999");
  EXPECT_EQ(Slot(row_.id_name), "");
  EXPECT_EQ(row_.id_sex, 0);
  EXPECT_EQ(row_.id_userinfokind, 0);
}

TEST_P(CardLookupTest, APoliceColumnIsOptional) {
  testing::DatabaseOptions options;
  options.police = false;
  OpenWith(options);
  ASSERT_EQ(Find("0000000123", kUserInfoTable), 1);
  EXPECT_EQ(Slot(row_.id_police), "");
  EXPECT_EQ(Slot(row_.id_validtime), "2027-01-01");
  EXPECT_EQ(row_.id_userinfokind, 2);
}

TEST_F(CardDatabaseTest, AnyOtherMissingColumnFailsTheLookupAndKeepsTheRow) {
  testing::Jet4Writer w;
  w.SetPassword(testing::kDatabasePassword);
  w.AddTable("UserInfo", {{"id_num"}, {"id_name"}});
  ASSERT_TRUE(w.AddRow("UserInfo", {std::string("0000000123"), std::string("x")}));
  ASSERT_TRUE(w.WriteFile(path_));
  ASSERT_EQ(db_.OpenDefault(), 1);
  std::memset(&row_, 0x5A, sizeof row_);
  CardRow before = row_;
  EXPECT_EQ(db_.FindCardRow("where id_num ='0000000123'", kUserInfoTable, &row_), 0);
  EXPECT_EQ(std::memcmp(&row_, &before, sizeof row_), 0);
  EXPECT_EQ(Find("0000000123", kTempUserInfoTable), 0) << "no such table";
}

TEST_P(CardLookupTest, EncodedTextsAreDecodedWhenTheSwitchIsSet) {
  testing::DatabaseOptions options;
  options.encoded = true;
  OpenWith(options);

  testing::SetFieldEncoding(1);
  ASSERT_EQ(Find("0000000123", kUserInfoTable), 1);
  EXPECT_EQ(Slot(row_.id_num), "0000000123") << "stored plain, so not decoded";
  EXPECT_EQ(Slot(row_.id_usernum), "U0000000123");
  EXPECT_EQ(Slot(row_.id_name), "\xD5\xC5\xC8\xFD");
  EXPECT_EQ(Slot(row_.id_police), "\xB3\xC7\xB9\xD8\xC5\xC9\xB3\xF6\xCB\xF9");
  ASSERT_EQ(Find("0000000456", kUserInfoTable), 1);
  EXPECT_EQ(Slot(row_.id_workcompany).size(), 100u);
  ASSERT_EQ(Find("0000000789", kTempUserInfoTable), 1);
  EXPECT_EQ(Slot(row_.id_name), "\xCD\xF5\xCE\xE5");

  testing::SetFieldEncoding(0);
  ASSERT_EQ(Find("0000000123", kUserInfoTable), 1);
  EXPECT_EQ(Slot(row_.id_name), "D5C5C8FD");
  EXPECT_EQ(Slot(row_.id_usernum), "5530303030303030313") << "cut to 19 of its 22 digits";
}

TEST_F(CardDatabaseTest, OnlyTheTwoCardTablesAreAsked) {
  OpenWith();
  std::memset(&row_, 0x5A, sizeof row_);
  CardRow before = row_;
  for (int kind : {7, 10, 14, 0, -1}) {
    EXPECT_EQ(db_.FindCardRow("where id_num ='0000000123'", kind, &row_), 0) << kind;
  }
  EXPECT_EQ(std::memcmp(&row_, &before, sizeof row_), 0);
  EXPECT_EQ(Find("0000000124", kUserInfoTable), 0);
  EXPECT_EQ(db_.FindCardRow("where id_num ='0000000123", kUserInfoTable, &row_), 0);
  EXPECT_EQ(db_.FindCardRow(nullptr, kUserInfoTable, &row_), 1) << "no filter: the first row";
}

// Several events may look cards up at once, each through its own wrapper.
TEST_F(CardDatabaseTest, ConcurrentLookupsKeepToTheirOwnRows) {
  ASSERT_TRUE(testing::WriteCardDatabase(path_));
  const char* cards[] = {"0000000123", "0000000456", "0000000789", "0000000000"};
  const int expected[] = {kUserInfoTable, kUserInfoTable, kTempUserInfoTable, 0};
  const char* names[] = {"\xD5\xC5\xC8\xFD", "\xC0\xEE\xCB\xC4", "\xCD\xF5\xCE\xE5", ""};
  std::vector<int> failures(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        CardRow row{};
        if (LookUpCard(cards[t], &row) != expected[t] || Slot(row.id_name) != names[t]) {
          ++failures[t];
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST_F(CardDatabaseTest, CountsRows) {
  OpenWith();
  EXPECT_EQ(db_.CountRows("UserInfo", ""), 5);
  EXPECT_EQ(db_.CountRows("UserInfo", "where id_num ='0000000123'"), 1);
  EXPECT_EQ(db_.CountRows("TempUserInfo", "where id_num ='0000000123'"), 0);
  EXPECT_EQ(db_.CountRows("Nothing", ""), -1);
  EXPECT_EQ(db_.Close(), 1);
  EXPECT_EQ(db_.CountRows("UserInfo", ""), -1);
}

TEST_F(CardDatabaseTest, OpensInTheHostDirectoryOrWhereDbPathPoints) {
  const std::string elsewhere = site_.dir() + "/db";
  ASSERT_TRUE(platform::CreateDirectory(elsewhere));
  ASSERT_TRUE(testing::WriteCardDatabase(elsewhere + "/QELCard.mdb"));
  EXPECT_EQ(db_.OpenDefault(), 0);
  EXPECT_EQ(db_.OpenFromRegistry(), 0) << "no DBPath yet";
  ASSERT_TRUE(testing::SetDbPath(elsewhere));
  ASSERT_EQ(db_.OpenFromRegistry(), 1);
  EXPECT_EQ(Find("0000000123", kUserInfoTable), 1);
  ASSERT_TRUE(testing::SetDbPath(elsewhere + "/"));
  EXPECT_EQ(db_.OpenFromRegistry(), 1) << "a trailing slash";
  // A value longer than the 260 bytes the registry read offers is no value.
  ASSERT_TRUE(testing::SetDbPath(elsewhere + "/" + std::string(300, '.')));
  EXPECT_EQ(db_.OpenFromRegistry(), 0);
  EXPECT_FALSE(db_.is_open());
}

TEST_F(CardDatabaseTest, LookUpCardTriesBothPlacesAndBothTables) {
  CardRow row{};
  EXPECT_EQ(LookUpCard("0000000123", &row), -1) << "no database anywhere";

  const std::string elsewhere = site_.dir() + "/db";
  ASSERT_TRUE(platform::CreateDirectory(elsewhere));
  ASSERT_TRUE(testing::WriteCardDatabase(elsewhere + "/QELCard.mdb"));
  ASSERT_TRUE(testing::SetDbPath(elsewhere));
  EXPECT_EQ(LookUpCard("0000000123", &row), kUserInfoTable);
  EXPECT_EQ(Slot(row.id_name), "\xD5\xC5\xC8\xFD");
  row = CardRow{};
  EXPECT_EQ(LookUpCard("0000000789", &row), kTempUserInfoTable);
  EXPECT_EQ(Slot(row.id_name), "\xCD\xF5\xCE\xE5");
  EXPECT_EQ(LookUpCard("0000000000", &row), 0);

  // The host directory comes first, even with a database that lacks the card.
  testing::Jet4Writer empty;
  empty.SetPassword(testing::kDatabasePassword);
  empty.AddTable("UserInfo", {{"id_num"}});
  empty.AddTable("TempUserInfo", {{"id_num"}});
  ASSERT_TRUE(empty.WriteFile(path_));
  EXPECT_EQ(LookUpCard("0000000123", &row), 0);

  // One with another password does not open, so DBPath's is used.
  testing::DatabaseOptions options;
  options.password = "secret99";
  ASSERT_TRUE(testing::WriteCardDatabase(path_, options));
  EXPECT_EQ(LookUpCard("0000000123", &row), kUserInfoTable);
}

TEST_P(CardLookupTest, AnotherPasswordKeepsTheDatabaseShut) {
  testing::DatabaseOptions options;
  options.password = "secret99";
  ASSERT_TRUE(testing::PlaceCardDatabase(source_, path_, options));
  EXPECT_EQ(db_.OpenDefault(), 0);
  CardRow row{};
  EXPECT_EQ(LookUpCard("0000000123", &row), -1);
}

}  // namespace
}  // namespace ostrel
