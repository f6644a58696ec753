// A read-only connection to a Microsoft Access (Jet 4) database through
// libmdb, standing in for ADO over the Jet 4.0 provider: it opens a file named
// by a connection string, checks the database password, and runs the simple
// queries of mdb_query.h by scanning rows.
#ifndef OSTREL_LOCALDB_MDB_CONNECTION_H_
#define OSTREL_LOCALDB_MDB_CONNECTION_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "localdb/jet_header.h"

namespace ostrel {

class TableIndex;

// The first row of a query's result (at most one is kept), its values by
// column name (case-insensitive, as Jet compares names).
class MdbRecordset {
 public:
  // True when the query found no row.
  bool eof() const { return fields_.empty(); }
  void Close() { fields_.clear(); }

  bool HasColumn(std::string_view column) const { return Find(column) != nullptr; }
  // The value as GBK text; characters that GBK lacks become '?'. NULL and
  // empty text both give an empty text. False when there is no such column.
  bool GetText(std::string_view column, std::string* gbk) const;
  // The value as an integer (NULL gives 0). False when there is no such
  // column or its value is no number.
  bool GetInteger(std::string_view column, int64_t* value) const;

 private:
  friend class MdbConnection;
  friend class TableIndex;
  struct Field {
    std::string name;
    std::string utf8;  // as libmdb renders it
  };
  const Field* Find(std::string_view column) const;

  std::vector<Field> fields_;
};

class MdbConnection {
 public:
  MdbConnection() = default;
  ~MdbConnection() { Close(); }
  MdbConnection(const MdbConnection&) = delete;
  MdbConnection& operator=(const MdbConnection&) = delete;

  // Opens the database of "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>;
  // Jet OLEDB:Database Password=<password>". False (and closed) when the
  // provider is another, the file is missing, truncated or no Jet 4 database,
  // its catalog cannot be read, or the password is wrong. `header` (optional)
  // receives the file's header.
  bool Open(std::string_view connection_string, JetHeader* header = nullptr);
  void Close();
  bool is_open() const { return handle_ != nullptr; }

  // Runs one query of mdb_query.h. False when the text is no such query, the
  // table or the filter's column does not exist, or the connection is closed;
  // a query that finds no row succeeds with an empty recordset.
  bool Execute(std::string_view command_text, MdbRecordset* result);

  // Reads every row of `table` into `index` by the value of `column` (both
  // GBK names), answering as Execute would for "SELECT * FROM <table> where
  // <column> = '...'". False when the index would hold more than `budget`
  // bytes (it is then of no use) or the connection is closed.
  bool BuildIndex(std::string_view table, std::string_view column, size_t budget,
                  TableIndex* index);

 private:
  // libmdb's MdbHandle, kept opaque so that users need not see its headers
  // (its type has no name to declare).
  void* handle_ = nullptr;
};

}  // namespace ostrel

#endif  // OSTREL_LOCALDB_MDB_CONNECTION_H_
