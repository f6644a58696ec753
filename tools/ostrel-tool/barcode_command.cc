// ostrel-tool barcode: looks a card's barcode row up in the barcode database
// as the log upload does and prints it as JSON.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "command.h"
#include "field_text.h"
#include "json_text.h"
#include "localdb/barcode_database.h"
#include "ostrel/id_log.h"
#include "text/localdb_texts.h"

namespace ostrel::tool {

namespace {

// The array width N is deduced from the argument, so FixedText always gets the full width of the
// row's slot without each call spelling out a size.
template <size_t N>
std::string SlotJson(const char (&slot)[N]) {
  return GbkJson(FixedText(slot, N));
}

int RunBarcode(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: ostrel-tool barcode CARDNO\n");
    return 2;
  }
  std::string why;
  const std::optional<std::string> number =
      tools::FieldText(args[0], sizeof(ID_LOG_RECORD::card_number) - 1, &why);
  if (!number) {
    std::fprintf(stderr, "ostrel-tool barcode: CARDNO: %s\n", why.c_str());
    return 2;
  }
  BarcodeDatabase db;
  // OpenFromRegistry is tried only when OpenDefault fails, because of the short-circuit.
  if (!db.OpenDefault() && !db.OpenFromRegistry()) {
    std::fprintf(
        stderr,
        "ostrel-tool barcode: cannot open the barcode database (host directory or DBPath)\n");
    return 1;
  }
  BarcodeRow row{};
  // A kind of 0 means neither table holds the card; any other value names the table the row came
  // from.
  int kind = FindBarcodeForCard(&db, number->c_str(), &row);
  if (kind == 0) {
    std::fprintf(stderr, "ostrel-tool barcode: no barcode for card %s\n", args[0].c_str());
    return 1;
  }
  // Any nonzero kind other than kBarcodeInfoTable is reported under the upload table's name.
  const char* table =
      kind == kBarcodeInfoTable ? text::kBarcodeInfoName : text::kBarcodeInfoUploadName;
  std::printf(
      "{\"table\":%s,\"id_barcode\":%s,\"id_name\":%s,\"id_cardkind\":%s,\"id_idcard\":%s}\n",
      JsonString(table).c_str(), SlotJson(row.id_barcode).c_str(), SlotJson(row.id_name).c_str(),
      SlotJson(row.id_cardkind).c_str(), SlotJson(row.id_idcard).c_str());
  // Exit statuses: 2 for a bad argument, 1 when the database or the row is missing, 0 once the
  // JSON is printed.
  return 0;
}

}  // namespace

OSTREL_TOOL_COMMAND(barcode, "barcode", "barcode CARDNO", RunBarcode);

}  // namespace ostrel::tool
