// ostrel-tool card: looks a card up in the card database as the new-log
// pipeline does and prints the card row as JSON.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "command.h"
#include "field_text.h"
#include "json_text.h"
#include "localdb/card_database.h"
#include "ostrel/id_log.h"
#include "text/localdb_texts.h"

namespace ostrel::tool {

namespace {

// The width short card numbers are padded to, e.g. "123" becomes "0000000123".
constexpr size_t kCardNumberWidth = 10;

int RunCard(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: ostrel-tool card CARDNO\n");
    return 2;
  }
  // The pipeline left-pads short card numbers before it looks them up.
  std::string why;
  std::optional<std::string> gbk =
      tools::FieldText(args[0], sizeof(ID_LOG_RECORD::card_number) - 1, &why);
  if (!gbk) {
    std::fprintf(stderr, "ostrel-tool card: CARDNO: %s\n", why.c_str());
    return 2;
  }
  std::string number = std::move(*gbk);
  // Only shorter numbers are padded; a number of ten or more characters is looked up as given.
  if (number.size() < kCardNumberWidth) number.insert(0, kCardNumberWidth - number.size(), '0');
  CardRow row{};
  // A negative kind means the database could not be opened, 0 means no row, and any other value
  // names the table that matched.
  int kind = LookUpCard(number.c_str(), &row);
  if (kind < 0) {
    std::fprintf(stderr,
                 "ostrel-tool card: cannot open the card database (host directory or DBPath)\n");
    return 1;
  }
  if (kind == 0) {
    std::fprintf(stderr, "ostrel-tool card: card %s not found\n", args[0].c_str());
    return 1;
  }
  bool temp = kind == kTempUserInfoTable;
  std::string json =
      "{\"table\":" + JsonString(temp ? text::kTempUserInfoName : text::kUserInfoName);
  // Columns are read straight from the row's bytes, using each column's offset and size inside
  // CardRow.
  const auto* bytes = reinterpret_cast<const char*>(&row);
  for (const CardColumn& c : kCardColumns) {
    // Rows from the temporary-user table leave out the columns flagged as formal-only, so their
    // JSON has fewer keys.
    if (temp && c.is(CardColumn::kFormalOnly)) continue;
    json += ",\"" + std::string(c.name) + "\":";
    if (c.is(CardColumn::kInteger)) {
      // An integer column prints only the single byte at its offset, as an unsigned value from 0
      // to 255.
      json += std::to_string(static_cast<unsigned char>(bytes[c.offset]));
    } else {
      json += GbkJson(FixedText(bytes + c.offset, c.size));
    }
  }
  std::printf("%s}\n", json.c_str());
  return 0;
}

}  // namespace

OSTREL_TOOL_COMMAND(card, "card", "card CARDNO", RunCard);

}  // namespace ostrel::tool
