// The text line in which one ID-log record travels to the centre: its fields
// in a fixed order, each followed by "/".
#ifndef OSTREL_UPLOAD_UPLOAD_LINE_H_
#define OSTREL_UPLOAD_UPLOAD_LINE_H_

#include <cstddef>
#include <cstdint>

#include "localdb/barcode_database.h"
#include "ostrel/id_log.h"

namespace ostrel {

inline constexpr size_t kUploadLineSize = 1024;

// The version configuration's upload kind as the line carries it: 1 and 2
// swap, anything else is 0.
int MapUploadKind(uint8_t upload_kind);

// Writes the line into `out` (kUploadLineSize bytes, always terminated) and
// returns its length. With `barcode_row` null (the database is closed) the line has 20 fields; with
// a row (zero-filled when the card has none) 24. Texts are copied up to their terminator or the end
// of their field, whichever comes first.
size_t BuildUploadLine(const ID_LOG_RECORD& record, const BarcodeRow* barcode_row,
                       uint8_t upload_kind, char* out);

// The older build's line: the first 14 fields, then the four barcode fields
// when `barcode_row` is given, and nothing after them. It carries no upload
// kind.
size_t BuildOlderUploadLine(const ID_LOG_RECORD& record, const BarcodeRow* barcode_row,
                            uint8_t upload_kind, char* out);

}  // namespace ostrel

#endif  // OSTREL_UPLOAD_UPLOAD_LINE_H_
