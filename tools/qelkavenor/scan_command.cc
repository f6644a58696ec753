// qelkavenor scan ...: drives one scanner object as the registration client
// does, so an operator can try a scanner. Prints one JSON line: the result,
// the object's message, and the record or file the operation produced.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "command.h"
#include "json_text.h"
#include "scan_object.h"

namespace ostrel::host {
namespace {

// Parses an optional --type, an operation name and its arguments, and checks the argument count
// against kOperations before anything is loaded. It then constructs one ScanObject for the chosen
// back end and hands off to Run, which calls the matching library member through its mangled name
// with caller-owned buffers. Run fills `extra` with a JSON fragment for what the member wrote
// back. RunScan prints that fragment after the load message, the result and the object's last
// message. The exit status is 0 only when the member returned 1.
constexpr char kUsage[] =
    "usage: qelkavenor scan [--type N] OPERATION ARGS...\n"
    "  chip [PATH]               read an identity card's chip (idiway)\n"
    "  photo KIND [--color] [PATH]  photograph a document (TCH; idiway writes PATH)\n"
    "  split SHEET               split a scanned sheet (TCH)\n"
    "  recognise KIND IMAGE      recognise a document: 1, 2 cards, 5 passport, 99 licence\n"
    "  licence IMAGE             recognise a driving licence (idiway)\n"
    "  jpeg SOURCE TARGET        convert a bitmap to JPEG (idiway)\n"
    "  copy FIRST SECOND         test for a copy (idiway)\n"
    "  identify [TEXT [MODE]]    scan and identify (GScan)\n"
    "back ends (--type): 0 TCH, 1 idiway, 2 GScan; each operation defaults to its own\n";

// Default size of every path or text buffer handed to the library; Buffer cuts longer text to fit
// this size.
constexpr size_t kPathSize = 260;

// min_args and max_args bound the arguments after the operation name, with --color never counted;
// scanner_type is the back end used when --type is absent.
struct Operation {
  const char* name;
  int scanner_type;  // the back end it belongs to
  size_t min_args;
  size_t max_args;
};

// Names are distinct, so RunScan's lookup finds at most one row; for example "photo --color 2
// out.jpg" counts 2 arguments, which lies within photo's 1..2.
constexpr Operation kOperations[] = {
    {"chip", 1, 0, 1},    {"photo", 0, 1, 2}, {"split", 0, 1, 1}, {"recognise", 1, 2, 2},
    {"licence", 1, 1, 1}, {"jpeg", 1, 2, 2},  {"copy", 1, 2, 2},  {"identify", 2, 0, 2},
};

// Builds a JSON object with one key per card field, in this fixed order, passing each character
// array together with its own sizeof to FixedText.
std::string RecordJson(const tagIDCARD_ALL_NORMAL& r) {
  const struct {
    const char* name;
    const char* field;
    size_t size;
  } fields[] = {
      {"szName", r.szName, sizeof r.szName},          {"szSex", r.szSex, sizeof r.szSex},
      {"szNation", r.szNation, sizeof r.szNation},    {"szBirth", r.szBirth, sizeof r.szBirth},
      {"szAddress", r.szAddress, sizeof r.szAddress}, {"szText1", r.szText1, sizeof r.szText1},
      {"szText2", r.szText2, sizeof r.szText2},       {"szCertNo", r.szCertNo, sizeof r.szCertNo},
      {"szText3", r.szText3, sizeof r.szText3},
  };
  std::string json = "{";
  for (const auto& f : fields) {
    // A size above 1 means a field follows the opening brace, so every field except the first is
    // preceded by a comma.
    if (json.size() > 1) json += ",";
    json += "\"" + std::string(f.name) + "\":" + tool::GbkJson(FixedText(f.field, f.size));
  }
  return json + "}";
}

// A caller's buffer of `size` bytes holding `text`, cut to fit.
std::vector<char> Buffer(const std::string& text, size_t size = kPathSize) {
  std::vector<char> buffer(size, '\0');
  CopyBounded(text, buffer.data(), size);
  return buffer;
}

// RunScan has already checked the argument count, so the unguarded indexing of args[0] and args[1]
// relies on it. The record starts zeroed, so fields a member leaves untouched hold zeros. The
// fragment put in `extra` starts with a comma because it is appended to an existing object.
int Run(ScanObject& scanner, const std::string& op, std::vector<std::string> args,
        std::string* extra) {
  CScanCertificate* self = scanner.get();
  tagIDCARD_ALL_NORMAL record{};
  if (op == "chip") {
    // PATH is optional, so an empty buffer is passed without it. The buffer is printed after the
    // call, showing it as the member left it.
    std::vector<char> path = Buffer(args.empty() ? "" : args[0]);
    const int result = scanner.Member<int, char*, tagIDCARD_ALL_NORMAL*>(
        "_ZN16CScanCertificate8ReadInfoEPcP20tagIDCARD_ALL_NORMAL")(self, path.data(), &record);
    *extra = ",\"path\":" + tool::GbkJson(path.data()) + ",\"record\":" + RecordJson(record);
    return result;
  }
  if (op == "photo") {
    int color = 0;
    // --color may appear anywhere and is removed so that KIND and PATH become positional; "--color
    // 2 out.jpg" leaves ["2","out.jpg"] with color 1.
    for (auto it = args.begin(); it != args.end();) {
      if (*it == "--color") {
        color = 1;
        it = args.erase(it);
      } else {
        ++it;
      }
    }
    std::vector<char> path = Buffer(args.size() > 1 ? args[1] : "");
    const int result = scanner.Member<int, char*, int, int>("_ZN16CScanCertificate9ScanImageEPcii")(
        self, path.data(), std::atoi(args[0].c_str()), color);
    *extra = ",\"path\":" + tool::GbkJson(path.data());
    return result;
  }
  if (op == "split") {
    std::vector<char> sheet = Buffer(args[0]);
    // The output buffer starts empty and its size is passed, so the member can write the
    // document's path into it.
    std::vector<char> out(kPathSize, '\0');
    const int result =
        scanner.Member<int, char*, char*, int>("_ZN16CScanCertificate11SplitePhotoEPcS0_i")(
            self, sheet.data(), out.data(), static_cast<int>(out.size()));
    *extra = ",\"document\":" + tool::GbkJson(out.data());
    return result;
  }
  if (op == "recognise") {
    // KIND goes through atoi, so non-numeric text becomes 0.
    std::vector<char> image = Buffer(args[1]);
    const int result = scanner.Member<int, int, char*, tagIDCARD_ALL_NORMAL*>(
        "_ZN16CScanCertificate11GetCertInfoEiPcP20tagIDCARD_ALL_NORMAL")(
        self, std::atoi(args[0].c_str()), image.data(), &record);
    *extra = ",\"record\":" + RecordJson(record);
    return result;
  }
  if (op == "licence") {
    std::vector<char> image = Buffer(args[0]);
    // The message buffer and its size lead the call, and the name and number are written straight
    // into the record's arrays, which are then read back with their array sizes.
    char message[256] = {};
    const int result = scanner.Member<int, unsigned int, char*, char*, char*, char*>(
        "_ZN16CScanCertificate17ScanDriverLicenseEjPcS0_S0_S0_")(
        self, sizeof message, message, image.data(), record.szName, record.szCertNo);
    *extra = ",\"licence_message\":" + tool::GbkJson(FixedText(message, sizeof message)) +
             ",\"name\":" + tool::GbkJson(FixedText(record.szName, sizeof record.szName)) +
             ",\"number\":" + tool::GbkJson(FixedText(record.szCertNo, sizeof record.szCertNo));
    return result;
  }
  // Both operations take two paths and differ only in the member called. They add no extra output,
  // so `extra` stays empty.
  if (op == "jpeg" || op == "copy") {
    std::vector<char> first = Buffer(args[0]);
    std::vector<char> second = Buffer(args[1]);
    return scanner.Member<int, char*, char*>(op == "jpeg"
                                                 ? "_ZN16CScanCertificate8BmpToJpgEPcS0_"
                                                 : "_ZN16CScanCertificate10IDR_IsCopyEPcS0_")(
        self, first.data(), second.data());
  }
  // Only identify reaches this point, since RunScan rejects every other name. TEXT defaults to an
  // empty buffer and MODE to 0.
  std::vector<char> text = Buffer(args.empty() ? "" : args[0]);
  const int result = scanner.Member<int, char*, tagIDCARD_ALL_NORMAL&, int>(
      "_ZN16CScanCertificate26_GScan_Qel_ScanAndIdentifyEPcR20tagIDCARD_ALL_NORMALi")(
      self, text.data(), record, args.size() > 1 ? std::atoi(args[1].c_str()) : 0);
  *extra = ",\"record\":" + RecordJson(record);
  return result;
}

// Returns 2 for a usage error, 1 when the class is missing or the member's result is not 1, and 0
// otherwise.
int RunScan(const Library& library, const std::vector<std::string>& given) {
  std::vector<std::string> args = given;
  int scanner_type = -1;
  // --type is recognised only as the first two arguments; atoi turns a non-numeric value into 0.
  if (args.size() >= 2 && args[0] == "--type") {
    scanner_type = std::atoi(args[1].c_str());
    args.erase(args.begin(), args.begin() + 2);
  }
  // help is honoured only when it stands alone after the optional --type.
  if (args.size() == 1 && args[0] == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const Operation* operation = nullptr;
  for (const Operation& o : kOperations) {
    if (!args.empty() && args[0] == o.name) operation = &o;
  }
  if (operation == nullptr) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  args.erase(args.begin());
  size_t counted = 0;
  // --color is left out of the count for every operation, matching photo's table bounds.
  for (const std::string& arg : args) counted += arg == "--color" ? 0 : 1;
  if (counted < operation->min_args || counted > operation->max_args) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (scanner_type < 0) scanner_type = operation->scanner_type;
  ScanObject scanner(library, 1, scanner_type);
  if (!scanner.valid()) {
    std::fprintf(stderr, "qelkavenor scan: the library has no scanner class\n");
    return 1;
  }
  // The message is captured before Run because the operation can replace the object's last
  // message; both are printed.
  const std::string loaded = scanner.LastErrorMsg();
  std::string extra;
  const int result = Run(scanner, operation->name, args, &extra);
  std::printf(
      "{\"operation\":\"%s\",\"type\":%d,\"load_message\":%s,\"result\":%d,\"message\":%s%s}\n",
      operation->name, scanner_type, tool::GbkJson(loaded).c_str(), result,
      tool::GbkJson(scanner.LastErrorMsg()).c_str(), extra.c_str());
  return result == 1 ? 0 : 1;
}

}  // namespace

QELKAVENOR_COMMAND(scan, "scan", "scan [--type N] OPERATION ARGS...  (try a scanner; scan help)",
                   RunScan);

}  // namespace ostrel::host
