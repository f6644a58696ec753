#include "localdb/mdb_connection.h"

// mdbtools.h includes glib.h inside extern "C", which C++ cannot take; glib
// must come first.
#include <glib.h>
#include <mdbtools.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "localdb/connection_string.h"
#include "localdb/jet_header.h"
#include "localdb/mdb_query.h"
#include "localdb/table_index.h"
#include "platform/encoding.h"
#include "platform/file.h"

namespace ostrel {

namespace {

// Jet compares names, and text in the = of a filter, without regard to the
// case of ASCII letters.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (g_ascii_tolower(a[i]) != g_ascii_tolower(b[i])) return false;
  }
  return true;
}

struct TableDeleter {
  void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using TablePtr = std::unique_ptr<MdbTableDef, TableDeleter>;

MdbColumn* Column(MdbTableDef* table, unsigned i) {
  return static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
}

// Long values come through libmdb's binding as raw headers, not as text; they
// are never read here.
bool IsReadable(const MdbColumn* column) {
  return column->col_type != MDB_OLE && column->col_type != MDB_BINARY &&
         column->col_type != MDB_COMPLEX;
}

// Text of a number, as libmdb renders it, as an integer; doubles are rounded
// half to even, as a variant conversion does.
bool ParseInteger(const std::string& text, int64_t* value) {
  if (text.empty()) {
    *value = 0;
    return true;
  }
  const char* begin = text.c_str();
  // As strtoll would take it: blanks and a plus sign before the digits.
  const char* digits = begin;
  while (*digits == ' ' || (*digits >= '\t' && *digits <= '\r')) ++digits;
  if (*digits == '+' && digits[1] != '-') ++digits;
  const char* last = begin + text.size();
  long long n = 0;
  const auto [stop, error] = std::from_chars(digits, last, n);
  if (error == std::errc() && stop == last) {
    *value = n;
    return true;
  }
  char* end = nullptr;
  double d = std::strtod(begin, &end);
  if (end == begin || *end != '\0' || !std::isfinite(d) || std::fabs(d) >= 9.2e18) return false;
  *value = static_cast<int64_t>(std::nearbyint(d));
  return true;
}

// The table of that (UTF-8) name with its columns read; null when there is
// none.
TablePtr ReadTable(MdbHandle* mdb, const std::string& name) {
  MdbCatalogEntry* entry = nullptr;
  for (unsigned i = 0; i < mdb->num_catalog && entry == nullptr; ++i) {
    auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (e->object_type == MDB_TABLE && SameText(e->object_name, name)) entry = e;
  }
  if (entry == nullptr) return nullptr;
  TablePtr table(mdb_read_table(entry));
  if (!table || mdb_read_columns(table.get()) == nullptr) return nullptr;
  return table;
}

// The index of the column of that (UTF-8) name that a filter can compare;
// -1 when there is none.
int FilterColumn(MdbTableDef* table, const std::string& name) {
  for (unsigned i = 0; i < table->num_cols; ++i) {
    if (SameText(Column(table, i)->name, name)) {
      return IsReadable(Column(table, i)) ? static_cast<int>(i) : -1;
    }
  }
  return -1;
}

std::string BoundText(const std::vector<char>& v) {
  return v.empty() ? std::string() : std::string(v.data(), strnlen(v.data(), v.size()));
}

}  // namespace

const MdbRecordset::Field* MdbRecordset::Find(std::string_view column) const {
  const std::optional<std::string> name = platform::GbkToUtf8(column);
  if (!name) return nullptr;
  for (const Field& f : fields_) {
    if (SameText(f.name, *name)) return &f;
  }
  return nullptr;
}

bool MdbRecordset::GetText(std::string_view column, std::string* gbk) const {
  const Field* f = Find(column);
  if (f == nullptr) return false;
  std::optional<std::string> text = platform::Utf8ToGbk(f->utf8);
  if (!text) return false;
  *gbk = std::move(*text);
  return true;
}

bool MdbRecordset::GetInteger(std::string_view column, int64_t* value) const {
  const Field* f = Find(column);
  return f != nullptr && ParseInteger(f->utf8, value);
}

