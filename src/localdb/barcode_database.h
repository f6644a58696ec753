// The barcode database "qelinfo.mdb": the barcodes printed for card holders,
// in BarcodeInfo and BarcodeInfoUpload, read into the log upload's 254-byte
// barcode row.
#ifndef OSTREL_LOCALDB_BARCODE_DATABASE_H_
#define OSTREL_LOCALDB_BARCODE_DATABASE_H_

#include <cstddef>

#include "localdb/local_database.h"

namespace ostrel {

// Only the four slots below are written by a lookup; texts are zero-terminated
// GBK, each cut to end before the next slot.
struct BarcodeRow {
  char head[20];  // not written here
  char id_name[35];
  char id_cardkind[3];
  char id_idcard[165];
  char id_barcode[31];
};
static_assert(sizeof(BarcodeRow) == 254);
static_assert(offsetof(BarcodeRow, id_name) == 20);
static_assert(offsetof(BarcodeRow, id_cardkind) == 55);
static_assert(offsetof(BarcodeRow, id_idcard) == 58);
static_assert(offsetof(BarcodeRow, id_barcode) == 223);

inline constexpr int kBarcodeInfoTable = 14;
inline constexpr int kBarcodeInfoUploadTable = 15;

// One wrapper serves a whole upload pass.
class BarcodeDatabase : public LocalDatabase {
 public:
  BarcodeDatabase();

  // Copies the first row of the table of `table_kind` that `filter` selects
  // into `row`, every text decoded by the field codec. Opens the database at
  // the default place first when it is not open. 1 when a row was copied; 0
  // when none was found, the kind is neither 14 nor 15, the database cannot
  // be opened or the query or a column fails (the row is then left alone).
  int FindBarcodeRow(const char* filter, int table_kind, BarcodeRow* row);
};

// Looks up a card's barcode row as the log upload does: the card number
// left-padded with '0' to 10 characters and encoded by the field codec,
// BarcodeInfo first, then BarcodeInfoUpload. The table kind where it was
// found, or 0.
int FindBarcodeForCard(BarcodeDatabase* db, const char* card_number, BarcodeRow* row);

}  // namespace ostrel

#endif  // OSTREL_LOCALDB_BARCODE_DATABASE_H_
