/*
 * Answers "SELECT * ... where <column> = '<value>'" lookups on Jet 4 files from indexes held in
 * one process-wide cache, and sends every other query to a fresh connection that scans. Opens and
 * Execute both stat the file first and ask Cached for what is kept for exactly that version. On a
 * miss they open a connection, read the header or build the index, stat again, and pass the result
 * to Keep only when the version did not move in between. Keep refuses files changed too close to
 * the read and calls MakeRoom, which evicts least recently used tables over the byte budget, then
 * whole files over the file count.
 */
#include "localdb/lookup_index.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "base/no_destructor.h"
#include "localdb/connection_string.h"
#include "localdb/mdb_query.h"
#include "platform/encoding.h"

namespace ostrel {

namespace {

// The card database of a large cafe (50,000 cards) takes about 20 MiB.
constexpr size_t kSharedBudget = size_t{48} << 20;
// Twice the tick of the coarse clock with which local file systems stamp
// writes (10 ms at the slowest kernel tick rate).
constexpr int64_t kTimeGrainNs = 20'000'000;
// Files whose versions are remembered; a host uses two.
constexpr size_t kMaxFiles = 8;

}  // namespace

// jet4 stays empty unless the text parses, names a data source and gives a provider equal to
// kJet4Provider apart from ASCII case; Opens then fails, and Execute always goes to a plain
// connection.
DatabaseSource::DatabaseSource(std::string_view text) : connection_string(text) {
  ConnectionString cs;
  if (ParseConnectionString(text, &cs) && !cs.data_source.empty() &&
      FoldAsciiCase(cs.provider) == FoldAsciiCase(kJet4Provider)) {
    jet4 = std::move(cs);
  }
}

LookupIndex::LookupIndex(size_t budget) : budget_(budget) {}

LookupIndex& LookupIndex::Shared() {
  static NoDestructor<LookupIndex> shared(kSharedBudget);
  return *shared.get();
}

bool LookupIndex::Opens(const DatabaseSource& source) {
  const std::optional<ConnectionString>& cs = source.jet4;
  platform::FileVersion version;
  if (!cs || !platform::StatFileVersion(cs->data_source.c_str(), &version)) return false;
  bool password_ok = false;
  // password_ok alone is enough here: an empty key never returns an index, so a known version
  // whose header takes the password answers without opening the file.
  if (Cached(cs->data_source, version, {}, cs->password, &password_ok) || password_ok) return true;
  // Taken before the open, so Keep compares the file's times with a moment no later than the read.
  const int64_t read_at = platform::WallClockNanoseconds();
  MdbConnection connection;
  JetHeader header;
  if (!connection.Open(source.connection_string, &header)) return false;
  platform::FileVersion after;
  // A second stat with the same version means no write landed during the open; only then is the
  // header kept, with no table.
  if (platform::StatFileVersion(cs->data_source.c_str(), &after) && after == version) {
    Keep(cs->data_source, version, header, read_at, {}, nullptr);
  }
  return true;
}

bool LookupIndex::Execute(const DatabaseSource& source, std::string_view command_text,
                          MdbRecordset* result) {
  result->Close();
  MdbQuery query;
  const std::optional<ConnectionString>& cs = source.jet4;
  // Counts, unfiltered selects, unparsable text and non-Jet 4 sources are scanned on a connection
  // of their own.
  if (!cs || !ParseMdbQuery(command_text, &query) || query.count || !query.has_filter) {
    MdbConnection connection;
    return connection.Open(source.connection_string) && connection.Execute(command_text, result);
  }
  // Names and values compare as UTF-8, as the scan compares them.
  const std::optional<std::string> table = platform::GbkToUtf8(query.table);
  const std::optional<std::string> column = platform::GbkToUtf8(query.column);
  const std::optional<std::string> wanted = platform::GbkToUtf8(query.value);
  platform::FileVersion version;
  if (!table || !column || !wanted ||
      !platform::StatFileVersion(cs->data_source.c_str(), &version)) {
    return false;
  }
  // Folded names joined by a newline, so spellings that differ only in ASCII case share one index.
  const std::string key = FoldAsciiCase(*table) + '\n' + FoldAsciiCase(*column);
  bool password_ok = false;
  std::shared_ptr<const TableIndex> index =
      Cached(cs->data_source, version, key, cs->password, &password_ok);
  if (!index) {
    const int64_t read_at = platform::WallClockNanoseconds();
    MdbConnection connection;
    JetHeader header;
    if (!connection.Open(source.connection_string, &header)) return false;
    auto built = std::make_shared<TableIndex>();
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Counted before BuildIndex, so a build that runs over the budget still counts.
      ++builds_;
    }
    // Too large to keep: the scan answers.
    if (!connection.BuildIndex(query.table, query.column, budget_, built.get())) {
      // The same open connection then scans for this one query, and nothing is kept.
      return connection.Execute(command_text, result);
    }
    platform::FileVersion after;
    if (platform::StatFileVersion(cs->data_source.c_str(), &after) && after == version) {
      Keep(cs->data_source, version, header, read_at, key, built);
    }
    index = std::move(built);
  }
  // BuildIndex leaves an index unqueryable when the table or column is missing; such an index is
  // kept, and each later lookup fails here without reading the file.
  if (!index->queryable()) return false;
  // A value that is no GBK cannot equal a stored text.
  if (!platform::IsValidGbk(query.value)) return true;
  index->Find(*wanted, result);
  return true;
}

