#include "localdb/lookup_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "localdb/card_database.h"
#include "platform/encoding.h"
#include "platform/env.h"
#include "testing/database_fixtures.h"
#include "testing/jet4_writer.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

using testing::Jet4Writer;
using testing::JetColumnType;
using testing::JetValue;

// Past the time the index waits before it trusts a file's times.
constexpr int kSettleMs = 30;

std::string ConnectionTo(const std::string& path, const std::string& password = "kvm5730") {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path +
         "; Jet OLEDB:Database Password=" + password;
}

const std::vector<std::string> kColumns = {"id_num", "id_name", "id_sex", "id_note"};

// A card table whose numbers repeat, differ only in case and hold GBK and
// non-GBK characters, so that "the first row" and the comparison both
// matter.
class RandomDatabase {
 public:
  explicit RandomDatabase(uint32_t seed) : rng_(seed) {}

  std::string Key() {
    static const char* kKeys[] = {"0000000001", "0000000002", "A12", "a12",       "卡01",
                                  "0000000003", "x",          "",    "0000000004"};
    return kKeys[rng_() % (sizeof kKeys / sizeof kKeys[0])];
  }

  // A key to look up: usually one that may be there, sometimes in another
  // case, sometimes one that cannot be.
  std::string Probe() {
    switch (rng_() % 6) {
      case 0:
        return "A12";
      case 1:
        return "none";
      default:
        return Key();
    }
  }

  bool Write(const std::string& path, const std::string& password = "kvm5730") {
    Jet4Writer w;
    w.SetPassword(password);
    std::vector<testing::JetColumn> columns = {
        {"id_num"}, {"id_name"}, {"id_sex", JetColumnType::kInteger}, {"id_note"}};
    w.AddTable("UserInfo", columns);
    w.AddTable("TempUserInfo", columns);
    for (const char* table : {"UserInfo", "TempUserInfo"}) {
      const int rows = static_cast<int>(rng_() % 40);
      for (int i = 0; i < rows; ++i) {
        static const char* kNames[] = {"张三", "Tom", "李😀四", "王五", ""};
        JetValue key = rng_() % 10 == 0 ? JetValue() : JetValue(Key());
        JetValue name = JetValue(std::string(kNames[rng_() % 5]) + std::to_string(rng_() % 100));
        JetValue sex = rng_() % 4 == 0 ? JetValue() : JetValue(static_cast<int32_t>(rng_() % 3));
        JetValue note = JetValue(std::string(rng_() % 120, 'n'));
        if (!w.AddRow(table, {key, name, sex, note})) return false;
      }
    }
    return w.WriteFile(path);
  }

  uint32_t Next() { return rng_(); }

 private:
  std::mt19937 rng_;
};

// What a scan on a fresh connection answers, as text.
std::string Scan(const std::string& connection, const std::string& query) {
  MdbConnection db;
  MdbRecordset rows;
  if (!db.Open(connection)) return "no database";
  if (!db.Execute(query, &rows)) return "failed";
  std::string out = rows.eof() ? "eof" : "row";
  for (const std::string& column : kColumns) {
    std::string value;
    out += rows.GetText(column, &value) ? "|" + value : "|-";
  }
  return out;
}

std::string Indexed(LookupIndex* index, const std::string& connection, const std::string& query) {
  MdbRecordset rows;
  const DatabaseSource source(connection);
  if (!index->Opens(source)) return "no database";
  if (!index->Execute(source, query, &rows)) return "failed";
  std::string out = rows.eof() ? "eof" : "row";
  for (const std::string& column : kColumns) {
    std::string value;
    out += rows.GetText(column, &value) ? "|" + value : "|-";
  }
  return out;
}

std::string Gbk(const std::string& utf8) {
  std::optional<std::string> gbk = platform::Utf8ToGbk(utf8);
  return gbk ? *gbk : utf8;
}

