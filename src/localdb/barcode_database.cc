#include "localdb/barcode_database.h"

#include <cstring>
#include <string>

#include "text/localdb_texts.h"

namespace ostrel {

namespace {

constexpr size_t kCardNumberWidth = 10;

struct BarcodeColumn {
  const char* name;
  size_t offset;
  size_t size;
};

// In the order they are read.
constexpr BarcodeColumn kBarcodeColumns[] = {
    {"id_barcode", offsetof(BarcodeRow, id_barcode), sizeof BarcodeRow::id_barcode},
    {"id_name", offsetof(BarcodeRow, id_name), sizeof BarcodeRow::id_name},
    {"id_cardkind", offsetof(BarcodeRow, id_cardkind), sizeof BarcodeRow::id_cardkind},
    {"id_idcard", offsetof(BarcodeRow, id_idcard), sizeof BarcodeRow::id_idcard},
};

}  // namespace

BarcodeDatabase::BarcodeDatabase() : LocalDatabase(text::kBarcodeConnectionFormat) {}

int BarcodeDatabase::FindBarcodeRow(const char* filter, int table_kind, BarcodeRow* row) {
  if (table_kind != kBarcodeInfoTable && table_kind != kBarcodeInfoUploadTable) return 0;
  if (!is_open() && !OpenDefault()) return 0;
  MdbRecordset rows;
  const char* query =
      table_kind == kBarcodeInfoTable ? text::kBarcodeInfoQuery : text::kBarcodeInfoUploadQuery;
  if (!FindFirst(query, filter, "", &rows)) return 0;
  BarcodeRow found = *row;
  auto* bytes = reinterpret_cast<char*>(&found);
  FieldTexts codec;
  for (const BarcodeColumn& c : kBarcodeColumns) {
    std::string value;
    if (!rows.GetText(c.name, &value)) return 0;
    CopyToSlot(codec.Decode(value.c_str()), bytes + c.offset, c.size);
  }
  *row = found;
  return 1;
}

int FindBarcodeForCard(BarcodeDatabase* db, const char* card_number, BarcodeRow* row) {
  if (card_number == nullptr) return 0;
  std::string number = card_number;
  if (number.size() < kCardNumberWidth) number.insert(0, kCardNumberWidth - number.size(), '0');
  FieldTexts codec;
  std::string filter = FormatText(text::kBarcodeFilter, codec.Encode(number.c_str()));
  for (int kind : {kBarcodeInfoTable, kBarcodeInfoUploadTable}) {
    if (db->FindBarcodeRow(filter.c_str(), kind, row)) return kind;
  }
  return 0;
}

}  // namespace ostrel
