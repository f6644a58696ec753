/*
 * Checks the connection and recordset wrappers against a Jet 4 file that the fixture writer makes
 * with the password kvm5730. The fixture holds a People table of 303 rows and an Empty table:
 * three hand-made rows come first, then 300 generated rows N0 to N299. SetUp writes the file and
 * opens db_ before each test, so each test starts with a live connection. The tests cover row
 * lookup and value conversion, names that differ only in case, NULLs, characters GBK lacks,
 * counts, refused connection strings, and cut or randomly damaged files, which must fail or find
 * nothing but must not crash.
 */
#include "localdb/mdb_connection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "localdb/jet_header.h"
#include "platform/env.h"
#include "testing/database_fixtures.h"
#include "testing/jet4_writer.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

using testing::Jet4Writer;
using testing::JetColumnType;

// The password defaults to the fixture's, so a call with only a path opens the file.
std::string ConnectionTo(const std::string& path, const std::string& password = "kvm5730") {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path +
         "; Jet OLEDB:Database Password=" + password;
}

class MdbConnectionTest : public ::testing::Test {
 protected:
  // An ASSERT that fails here is fatal to SetUp, so the test body does not run against a
  // half-built file.
  void SetUp() override {
    path_ = site_.dir() + "/people.mdb";
    Jet4Writer w;
    w.SetPassword("kvm5730");
    w.AddTable("People", {{"code"},
                          {"name"},
                          {"age", JetColumnType::kInteger},
                          {"score", JetColumnType::kLongInteger},
                          {"note"}});
    ASSERT_TRUE(
        w.AddRow("People", {std::string("A1"), std::string("张三"), 30, 70000, std::string("12")}));
    // This row carries a NULL age, a negative score and an empty note, which is not the same as
    // the NULL note of the generated rows.
    ASSERT_TRUE(w.AddRow(
        "People", {std::string("b2"), std::string("Tom"), std::nullopt, -5, std::string("")}));
    // The emoji in the name has no GBK form, so the unmappable-character test relies on this row.
    ASSERT_TRUE(
        w.AddRow("People", {std::string("C3"), std::string("李😀四"), 7, 0, std::string("abc")}));
    // Enough rows to fill several data pages.
    for (int i = 0; i < 300; ++i) {
      // Generated row i has code N<i>, age i % 100, score i and a NULL note, so N299 carries score
      // 299.
      ASSERT_TRUE(w.AddRow(
          "People", {"N" + std::to_string(i), std::string(100, 'x'), i % 100, i, std::nullopt}));
    }
    w.AddTable("Empty", {{"code"}});
    ASSERT_TRUE(w.WriteFile(path_));
    ASSERT_TRUE(db_.Open(ConnectionTo(path_)));
  }

  // On a missing column this records a failure but still returns an empty string, so the test goes
  // on.
  std::string Text(const MdbRecordset& rows, const char* column) {
    std::string value;
    EXPECT_TRUE(rows.GetText(column, &value)) << column;
    return value;
  }

  // site_ is declared first, so it is destroyed last and the temporary directory outlives db_.
  testing::TempSite site_;
  std::string path_;
  MdbConnection db_;
};

TEST_F(MdbConnectionTest, FindsTheFirstMatchingRowWithItsValues) {
  MdbRecordset rows;
  ASSERT_TRUE(db_.Execute("SELECT * FROM People where code ='A1'", &rows));
  ASSERT_FALSE(rows.eof());
  EXPECT_EQ(Text(rows, "code"), "A1");
  // Stored Unicode text comes out as GBK bytes.
  EXPECT_EQ(Text(rows, "name"), "\xD5\xC5\xC8\xFD");  // 张三 in GBK
  EXPECT_EQ(Text(rows, "note"), "12");
  int64_t n = 0;
  EXPECT_TRUE(rows.GetInteger("age", &n));
  EXPECT_EQ(n, 30);
  EXPECT_TRUE(rows.GetInteger("score", &n));
  EXPECT_EQ(n, 70000);
  // A text column that holds only digits also reads as an integer, so "12" gives 12.
  EXPECT_TRUE(rows.GetInteger("note", &n)) << "a text of digits reads as a number";
  EXPECT_EQ(n, 12);
  // An integer column also reads as text, formatted in decimal.
  EXPECT_EQ(Text(rows, "age"), "30");

  ASSERT_TRUE(db_.Execute("SELECT * FROM People where code ='N299'", &rows));
  ASSERT_FALSE(rows.eof()) << "the last row, on the last data page";
  EXPECT_TRUE(rows.GetInteger("score", &n));
  EXPECT_EQ(n, 299);

  // With no filter, the recordset stands on the first stored row, which is A1, the first row
  // added.
  ASSERT_TRUE(db_.Execute("SELECT * FROM People", &rows));
  EXPECT_EQ(Text(rows, "code"), "A1");
}

