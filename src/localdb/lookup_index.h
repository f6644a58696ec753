// The databases' lookups without a table scan. Per process, for each
// database file and each table and column a lookup selects by, the first row
// of every value, read once and kept while the file stays the same: every
// lookup looks at the file (one stat), and a file that is another one, or
// has another size or change time, is read again. The product's other
// programs write these files while the host runs; a change shows at the next
// lookup.
//
// A write that keeps the file's size and lands within the file system's
// time-stamp granularity of an earlier one could leave the times unchanged,
// so an index is trusted only for a file whose last change lies clearly
// before the index was read; a file changed more recently is read again.
#ifndef OSTREL_LOCALDB_LOOKUP_INDEX_H_
#define OSTREL_LOCALDB_LOOKUP_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "localdb/connection_string.h"
#include "localdb/jet_header.h"
#include "localdb/mdb_connection.h"
#include "localdb/table_index.h"
#include "platform/file.h"

namespace ostrel {

// A connection string, parsed once for the lookups made through it.
struct DatabaseSource {
  explicit DatabaseSource(std::string_view connection_string);
  std::string connection_string;
  // Set when MdbConnection would take the string at all.
  std::optional<ConnectionString> jet4;
};

class LookupIndex {
 public:
  // Holds at most `budget` bytes of indexes, letting go of the least
  // recently used ones to make room.
  explicit LookupIndex(size_t budget);
  LookupIndex(const LookupIndex&) = delete;
  LookupIndex& operator=(const LookupIndex&) = delete;

  // The one of this process.
  static LookupIndex& Shared();

  // Whether MdbConnection::Open would open the database of `source`.
  bool Opens(const DatabaseSource& source);

  // Runs a query as MdbConnection::Execute on a connection opened on
  // `source` would; "SELECT * ... where <column> = '<value>'"
  // from an index. False also when the database does not open.
  bool Execute(const DatabaseSource& source, std::string_view command_text, MdbRecordset* result);

  // Lets go of every index (the library is being unloaded).
  void Clear();

  // What the indexes hold, roughly, and how often one was read.
  size_t bytes() const;
  int64_t builds() const;

 private:
  struct Table {
    std::shared_ptr<const TableIndex> index;
    uint64_t used = 0;
  };
  // One version of one file, changed long enough before it was read that
  // any later change shows in its times.
  struct File {
    platform::FileVersion version;
    JetHeader header;
    std::map<std::string, Table> tables;  // by folded "<table>\n<column>"
    uint64_t used = 0;
  };

  // The index of `key` (none with an empty key) kept for this version of
  // the file; `password_ok` is set when the version is
  // known and `password` opens it.
  std::shared_ptr<const TableIndex> Cached(const std::string& path,
                                           const platform::FileVersion& version,
                                           const std::string& key, const std::string& password,
                                           bool* password_ok);
  void Keep(const std::string& path, const platform::FileVersion& version, const JetHeader& header,
            int64_t read_at, const std::string& key, std::shared_ptr<const TableIndex> index);
  void MakeRoom(std::vector<std::shared_ptr<const TableIndex>>* dropped);

  const size_t budget_;
  mutable std::mutex mu_;
  std::map<std::string, File> files_;  // by path
  size_t bytes_ = 0;
  uint64_t clock_ = 0;
  int64_t builds_ = 0;
};

}  // namespace ostrel

#endif  // OSTREL_LOCALDB_LOOKUP_INDEX_H_