// Random databases, changed between lookups in the ways the product's other
// programs and an operator change them: rewritten in place (often at the
// same size), replaced by another file, removed, given another password.
// Whatever happened, the index answers every lookup as a scan does.
TEST(LookupIndexTest, AnswersAsAScanWhateverChangesBetweenLookups) {
  testing::TempSite site;
  const std::string path = site.dir() + "/QELCard.mdb";
  for (uint32_t seed : {1u, 2u, 3u}) {
    LookupIndex index(size_t{8} << 20);
    RandomDatabase db(seed);
    ASSERT_TRUE(db.Write(path));
    int lookups = 0;
    for (int round = 0; round < 40; ++round) {
      switch (db.Next() % 8) {
        case 0:
        case 1:
          ASSERT_TRUE(db.Write(path));  // in place: same file, maybe the same size
          break;
        case 2: {
          ASSERT_TRUE(db.Write(path + ".new"));
          ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
          break;
        }
        case 3:
          if (db.Next() % 4 == 0) platform::RemoveFile(path);
          if (db.Next() % 4 == 0) {
            ASSERT_TRUE(db.Write(path, "other"));
          }
          break;
        default:
          break;  // unchanged: the index is to be used as it is
      }
      // Half the rounds let the change age past the time-stamp granularity,
      // so that lookups are answered from the kept index.
      if (db.Next() % 2 == 0) platform::SleepMilliseconds(kSettleMs);
      for (int n = 0; n < 6; ++n) {
        const char* table = db.Next() % 2 == 0 ? "UserInfo" : "TempUserInfo";
        const std::string query =
            std::string("SELECT * FROM ") + table + " where id_num ='" + Gbk(db.Probe()) + "'";
        const std::string connection =
            ConnectionTo(path, db.Next() % 10 == 0 ? "wrong" : "kvm5730");
        ASSERT_EQ(Indexed(&index, connection, query), Scan(connection, query))
            << "seed " << seed << " round " << round << ": " << query;
        ++lookups;
      }
    }
    // Not a scan in disguise: most lookups used a kept index.
    EXPECT_LT(index.builds(), lookups / 2) << "seed " << seed;
  }
}

// Queries the index does not answer itself, and those that fail, fail or
// answer exactly as on a connection.
TEST(LookupIndexTest, OtherQueriesAndBadNamesAnswerAsOnAConnection) {
  testing::TempSite site;
  const std::string path = site.dir() + "/QELCard.mdb";
  ASSERT_TRUE(RandomDatabase(7).Write(path));
  LookupIndex index(size_t{8} << 20);
  const std::string connection = ConnectionTo(path);
  for (const std::string query : {
           "SELECT * FROM UserInfo where ID_NUM = 'A12'",
           "SELECT * FROM [userinfo] where id_num = 'a12'",
           "SELECT * FROM NoTable where id_num = '1'",
           "SELECT * FROM UserInfo where no_column = '1'",
           "SELECT * FROM UserInfo where id_num = '\xff'",  // no GBK
           "SELECT * FROM UserInfo",
           "SELECT count(*) as n FROM UserInfo where id_num = 'A12'",
           "DELETE FROM UserInfo",
       }) {
    EXPECT_EQ(Indexed(&index, connection, query), Scan(connection, query)) << query;
    EXPECT_EQ(Indexed(&index, connection, query), Scan(connection, query)) << query << " again";
  }
}

// An index that would outgrow the budget is not kept; the scan answers.
TEST(LookupIndexTest, StaysWithinItsBudget) {
  testing::TempSite site;
  const std::string path = site.dir() + "/QELCard.mdb";
  ASSERT_TRUE(testing::WriteManyCardsDatabase(path, 2000));
  platform::SleepMilliseconds(kSettleMs);
  const std::string connection = ConnectionTo(path);
  const std::string query = "SELECT * FROM UserInfo where id_num = '0000001999'";

  LookupIndex small(16 << 10);
  EXPECT_EQ(Indexed(&small, connection, query), Scan(connection, query));
  EXPECT_EQ(small.bytes(), 0u);

  LookupIndex large(size_t{8} << 20);
  EXPECT_EQ(Indexed(&large, connection, query), Scan(connection, query));
  EXPECT_GT(large.bytes(), 0u);
  EXPECT_LE(large.bytes(), size_t{8} << 20);
  // A second table pushes the first out when both do not fit.
  LookupIndex one_table(large.bytes() + large.bytes() / 2);
  EXPECT_EQ(Indexed(&one_table, connection, query), Scan(connection, query));
  const std::string temp = "SELECT * FROM TempUserInfo where id_num = '1'";
  EXPECT_EQ(Indexed(&one_table, connection, temp), Scan(connection, temp));
  EXPECT_LE(one_table.bytes(), large.bytes() + large.bytes() / 2);
}

// Through the card wrapper as the pipeline uses it: a card written by
// another program after a lookup is found by the next one.
TEST(LookupIndexTest, ACardAddedAfterALookupIsFoundByTheNext) {
  testing::TempSite site;
  const std::string path = site.host_dir() + "/QELCard.mdb";
  ASSERT_TRUE(testing::WriteManyCardsDatabase(path, 10));
  platform::SleepMilliseconds(kSettleMs);
  CardRow row{};
  EXPECT_EQ(LookUpCard("0000000009", &row), kUserInfoTable);
  EXPECT_EQ(LookUpCard("0000000010", &row), 0);
  ASSERT_TRUE(testing::WriteManyCardsDatabase(path, 11));
  EXPECT_EQ(LookUpCard("0000000010", &row), kUserInfoTable);
  platform::RemoveFile(path);
  EXPECT_EQ(LookUpCard("0000000010", &row), -1);
}

}  // namespace
}  // namespace ostrel