TEST_F(MdbConnectionTest, NamesAndFilterTextIgnoreTheCaseOfLetters) {
  MdbRecordset rows;
  // The table name, column name and filter value all match regardless of case, but the value read
  // back keeps its stored case, "b2".
  ASSERT_TRUE(db_.Execute("select * from PEOPLE where CODE ='B2'", &rows));
  ASSERT_FALSE(rows.eof());
  EXPECT_EQ(Text(rows, "Code"), "b2");
  // The filter bytes are GBK and still match the name stored as Unicode.
  ASSERT_TRUE(db_.Execute("SELECT * FROM People where name ='\xD5\xC5\xC8\xFD'", &rows));
  EXPECT_FALSE(rows.eof()) << "GBK filter text against the stored Unicode";
}

TEST_F(MdbConnectionTest, NullsAndUnmappableCharacters) {
  MdbRecordset rows;
  ASSERT_TRUE(db_.Execute("SELECT * FROM People where code ='b2'", &rows));
  // n starts at -1, so a result of 0 shows that the NULL age was read as zero and not left
  // untouched.
  int64_t n = -1;
  EXPECT_TRUE(rows.GetInteger("age", &n));
  EXPECT_EQ(n, 0) << "NULL";
  EXPECT_TRUE(rows.GetInteger("score", &n));
  EXPECT_EQ(n, -5);
  // An empty string and a NULL text both read as "".
  EXPECT_EQ(Text(rows, "note"), "");
  ASSERT_TRUE(db_.Execute("SELECT * FROM People where code ='N0'", &rows));
  EXPECT_EQ(Text(rows, "note"), "") << "NULL";

  ASSERT_TRUE(db_.Execute("SELECT * FROM People where code ='C3'", &rows));
  std::string name = Text(rows, "name");  // 李, a character GBK lacks, 四
  ASSERT_GT(name.size(), 4u);
  EXPECT_EQ(name.substr(0, 2), "\xC0\xEE");
  // The middle part, between the two-byte GBK forms of the first and last characters, must be only
  // '?'. The number of '?' is not fixed.
  EXPECT_EQ(name.substr(2, name.size() - 4).find_first_not_of('?'), std::string::npos) << name;
  EXPECT_EQ(name.substr(name.size() - 2), "\xCB\xC4");
  EXPECT_FALSE(rows.GetInteger("note", &n)) << "abc is no number";
  std::string value;
  EXPECT_FALSE(rows.GetText("missing", &value));
  EXPECT_FALSE(rows.HasColumn("missing"));
}

TEST_F(MdbConnectionTest, QueriesThatFindNothingOrCannotRun) {
  MdbRecordset rows;
  ASSERT_TRUE(db_.Execute("SELECT * FROM People where code ='Z9'", &rows));
  EXPECT_TRUE(rows.eof());
  // Filter bytes that are not valid GBK still execute, but they match no row.
  ASSERT_TRUE(db_.Execute("SELECT * FROM People where code ='\xFF\xFF'", &rows));
  EXPECT_TRUE(rows.eof()) << "no GBK text";
  ASSERT_TRUE(db_.Execute("SELECT * FROM Empty", &rows));
  EXPECT_TRUE(rows.eof());

  EXPECT_FALSE(db_.Execute("SELECT * FROM Nobody where code ='A1'", &rows));
  EXPECT_FALSE(db_.Execute("SELECT * FROM People where nocolumn ='A1'", &rows));
  // After the refused statements, the recordset still reads as empty.
  EXPECT_FALSE(db_.Execute("UPDATE People SET code = 'x'", &rows));
  EXPECT_TRUE(rows.eof());

  // Once closed, the connection refuses any query.
  db_.Close();
  EXPECT_FALSE(db_.Execute("SELECT * FROM People", &rows));
}

TEST_F(MdbConnectionTest, CountsMatchingRows) {
  struct Case {
    const char* query;
    int64_t count;
  };
  // 303 is the 3 hand-made rows plus the 300 generated ones. Only b2 has the name Tom. The doubled
  // space before the alias and the trailing space are part of the accepted text.
  const Case cases[] = {
      {"SELECT count(*) as  ncounts FROM People ", 303},
      {"SELECT count(*) as  ncounts FROM People where name ='Tom'", 1},
      {"SELECT count(*) as  ncounts FROM People where name ='nobody'", 0},
      {"SELECT count(*) as  ncounts FROM Empty", 0},
  };
  for (const Case& c : cases) {
    MdbRecordset rows;
    ASSERT_TRUE(db_.Execute(c.query, &rows)) << c.query;
    int64_t n = -1;
    // The count is read as an integer column named by the alias after "as".
    EXPECT_TRUE(rows.GetInteger("ncounts", &n));
    EXPECT_EQ(n, c.count) << c.query;
  }
}

