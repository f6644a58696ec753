// qelkavenor reginfo NAME CERT_TYPE CERT_NUMBER CARD [options]: a registration
// handed to the hardware-audit server (QelSendRegInfoToHwAudit).
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "command.h"
#include "field_text.h"

namespace ostrel::host {
namespace {

constexpr char kUsage[] =
    "usage: qelkavenor reginfo NAME CERT_TYPE CERT_NUMBER CARD [--company TEXT] "
    "[--card-kind N] [--text8 TEXT]\n";

using SendRegInfo = int (*)(const char*, int, const char*, const char*, int, const char*, int,
                            const char*, char*);

// Takes the whole string as an int: "7" gives 7, while "", "7a" or "+7" is refused.
bool Number(const std::string& text, int* value) {
  const char* last = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), last, *value);
  return !text.empty() && error == std::errc() && stop == last;
}

// The GBK text for a slot of `max_bytes`; refused, with a message, when it
// does not fit.
std::optional<std::string> Text(const char* field, const std::string& utf8, size_t max_bytes) {
  std::string why;
  std::optional<std::string> gbk = tools::FieldText(utf8, max_bytes, &why);
  if (!gbk) std::fprintf(stderr, "qelkavenor reginfo: %s: %s\n", field, why.c_str());
  return gbk;
}

int RunRegInfo(const Library& library, const std::vector<std::string>& args) {
  auto send = library.Get<SendRegInfo>("QelSendRegInfoToHwAudit");
  int cert_type = 0;
  int card_kind = 1;
  // CERT_TYPE is the only positional argument read as a number; NAME, CERT_NUMBER and CARD stay
  // text.
  if (send == nullptr || args.size() < 4 || !Number(args[1], &cert_type)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string company_utf8, text8_utf8;
  // Options come in pairs from args[4], so an option without a value, such as a fifth argument on
  // its own, is a usage error.
  for (size_t i = 4; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    if (args[i] == "--company") {
      company_utf8 = args[i + 1];
    } else if (args[i] == "--text8") {
      text8_utf8 = args[i + 1];
    } else if (args[i] != "--card-kind" || !Number(args[i + 1], &card_kind)) {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  // The byte limits are 30 for the name, 18 for the cert number, 27 for the card, 30 for the
  // company and 8 for text8. All five are converted before the check, so each refused field prints
  // its own message, and an absent option is converted as empty text.
  const auto name = Text("NAME", args[0], 30);
  const auto cert_number = Text("CERT_NUMBER", args[2], 18);
  const auto card = Text("CARD", args[3], 27);
  const auto company = Text("--company", company_utf8, 30);
  const auto text8 = Text("--text8", text8_utf8, 8);
  if (!name || !cert_number || !card || !company || !text8) return 2;

  // Zeroed, so the message reads as empty text if the library writes nothing into it.
  char message[64] = {};
  // The fifth argument is always 0 here.
  const int result = send(name->c_str(), cert_type, cert_number->c_str(), card->c_str(), 0,
                          company->c_str(), card_kind, text8->c_str(), message);
  std::printf("reginfo: %d %s\n", result, tools::DisplayText(message).c_str());
  // Results 1, 3 and 4 all count as success with exit 0; any other result exits 1.
  return result == 1 || result == 3 || result == 4 ? 0 : 1;
}

}  // namespace

QELKAVENOR_COMMAND(reginfo, "reginfo",
                   "reginfo NAME CERT_TYPE CERT_NUMBER CARD [--company TEXT] [--card-kind N] "
                   "[--text8 TEXT]  (to the hardware-audit server)",
                   RunRegInfo);

}  // namespace ostrel::host