bool MdbConnection::Open(std::string_view connection_string, JetHeader* opened_header) {
  Close();
  ConnectionString cs;
  if (!ParseConnectionString(connection_string, &cs) || !SameText(cs.provider, kJet4Provider) ||
      cs.data_source.empty()) {
    return false;
  }
  // libmdb neither checks the password nor takes kindly to files that are not
  // whole pages, so the header is vetted first.
  {
    platform::File file;
    if (!file.Open(cs.data_source, platform::File::Mode::kRead)) return false;
    int64_t size = file.Size();
    if (size < static_cast<int64_t>(kJetPageSize) || size % kJetPageSize != 0) return false;
    uint8_t page[kJetPageSize];
    JetHeader header;
    if (file.ReadAt(0, page, sizeof page) != static_cast<int64_t>(sizeof page) ||
        !ParseJetHeader(page, sizeof page, &header) || !JetPasswordMatches(header, cs.password)) {
      return false;
    }
    if (opened_header != nullptr) *opened_header = header;
  }
  MdbHandle* mdb = mdb_open(cs.data_source.c_str(), MDB_NOFLAGS);
  if (mdb != nullptr && mdb_read_catalog(mdb, MDB_TABLE) == nullptr) {
    mdb_close(mdb);
    mdb = nullptr;
  }
  handle_ = mdb;
  return mdb != nullptr;
}

void MdbConnection::Close() {
  if (handle_ != nullptr) mdb_close(static_cast<MdbHandle*>(handle_));
  handle_ = nullptr;
}

bool MdbConnection::Execute(std::string_view command_text, MdbRecordset* result) {
  result->Close();
  MdbQuery query;
  auto* mdb = static_cast<MdbHandle*>(handle_);
  if (mdb == nullptr || !ParseMdbQuery(command_text, &query)) return false;

  // Without the converter no name or value could be matched.
  const std::optional<std::string> table_name = platform::GbkToUtf8(query.table);
  const std::optional<std::string> column_name = platform::GbkToUtf8(query.column);
  const std::optional<std::string> wanted = platform::GbkToUtf8(query.value);
  const std::optional<std::string> count_name = platform::GbkToUtf8(query.count_name);
  if (!table_name || !column_name || !wanted || !count_name) return false;
  TablePtr table = ReadTable(mdb, *table_name);
  if (!table) return false;
  const unsigned columns = table->num_cols;

  // Only the filter's column is bound while scanning; the other columns are
  // rendered for the row that matches.
  std::vector<std::vector<char>> values(columns);
  int filter = -1;
  if (query.has_filter) {
    filter = FilterColumn(table.get(), *column_name);
    if (filter < 0) return false;
    values[filter].assign(mdb->bind_size, '\0');
    mdb_bind_column(table.get(), filter + 1, values[filter].data(), nullptr);
  }
  // A value that is no GBK cannot equal a stored text.
  bool can_match = !query.has_filter || platform::IsValidGbk(query.value);
  int64_t count = 0;
  mdb_rewind_table(table.get());
  while (can_match && mdb_fetch_row(table.get())) {
    if (filter >= 0 && !SameText(values[filter].data(), *wanted)) continue;
    if (query.count) {
      ++count;
      continue;
    }
    for (unsigned i = 0; i < columns; ++i) {
      if (values[i].empty() && IsReadable(Column(table.get(), i))) {
        values[i].assign(mdb->bind_size, '\0');
        mdb_bind_column(table.get(), i + 1, values[i].data(), nullptr);
      }
    }
    mdb_read_row(table.get(), table->cur_row - 1);
    for (unsigned i = 0; i < columns; ++i) {
      result->fields_.push_back({Column(table.get(), i)->name, BoundText(values[i])});
    }
    return true;
  }
  if (query.count) {
    result->fields_.push_back({*count_name, std::to_string(count)});
  }
  return true;
}

bool MdbConnection::BuildIndex(std::string_view table_name, std::string_view column_name,
                               size_t budget, TableIndex* index) {
  *index = TableIndex();
  auto* mdb = static_cast<MdbHandle*>(handle_);
  if (mdb == nullptr) return false;
  const std::optional<std::string> table_utf8 = platform::GbkToUtf8(table_name);
  const std::optional<std::string> column_utf8 = platform::GbkToUtf8(column_name);
  if (!table_utf8 || !column_utf8) return true;
  TablePtr table = ReadTable(mdb, *table_utf8);
  if (!table) return true;
  const int filter = FilterColumn(table.get(), *column_utf8);
  if (filter < 0) return true;
  const unsigned columns = table->num_cols;
  std::vector<std::vector<char>> bound(columns);
  for (unsigned i = 0; i < columns; ++i) {
    index->columns_.push_back(Column(table.get(), i)->name);
    if (!IsReadable(Column(table.get(), i))) continue;
    bound[i].assign(mdb->bind_size, '\0');
    mdb_bind_column(table.get(), i + 1, bound[i].data(), nullptr);
  }
  index->queryable_ = true;
  std::vector<std::string> values(columns);
  mdb_rewind_table(table.get());
  while (mdb_fetch_row(table.get())) {
    for (unsigned i = 0; i < columns; ++i) values[i] = BoundText(bound[i]);
    if (!index->Add(values[filter], values, budget)) {
      *index = TableIndex();
      return false;
    }
  }
  return true;
}

}  // namespace ostrel
