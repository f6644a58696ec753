// The two query forms the database wrappers send:
//   SELECT * FROM <table> [where <column> = '<value>']
//   SELECT count(*) [as <name>] FROM <table> [where <column> = '<value>']
// Keywords are case-insensitive; names may be bracketed; a quote inside the
// value is doubled.
#ifndef OSTREL_LOCALDB_MDB_QUERY_H_
#define OSTREL_LOCALDB_MDB_QUERY_H_

#include <string>
#include <string_view>

namespace ostrel {

struct MdbQuery {
  bool count = false;
  std::string count_name;  // the name of the count column ("Expr1000" unless given)
  std::string table;
  bool has_filter = false;
  std::string column;  // the filter's column
  std::string value;   // the filter's value, GBK
};

// False when the text is not one of the forms above.
bool ParseMdbQuery(std::string_view text, MdbQuery* query);

}  // namespace ostrel

#endif  // OSTREL_LOCALDB_MDB_QUERY_H_