// Refused cases: a wrong password, the right one in another case, an empty password, a missing
// file, a directory, an 8192-byte text file, another provider, no Data Source and an unclosed
// quote. is_open stays false after each one. The last Open shows that keys and the provider are
// matched regardless of case.
TEST_F(MdbConnectionTest, RefusesWhatJetWouldNotOpen) {
  const std::string text_file = site_.dir() + "/notes.mdb";
  // Two pages' worth of 'x', so the file is refused for its content and not for its size.
  std::ofstream(text_file) << std::string(8192, 'x');
  const std::string cases[] = {
      ConnectionTo(path_, "wrong"),
      ConnectionTo(path_, "KVM5730"),
      ConnectionTo(path_, ""),
      ConnectionTo(site_.dir() + "/missing.mdb"),
      ConnectionTo(site_.dir()),
      ConnectionTo(text_file),
      "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + path_ +
          "; Jet OLEDB:Database Password=kvm5730",
      "Provider=Microsoft.Jet.OLEDB.4.0; Jet OLEDB:Database Password=kvm5730",
      "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"" + path_,
  };
  for (const std::string& c : cases) {
    MdbConnection db;
    EXPECT_FALSE(db.Open(c)) << c;
    EXPECT_FALSE(db.is_open());
  }
  MdbConnection db;
  EXPECT_TRUE(db.Open("provider=microsoft.jet.oledb.4.0;data source=" + path_ +
                      ";jet oledb:database password=kvm5730"));
}

// A file cut anywhere either does not open or gives lookups that fail or find
// nothing; nothing crashes (run under the address sanitizer).
TEST_F(MdbConnectionTest, TruncatedFilesFailCleanly) {
  std::string bytes;
  {
    std::ifstream in(path_, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string cut = site_.dir() + "/cut.mdb";
  // The sizes cover empty, inside the header page, exactly one page, mid-page, later page
  // boundaries, one page short and one byte short.
  for (size_t size :
       {size_t{0}, size_t{100}, size_t{4095}, size_t{4096}, size_t{5000}, size_t{8192},
        size_t{12288}, size_t{16384}, bytes.size() - 4096, bytes.size() - 1}) {
    std::ofstream(cut, std::ios::binary | std::ios::trunc).write(bytes.data(), size);
    MdbConnection db;
    if (!db.Open(ConnectionTo(cut))) continue;
    // Any cut file that still opens must end on a 4096-byte boundary, so a cut in the middle of a
    // page is expected not to open.
    EXPECT_EQ(size % 4096, 0u) << size;
    MdbRecordset rows;
    // A failed or empty lookup is accepted; a row that is found must be the right one.
    if (db.Execute("SELECT * FROM People where code ='N299'", &rows) && !rows.eof()) {
      std::string code;
      EXPECT_TRUE(rows.GetText("code", &code));
      EXPECT_EQ(code, "N299") << size;
    }
  }
}

// Damaged pages behind an intact header: libmdb meets them, and lookups fail
// or find nothing, but nothing crashes (run under the address sanitizer).
TEST_F(MdbConnectionTest, DamagedPagesFailCleanly) {
  std::string bytes;
  ASSERT_TRUE(platform::ReadFile(path_, &bytes));
  const std::string damaged = site_.dir() + "/damaged.mdb";
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::string b = bytes;
    for (int e = 1 + static_cast<int>(rng() % 16); e > 0; --e) {
      // From 1 to 16 random bytes are changed, all after the first kJetPageSize bytes. The header
      // still parses and the password still matches, so libmdb has to read the damaged pages.
      b[kJetPageSize + rng() % (b.size() - kJetPageSize)] = static_cast<char>(rng());
    }
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << b;
    MdbConnection db;
    // A file can still fail to open when the damage reaches what Open reads.
    if (!db.Open(ConnectionTo(damaged))) continue;
    MdbRecordset rows;
    // Results are ignored: only the absence of crashes or over-reads is checked. The count query
    // has no alias here.
    db.Execute("SELECT * FROM People where code ='N299'", &rows);
    db.Execute("SELECT count(*) FROM People where name ='Tom'", &rows);
  }
}

// A file that Microsoft Access saved itself, with the password "password".
TEST(MdbConnectionAccessFileTest, OpensWhatAccessWrote) {
  if (!testing::SharedFixturesPresent()) {
    GTEST_SKIP() << "the shared Access fixtures (../shared/fixtures) are absent";
  }
  const std::string path = testing::SharedFixture("access2003-password.mdb");
  MdbConnection db;
  // The password comparison is exact, so kvm5730 and the capitalized "Password" are both refused
  // for this file.
  EXPECT_FALSE(db.Open(ConnectionTo(path, "kvm5730")));
  EXPECT_FALSE(db.Open(ConnectionTo(path, "Password")));
  ASSERT_TRUE(db.Open(ConnectionTo(path, "password")));
  MdbRecordset rows;
  ASSERT_TRUE(db.Execute("SELECT * FROM Table1 where Data ='two'", &rows));
  int64_t id = 0;
  EXPECT_TRUE(rows.GetInteger("ID", &id));
  EXPECT_EQ(id, 2);
}

}  // namespace
}  // namespace ostrel
