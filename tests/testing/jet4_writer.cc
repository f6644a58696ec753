/*
 * Turns tables held in memory into a Jet 4 database file image made of 4096-byte pages. AddTable
 * and AddRow collect column definitions and rows that are already encoded. Build then lays out the
 * header page, a page of usage maps, the catalog's definition, each table's definition and data
 * pages, and finally the catalog's data pages, whose rows point at the table definitions. The
 * first three slots are reserved at the start and filled in last, because their contents depend on
 * the page numbers given out after them. Any failure while building gives an empty image, and
 * WriteFile then writes nothing.
 */
#include "testing/jet4_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "crypto/rc4.h"

namespace ostrel::testing {

namespace {

constexpr size_t kPageSize = 4096;
constexpr size_t kDataPageHeader = 14;  // type, free space, table page, unknown, row count
constexpr uint32_t kMapsPage = 1;       // every table's usage maps, as rows
constexpr uint32_t kCatalogPage = 2;    // where readers expect MSysObjects
constexpr size_t kMapBitmapBytes = 64;  // Jet's usual type-0 map: 512 pages
// Each column gets a 25-byte entry after the 63-byte fixed part of a definition page, and the
// column names follow the entries.
constexpr size_t kColumnEntrySize = 25;
constexpr size_t kColumnsStart = 63;
// 255 characters is 510 bytes of UTF-16, the limit EncodeRow applies to every text value.
constexpr size_t kMaxTextChars = 255;

// The header page from 0x18 on is masked with RC4 under this key.
constexpr uint8_t kHeaderMaskKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
constexpr size_t kHeaderMaskStart = 0x18;
constexpr size_t kHeaderMaskLength = 128;
// The 40-byte password field holds 20 UTF-16 units. It is XORed with the creation date and then
// falls inside the RC4-masked range.
constexpr size_t kPasswordOffset = 0x42;
constexpr size_t kPasswordBytes = 40;
constexpr size_t kCreationDateOffset = 0x72;

// Every field is little-endian, so 0x1234 is written as 34 12.
void Put16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
void Append16(std::string& b, uint32_t v) {
  b.append(2, '\0');
  Put16(b, b.size() - 2, v);
}
void Append32(std::string& b, uint32_t v) {
  b.append(4, '\0');
  Put32(b, b.size() - 4, v);
}

// UTF-16LE bytes of a UTF-8 text; bytes that are no UTF-8 become U+FFFD.
std::string Utf16Le(std::string_view utf8) {
  std::string out;
  auto unit = [&out](uint32_t u) { Append16(out, u); };
  for (size_t i = 0; i < utf8.size();) {
    // extra is the number of continuation bytes the lead byte announces: 0xE5 (1110 0101) gives 2,
    // and a stray continuation byte gives -1.
    uint8_t c = utf8[i];
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    uint32_t cp = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
    // A sequence cut off by the end of the text counts as invalid.
    bool ok = extra >= 0 && i + extra < utf8.size();
    for (int k = 1; ok && k <= extra; ++k) {
      uint8_t t = utf8[i + k];
      ok = (t & 0xC0) == 0x80;
      cp = (cp << 6) | (t & 0x3F);
    }
    // Only the first byte is replaced and the scan resumes at the next byte, so each continuation
    // byte of a broken sequence also becomes U+FFFD.
    if (!ok) {
      unit(0xFFFD);
      ++i;
      continue;
    }
    i += extra + 1;
    // Code points above U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which
    // gives 0xD83D and then 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 | (cp >> 10));
      unit(0xDC00 | (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

bool IsFixed(JetColumnType type) {
  return type == JetColumnType::kInteger || type == JetColumnType::kLongInteger;
}

uint16_t ColumnSize(JetColumnType type) {
  switch (type) {
    case JetColumnType::kInteger:
      return 2;
    case JetColumnType::kLongInteger:
      return 4;
    case JetColumnType::kText:
      return 2 * kMaxTextChars;
    // EncodeRow accepts only NULL for a kLongBinary column, so such a column has no size in the
    // row.
    case JetColumnType::kLongBinary:
      return 0;
  }
  return 0;
}

// One row as Jet 4 stores it: column count, fixed columns, variable columns,
// then from the end backwards the null mask, the variable column count, the
// variable column offsets and the end-of-data offset.
std::optional<std::string> EncodeRow(const std::vector<JetColumn>& columns,
                                     const std::vector<JetValue>& values) {
  // A value count that does not match the column count, a value of the wrong type, or a row that
  // is too large gives nullopt, which AddRow turns into false.
  if (values.size() != columns.size()) return std::nullopt;
  std::string row;
  Append16(row, columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!IsFixed(columns[i].type)) continue;
    const JetValue& v = values[i];
    if (v && !std::holds_alternative<int32_t>(*v)) return std::nullopt;
    // Fixed columns always take their full width, with 0 when NULL, and the null mask tells
    // readers which are unset; kInteger keeps only the low 16 bits.
    uint32_t n = v ? static_cast<uint32_t>(std::get<int32_t>(*v)) : 0;
    if (columns[i].type == JetColumnType::kInteger) {
      Append16(row, n);
    } else {
      Append32(row, n);
    }
  }
  std::vector<uint16_t> offsets;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (IsFixed(columns[i].type)) continue;
    // Each variable column records its start even when it is NULL, so a NULL column spans zero
    // bytes, ending where the next one begins.
    offsets.push_back(static_cast<uint16_t>(row.size()));
    const JetValue& v = values[i];
    if (!v) continue;
    if (columns[i].type != JetColumnType::kText || !std::holds_alternative<std::string>(*v)) {
      return std::nullopt;
    }
    std::string text = Utf16Le(std::get<std::string>(*v));
    if (text.size() > 2 * kMaxTextChars) return std::nullopt;
    row += text;
  }
  if (!offsets.empty()) {
    // The trailer is written forwards and read backwards from the row's end. With variable columns
    // at 6 and 10 and data ending at 14, the bytes are 14, 10, 6, 2, then the mask.
    Append16(row, row.size());
    for (size_t k = offsets.size(); k > 0; --k) Append16(row, offsets[k - 1]);
    Append16(row, offsets.size());
  }
  // One bit per column, set for non-NULL values, so 13 columns need two bytes.
  std::string mask((columns.size() + 7) / 8, '\0');
  for (size_t i = 0; i < columns.size(); ++i) {
    if (values[i]) mask[i / 8] = static_cast<char>(mask[i / 8] | (1 << (i % 8)));
  }
  row += mask;
  // The extra 2 bytes are the row's slot in the page's offset table.
  if (row.size() + 2 > kPageSize - kDataPageHeader) return std::nullopt;
  return row;
}

// Rows packed into data pages from the end of each page downwards; none when
// a row is larger than a page.
std::vector<std::string> DataPages(const std::vector<std::string>& rows, uint32_t table_page) {
  std::vector<std::string> pages;
  std::string page;
  // top is where the lowest row so far begins; the free space is top minus the header and a 2-byte
  // slot for each row.
  size_t count = 0, top = kPageSize;
  auto finish = [&] {
    // The free space goes at byte 2 and the row count at byte 12.
    Put16(page, 2, top - kDataPageHeader - 2 * count);
    Put16(page, 12, count);
    pages.push_back(page);
  };
  for (const std::string& row : rows) {
    if (row.size() + 2 > kPageSize - kDataPageHeader) return {};  // fits no page
    // A row that no longer fits closes the current page and starts a new one.
    if (!page.empty() && row.size() + 2 > top - kDataPageHeader - 2 * count) {
      finish();
      page.clear();
    }
    if (page.empty()) {
      page.assign(kPageSize, '\0');
      page[0] = 0x01;
      page[1] = 0x01;
      // Each data page names its table's definition page at byte 4.
      Put32(page, 4, table_page);
      count = 0;
      top = kPageSize;
    }
    top -= row.size();
    std::memcpy(&page[top], row.data(), row.size());
    // Slot k holds the row's offset in the page; the first row ends at 4096, so a 100-byte row
    // gets offset 3996.
    Put16(page, kDataPageHeader + 2 * count, top);
    ++count;
  }
  if (!page.empty()) finish();
  return pages;
}

// The table definition page; empty when it does not fit in one page.
std::string DefinitionPage(const std::vector<JetColumn>& columns, size_t row_count, bool system,
                           uint32_t used_map, uint32_t free_map) {
  std::string page(kColumnsStart, '\0');
  page[0] = 0x02;
  page[1] = 0x01;
  Put32(page, 16, row_count);
  // Only this byte differs between the catalog's definition and a user table's.
  page[40] = system ? 0x53 : 0x4E;
  uint16_t var_count = 0;
  for (const JetColumn& c : columns) var_count += IsFixed(c.type) ? 0 : 1;
  Put16(page, 41, columns.size());
  Put16(page, 43, var_count);
  Put16(page, 45, columns.size());
  // Map pointers are packed as page << 8 | row, so page 1, row 4 gives 0x104.
  Put32(page, 55, used_map);
  Put32(page, 59, free_map);
  uint16_t var_index = 0, fixed_offset = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    JetColumnType type = columns[i].type;
    std::string e(kColumnEntrySize, '\0');
    e[0] = static_cast<char>(type);
    Put16(e, 5, i);
    Put16(e, 9, i);
    if (type == JetColumnType::kText) Put16(e, 11, 0x0409);  // general sort order
    e[15] = IsFixed(type) ? 0x03 : 0x02;                     // fixed length, nullable
    if (IsFixed(type)) {
      // Fixed columns get consecutive offsets in column order, the order EncodeRow writes them, so
      // an Integer followed by a LongInteger sit at 0 and 2.
      Put16(e, 21, fixed_offset);
      fixed_offset += ColumnSize(type);
    } else {
      // Variable columns are numbered in column order, matching the offset list EncodeRow writes.
      Put16(e, 7, var_index++);
    }
    Put16(e, 23, ColumnSize(type));
    page += e;
  }
  for (const JetColumn& c : columns) {
    std::string name = Utf16Le(c.name);
    Append16(page, name.size());
    page += name;
  }
  // This check runs before the length fields are written, so too many or too long column names
  // make Build fail.
  if (page.size() > kPageSize) return {};
  // Byte 8 holds the length of the definition after its first 8 bytes; byte 2 holds the page's
  // remaining free space.
  Put32(page, 8, page.size() - 8);
  Put16(page, 2, kPageSize - page.size());
  page.resize(kPageSize, '\0');
  return page;
}

std::string HeaderPage(std::string_view password, double creation_date) {
  std::string page(kPageSize, '\0');
  page[1] = 0x01;
  std::memcpy(&page[4], "Standard Jet DB", 16);
  page[0x14] = 0x01;  // Jet 4
  Put16(page, 0x3C, 1252);
  Put32(page, 0x6E, 0x0409);
  std::memcpy(&page[kCreationDateOffset], &creation_date, sizeof creation_date);
  uint8_t date_mask[4];
  // The whole-day part of the creation date, as 4 little-endian bytes, is XORed over the password
  // again and again; any fraction of the date is ignored.
  uint32_t days = static_cast<uint32_t>(static_cast<int32_t>(creation_date));
  for (int i = 0; i < 4; ++i) date_mask[i] = static_cast<uint8_t>(days >> (8 * i));
  std::string stored = Utf16Le(password);
  // A longer password is cut to 40 bytes, and a shorter one is padded with zeros before the XOR.
  stored.resize(kPasswordBytes, '\0');
  for (size_t i = 0; i < kPasswordBytes; ++i) {
    page[kPasswordOffset + i] = static_cast<char>(stored[i] ^ date_mask[i % 4]);
  }
  auto* masked = reinterpret_cast<uint8_t*>(&page[kHeaderMaskStart]);
  // RC4 runs in place over the 128 bytes from 0x18. That range covers the password and creation
  // date fields, so readers must undo it before undoing the date XOR.
  Rc4Crypt(kHeaderMaskKey, sizeof kHeaderMaskKey, masked, kHeaderMaskLength, masked,
           kHeaderMaskLength);
  return page;
}

// A usage map row: map type 0, first page 0, one bit per page; longer than
// usual when the table reaches beyond page 511.
std::string UsageMap(const std::vector<uint32_t>& pages) {
  // One bit per page from page 0: 64 bytes cover pages 0 to 511, and a last page of 600 needs 76
  // bytes. Only the last entry sets the size, so pages must be ascending, as Build supplies them.
  size_t bitmap =
      pages.empty() ? kMapBitmapBytes : std::max<size_t>(kMapBitmapBytes, pages.back() / 8 + 1);
  // The first 5 bytes stay zero: map type 0 and start page 0.
  std::string map(5 + bitmap, '\0');
  for (uint32_t p : pages) map[5 + p / 8] = static_cast<char>(map[5 + p / 8] | (1 << (p % 8)));
  return map;
}

const std::vector<JetColumn>& CatalogColumns() {
  static const std::vector<JetColumn> columns = {
      {"Id", JetColumnType::kLongInteger},    {"ParentId", JetColumnType::kLongInteger},
      {"Name", JetColumnType::kText},         {"Type", JetColumnType::kInteger},
      {"Flags", JetColumnType::kLongInteger}, {"LvProp", JetColumnType::kLongBinary},
  };
  return columns;
}

}  // namespace

void Jet4Writer::AddTable(std::string_view name, std::vector<JetColumn> columns) {
  // Names are not checked for duplicates; FindTable returns the first match, so rows for a
  // repeated name always go to the earlier table.
  tables_.push_back({std::string(name), std::move(columns), {}});
}

Jet4Writer::Table* Jet4Writer::FindTable(std::string_view name) {
  for (Table& t : tables_) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

bool Jet4Writer::AddRow(std::string_view table, const std::vector<JetValue>& values) {
  Table* t = FindTable(table);
  if (t == nullptr) return false;
  std::optional<std::string> row = EncodeRow(t->columns, values);
  if (!row) return false;
  t->rows.push_back(std::move(*row));
  return true;
}

std::string Jet4Writer::Build() const {
  // Pages: header, usage maps, the catalog's definition, then each table's
  // definition and data, then the catalog's data (its rows name the pages).
  std::vector<std::string> pages(3);
  // Slot 0 collects the catalog's data pages, and slot t + 1 those of table t.
  std::vector<std::vector<uint32_t>> data_pages(tables_.size() + 1);
  std::vector<uint32_t> definition_pages;
  for (size_t t = 0; t < tables_.size(); ++t) {
    const Table& table = tables_[t];
    uint32_t def_page = pages.size();
    definition_pages.push_back(def_page);
    // In the maps page, rows 0 and 1 belong to the catalog and rows 2t+2 and 2t+3 to table t, the
    // order in which map_rows is built below.
    uint32_t map_row = 2 * (t + 1);
    std::string def = DefinitionPage(table.columns, table.rows.size(), false,
                                     kMapsPage << 8 | map_row, kMapsPage << 8 | (map_row + 1));
    if (def.empty()) return {};
    pages.push_back(def);
    for (std::string& p : DataPages(table.rows, def_page)) {
      data_pages[t + 1].push_back(pages.size());
      pages.push_back(std::move(p));
    }
  }

  const auto& catalog_columns = CatalogColumns();
  std::vector<std::string> catalog_rows;
  auto add_catalog_row = [&](uint32_t id, std::string_view name, uint32_t flags) {
    catalog_rows.push_back(
        *EncodeRow(catalog_columns, {static_cast<int32_t>(id), 0x0F000001, std::string(name), 1,
                                     static_cast<int32_t>(flags), std::nullopt}));
  };
  // The catalog lists itself first, at page 2, before the user tables.
  add_catalog_row(kCatalogPage, "MSysObjects", 0x80000002);  // a system table
  for (size_t t = 0; t < tables_.size(); ++t) {
    add_catalog_row(definition_pages[t], tables_[t].name, 0);
  }
  for (std::string& p : DataPages(catalog_rows, kCatalogPage)) {
    data_pages[0].push_back(pages.size());
    pages.push_back(std::move(p));
  }
  // The catalog's definition is built last because it needs the final catalog row count.
  pages[kCatalogPage] = DefinitionPage(catalog_columns, catalog_rows.size(), true, kMapsPage << 8,
                                       kMapsPage << 8 | 1);

  std::vector<std::string> map_rows;
  for (const auto& used : data_pages) {
    map_rows.push_back(UsageMap(used));
    map_rows.push_back(UsageMap({}));
  }
  std::vector<std::string> map_pages = DataPages(map_rows, 0);
  // Every usage map must fit on page 1, so too many tables, or tables reaching far beyond page
  // 511, make Build fail.
  if (map_pages.size() != 1) return {};
  pages[kMapsPage] = map_pages[0];
  pages[0] = HeaderPage(password_, creation_date_);

  std::string file;
  file.reserve(pages.size() * kPageSize);
  for (const std::string& p : pages) file += p;
  return file;
}

bool Jet4Writer::WriteFile(const std::string& path) const {
  std::string bytes = Build();
  // An empty image means Build failed, so no file is opened and any existing file at path stays as
  // it was.
  if (bytes.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace ostrel::testing
