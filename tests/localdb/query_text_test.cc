// The connection strings and query texts the database wrappers hand over.
#include <gtest/gtest.h>

#include "localdb/connection_string.h"
#include "localdb/mdb_query.h"

namespace ostrel {
namespace {

// Keys match regardless of case. Spaces around keys and values are trimmed, but inner spaces stay.
// Double quotes let a value hold ';'. Single quotes with '' give a literal quote. Empty pairs and
// unknown keys, including a plain Password, are skipped. Absent keys leave empty strings, and
// empty text is accepted.
TEST(ConnectionStringTest, ReadsTheKeysJetNeeds) {
  struct Case {
    const char* text;
    const char* provider;
    const char* source;
    const char* password;
  };
  const Case cases[] = {
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/h/QELCard.mdb; Jet OLEDB:Database "
       "Password=kvm5730",
       "Microsoft.Jet.OLEDB.4.0", "/h/QELCard.mdb", "kvm5730"},
      {" provider = X ; DATA SOURCE= /a b/c.mdb ;jet oledb:database password= p ;", "X",
       "/a b/c.mdb", "p"},
      {"Data Source=\"/x;y/z.mdb\";Jet OLEDB:Database Password='it''s'", "", "/x;y/z.mdb", "it's"},
      {"Provider=P;User ID=Admin;Password=ignored;;", "P", "", ""},
      {"Data Source=", "", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    ConnectionString cs;
    ASSERT_TRUE(ParseConnectionString(c.text, &cs)) << c.text;
    EXPECT_EQ(cs.provider, c.provider) << c.text;
    EXPECT_EQ(cs.data_source, c.source) << c.text;
    EXPECT_EQ(cs.password, c.password) << c.text;
  }
}

// Refused texts: a key without '=', an unclosed double or single quote, and text after a closing
// quote before the ';'.
TEST(ConnectionStringTest, RefusesMalformedTexts) {
  for (const char* text : {"Provider", "Provider=P;Data Source", "Data Source=\"/x",
                           "Data Source=\"/x\" y;", "Jet OLEDB:Database Password='a"}) {
    ConnectionString cs;
    EXPECT_FALSE(ParseConnectionString(text, &cs)) << text;
  }
}

// Both forms are read. Keywords match regardless of case. Spacing around '*', before WHERE and
// around '=' may vary. Bracketed names may hold spaces. '' inside the value gives one quote, and a
// trailing ';' is accepted. COUNT with no alias is named Expr1000. An empty quoted value still
// counts as a filter, and GBK bytes pass through unchanged.
TEST(MdbQueryTest, ReadsBothFormsAndTheirFilters) {
  struct Case {
    const char* text;
    bool count;
    const char* count_name;
    const char* table;
    bool filter;
    const char* column;
    const char* value;
  };
  const Case cases[] = {
      {"SELECT * FROM UserInfo where id_num ='0000000123'", false, "", "UserInfo", true, "id_num",
       "0000000123"},
      {"SELECT * FROM BarcodeInfo where id_num='30303030'", false, "", "BarcodeInfo", true,
       "id_num", "30303030"},
      {"SELECT * FROM TempUserInfo ", false, "", "TempUserInfo", false, "", ""},
      {"select*from [Temp User]WHERE [id num]= 'a''b' ;", false, "", "Temp User", true, "id num",
       "a'b"},
      {"SELECT count(*) as  ncounts FROM UserInfo where id_num ='1'", true, "ncounts", "UserInfo",
       true, "id_num", "1"},
      {"SELECT COUNT ( * ) FROM T", true, "Expr1000", "T", false, "", ""},
      {"SELECT * FROM T where c =''", false, "", "T", true, "c", ""},
      {"SELECT * FROM T where c ='\xD5\xC5\xC8\xFD'", false, "", "T", true, "c",
       "\xD5\xC5\xC8\xFD"},
  };
  for (const Case& c : cases) {
    MdbQuery q;
    ASSERT_TRUE(ParseMdbQuery(c.text, &q)) << c.text;
    EXPECT_EQ(q.count, c.count) << c.text;
    EXPECT_EQ(q.count_name, c.count_name) << c.text;
    EXPECT_EQ(q.table, c.table) << c.text;
    EXPECT_EQ(q.has_filter, c.filter) << c.text;
    EXPECT_EQ(q.column, c.column) << c.text;
    EXPECT_EQ(q.value, c.value) << c.text;
  }
}

// Anything outside the two forms is refused: a column list, a missing FROM or table, an unclosed
// quote or bracket, text after the filter, an unquoted number, ORDER BY, a count alias with no
// name, a statement other than SELECT, and a keyword glued to the next word.
TEST(MdbQueryTest, RefusesOtherStatements) {
  const char* texts[] = {
      "",
      "SELECT id_num FROM UserInfo",
      "SELECT * UserInfo",
      "SELECT * FROM",
      "SELECT * FROM UserInfo where id_num ='1",              // unclosed quote
      "SELECT * FROM UserInfo where id_num ='1' or '1'='1'",  // nothing after the filter
      "SELECT * FROM UserInfo where id_num = 1",
      "SELECT * FROM UserInfo order by id_num",
      "SELECT * FROM [UserInfo",
      "SELECT count(*) as FROM T",
      "DELETE FROM UserInfo",
      "SELECTX * FROM T",
  };
  for (const char* text : texts) {
    MdbQuery q;
    EXPECT_FALSE(ParseMdbQuery(text, &q)) << text;
  }
}

}  // namespace
}  // namespace ostrel
