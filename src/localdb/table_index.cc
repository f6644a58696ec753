/*
 * Stores each row under its lower-cased key as one string of NUL-ended values; Add builds that
 * string and charges its size against a caller's budget, and Find splits it back into fields
 * paired with columns_ in order.
 */
#include "localdb/table_index.h"

#include <glib.h>

namespace ostrel {

namespace {

// What a node of the map costs beside its texts.
constexpr size_t kEntryOverhead = 96;

}  // namespace

std::string FoldAsciiCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = g_ascii_tolower(c);
  return folded;
}

void TableIndex::Find(std::string_view value_utf8, MdbRecordset* row) const {
  row->Close();
  auto it = rows_.find(FoldAsciiCase(value_utf8));
  if (it == rows_.end()) return;
  const std::string& packed = it->second;
  size_t at = 0;
  for (const std::string& column : columns_) {
    // Each column takes one NUL-ended piece: for values {"a","bc"} the packed text is "a\0bc\0",
    // whose ends are found at 1 and 4.
    const size_t end = packed.find('\0', at);
    row->fields_.push_back({column, packed.substr(at, end - at)});
    at = end + 1;
  }
}

bool TableIndex::Add(std::string_view value_utf8, const std::vector<std::string>& values,
                     size_t budget) {
  std::string key = FoldAsciiCase(value_utf8);
  if (rows_.count(key) != 0) return true;
  std::string packed;
  for (const std::string& v : values) {
    packed += v;
    packed += '\0';
  }
  bytes_ += key.size() + packed.size() + kEntryOverhead;
  if (bytes_ > budget) return false;
  rows_.emplace(std::move(key), std::move(packed));
  return true;
}

}  // namespace ostrel