std::shared_ptr<const TableIndex> LookupIndex::Cached(const std::string& path,
                                                      const platform::FileVersion& version,
                                                      const std::string& key,
                                                      const std::string& password,
                                                      bool* password_ok) {
  std::lock_guard<std::mutex> lock(mu_);
  auto file = files_.find(path);
  // A different size or time means the entry describes an older state of the file.
  if (file == files_.end() || !(file->second.version == version)) {
    return nullptr;
  }
  // Stamped even when the password or the key then misses, so file eviction treats the file as
  // recently used.
  file->second.used = ++clock_;
  // The header is kept per file, but each connection string brings its own password, so it is
  // checked on every call.
  if (!JetPasswordMatches(file->second.header, password)) return nullptr;
  *password_ok = true;
  if (key.empty()) return nullptr;
  auto table = file->second.tables.find(key);
  if (table == file->second.tables.end()) return nullptr;
  table->second.used = clock_;
  return table->second.index;
}

void LookupIndex::Keep(const std::string& path, const platform::FileVersion& version,
                       const JetHeader& header, int64_t read_at, const std::string& key,
                       std::shared_ptr<const TableIndex> index) {
  // Declared before the lock guard, so evicted indexes are freed after the mutex is released.
  std::vector<std::shared_ptr<const TableIndex>> dropped;
  std::lock_guard<std::mutex> lock(mu_);
  auto drop_tables = [&](File& file) {
    for (auto& [name, table] : file.tables) {
      bytes_ -= table.index->bytes();
      dropped.push_back(std::move(table.index));
    }
    file.tables.clear();
  };
  // A file changed too recently may change again without its times
  // showing it: what was read of it is not kept.
  if (std::max(version.modified_ns, version.changed_ns) + kTimeGrainNs >= read_at) {
    auto old = files_.find(path);
    if (old != files_.end()) {
      drop_tables(old->second);
      files_.erase(old);
    }
    return;
  }
  // Creates the entry for a new path; a changed version first drops the tables of the old one.
  File& file = files_[path];
  if (!(file.version == version)) {
    drop_tables(file);
    file.version = version;
  }
  file.header = header;
  file.used = ++clock_;
  if (index) {
    Table& table = file.tables[key];
    // Another thread may have kept this key in the meantime; its bytes come off before the new
    // ones are added.
    if (table.index) {
      bytes_ -= table.index->bytes();
      dropped.push_back(std::move(table.index));
    }
    bytes_ += index->bytes();
    table = {std::move(index), clock_};
  }
  MakeRoom(&dropped);
}

// Called with the lock held; what goes is handed back to be freed after.
void LookupIndex::MakeRoom(std::vector<std::shared_ptr<const TableIndex>>* dropped) {
  // Each pass drops the least recently used table across all files; the newest index goes only
  // when it is the last one left over the budget.
  while (bytes_ > budget_) {
    std::map<std::string, Table>* oldest_tables = nullptr;
    std::map<std::string, Table>::iterator oldest;
    for (auto& [path, file] : files_) {
      for (auto it = file.tables.begin(); it != file.tables.end(); ++it) {
        if (oldest_tables == nullptr || it->second.used < oldest->second.used) {
          oldest_tables = &file.tables;
          oldest = it;
        }
      }
    }
    if (oldest_tables == nullptr) break;
    bytes_ -= oldest->second.index->bytes();
    dropped->push_back(std::move(oldest->second.index));
    oldest_tables->erase(oldest);
  }
  // The least recently used file goes with all its tables.
  while (files_.size() > kMaxFiles) {
    auto oldest = std::min_element(files_.begin(), files_.end(), [](const auto& a, const auto& b) {
      return a.second.used < b.second.used;
    });
    for (auto& [name, table] : oldest->second.tables) {
      bytes_ -= table.index->bytes();
      dropped->push_back(std::move(table.index));
    }
    files_.erase(oldest);
  }
}

void LookupIndex::Clear() {
  std::map<std::string, File> files;
  std::lock_guard<std::mutex> lock(mu_);
  // The old map moves into a local declared before the guard, so its indexes are freed after the
  // lock is released; builds_ is left as it is.
  files.swap(files_);
  bytes_ = 0;
}

size_t LookupIndex::bytes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return bytes_;
}

int64_t LookupIndex::builds() const {
  std::lock_guard<std::mutex> lock(mu_);
  return builds_;
}

}  // namespace ostrel
