// The rows of one table of one version of a database file, by the value of
// one column: for each value, the first row that holds it, as a scan for
// "where <column> = '<value>'" would find it.
#ifndef OSTREL_LOCALDB_TABLE_INDEX_H_
#define OSTREL_LOCALDB_TABLE_INDEX_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "localdb/mdb_connection.h"

namespace ostrel {

// `text` with its ASCII letters in lower case: Jet compares names and
// values without regard to their case.
std::string FoldAsciiCase(std::string_view text);

class TableIndex {
 public:
  // False when the query could not run on the file (no such table, or the
  // column cannot be compared): a scan would fail the same way.
  bool queryable() const { return queryable_; }

  // The first row whose column equals `value_utf8` (ASCII letters in any
  // case); an empty recordset when none does.
  void Find(std::string_view value_utf8, MdbRecordset* row) const;

  // What the index holds in memory, roughly.
  size_t bytes() const { return bytes_; }

 private:
  friend class MdbConnection;

  // Keeps `values` (one per column, in column order) under `value_utf8`
  // unless an earlier row has it; false when the index would grow past
  // `budget` bytes.
  bool Add(std::string_view value_utf8, const std::vector<std::string>& values, size_t budget);

  bool queryable_ = false;
  std::vector<std::string> columns_;
  // Lower-cased value -> the row's values, each ended by a NUL (no value
  // holds one).
  std::unordered_map<std::string, std::string> rows_;
  size_t bytes_ = 0;
};

}  // namespace ostrel

#endif  // OSTREL_LOCALDB_TABLE_INDEX_H_
