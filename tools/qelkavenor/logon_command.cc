// qelkavenor logon CARD IP [options]: a card holder logs on to a client
// machine. Also home of what both event commands share (event_command.h).
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "event_command.h"
#include "field_text.h"
#include "ostrel/id_log.h"
#include "platform/local_time.h"
#include "platform/socket.h"

namespace ostrel::host {

namespace {

// Machine names longer than this are cut by the library's copies.
constexpr size_t kMachineNameChars = 10;

// Why the command line gives no record: a usage error (the line's shape) or
// the field whose value is refused, and why.
struct BadArgument {
  std::string field;  // empty for a usage error
  std::string why;
};

// Texts typed by the operator are UTF-8; the record holds GBK, terminated.
template <size_t N>
std::optional<BadArgument> SetText(const char* name, char (&field)[N], const std::string& utf8,
                                   size_t max_chars = N - 1) {
  std::string why;
  const std::optional<std::string> gbk = tools::FieldText(utf8, max_chars, &why);
  if (!gbk) return BadArgument{name, why};
  std::memset(field, 0, N);
  std::memcpy(field, gbk->data(), gbk->size());
  return std::nullopt;
}

// `field` is a packed record's member: it is written bytewise.
std::optional<BadArgument> SetNumber(const char* name, void* field, const std::string& text) {
  int32_t value = 0;
  const char* last = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), last, value);
  if (text.empty() || error != std::errc() || stop != last) {
    return BadArgument{
        name, "a number from " + std::to_string(INT32_MIN) + " to " + std::to_string(INT32_MAX)};
  }
  std::memcpy(field, &value, sizeof value);
  return std::nullopt;
}

// "YYYY-MM-DD hh:mm:ss", the only form the centre reads.
std::optional<BadArgument> SetTime(char (&field)[20], const std::string& text) {
  constexpr char kShape[] = "dddd-dd-dd dd:dd:dd";
  bool ok = text.size() == sizeof kShape - 1;
  for (size_t i = 0; ok && i < text.size(); ++i) {
    ok = kShape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(text[i])) != 0
                          : text[i] == kShape[i];
  }
  if (!ok) return BadArgument{"--time", "the form 'YYYY-MM-DD hh:mm:ss'"};
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), text.size());
  return std::nullopt;
}

std::optional<BadArgument> SetOption(ID_LOG_RECORD* record, const std::string& option,
                                     const std::string& value) {
  const char* name = option.c_str();
  if (option == "--machine") return SetText(name, record->machine_name, value, kMachineNameChars);
  if (option == "--user") return SetText(name, record->user_name, value);
  if (option == "--cert-number") return SetText(name, record->cert_number, value);
  if (option == "--cert-type") return SetNumber(name, &record->cert_type, value);
  if (option == "--card-kind") return SetNumber(name, &record->card_kind, value);
  if (option == "--company") {
    std::optional<BadArgument> bad = SetText(name, record->reg_text1, value);
    if (!bad) bad = SetText(name, record->reg_text2, value);
    if (!bad) bad = SetText(name, record->reg_text5, value);
    return bad;
  }
  if (option == "--reg6") return SetText(name, record->reg_text6, value);
  if (option == "--time") return SetTime(record->event_time, value);
  return BadArgument{"", ""};
}

std::optional<BadArgument> BuildRecord(const std::vector<std::string>& args, uint8_t kind,
                                       ID_LOG_RECORD* record) {
  if (args.size() < 2 || args.size() % 2 != 0) return BadArgument{"", ""};
  *record = ID_LOG_RECORD{};
  if (auto bad = SetText("CARD", record->card_number, args[0])) return bad;
  if (!platform::ParseIpv4(args[1].c_str(), &record->client_ip)) {
    return BadArgument{"IP", "a dotted IPv4 address"};
  }
  record->event_kind = kind;
  record->card_kind = 1;
  const platform::LocalTime now = platform::ToLocalTime(platform::NowSeconds());
  std::snprintf(record->event_time, sizeof(record->event_time), "%04d-%02d-%02d %02d:%02d:%02d",
                now.year, now.month, now.day, now.hour, now.minute, now.second);
  for (size_t i = 2; i + 1 < args.size(); i += 2) {
    if (auto bad = SetOption(record, args[i], args[i + 1])) return bad;
  }
  return std::nullopt;
}

// The exported store class, reached by its exported names as a client
// compiled against its header would reach it.
class ExportedStore {
 public:
  explicit ExportedStore(const Library& library)
      : construct_(library.Get<void (*)(void*)>("_ZN16CQelKavenorIDLogC1Ev")),
        destroy_(library.Get<void (*)(void*)>("_ZN16CQelKavenorIDLogD1Ev")),
        write_ex_(library.Get<int (*)(void*, const char*, const void*, unsigned)>(
            "_ZN16CQelKavenorIDLog13WriteNewLogExEPKcPKvj")),
        file_name_(library.Get<int (*)(char*, unsigned, int, int, char*, int)>(
            "_ZN16CQelKavenorIDLog14GetLogFileNameEPcjiiS0_i")) {}

  bool available() const {
    return construct_ != nullptr && destroy_ != nullptr && write_ex_ != nullptr &&
           file_name_ != nullptr;
  }

  // Appends the record to today's plain daily log; false on failure.
  bool AppendToPlainDailyLog(const ID_LOG_RECORD& record) {
    char name[1024];
    if (file_name_(name, sizeof(name), 0, kPlainDailyLog, nullptr, 0) != 1) return false;
    alignas(CQelKavenorIDLog) unsigned char object[sizeof(CQelKavenorIDLog)];
    construct_(object);
    const int result = write_ex_(object, name, &record, sizeof(record));
    destroy_(object);
    return result == 1;
  }

 private:
  void (*construct_)(void*);
  void (*destroy_)(void*);
  int (*write_ex_)(void*, const char*, const void*, unsigned);
  int (*file_name_)(char*, unsigned, int, int, char*, int);
};

int RunLogOn(const Library& library, const std::vector<std::string>& args) {
  return RunEventCommand(library, args, 1, "logon");
}

}  // namespace

int RunEventCommand(const Library& library, const std::vector<std::string>& args, uint8_t kind,
                    const char* name) {
  auto write_new_log = library.Get<int (*)(const void*)>("QelWriteNewLog");
  ExportedStore store(library);
  ID_LOG_RECORD record;
  std::optional<BadArgument> bad;
  if (write_new_log != nullptr) bad = BuildRecord(args, kind, &record);
  if (bad && !bad->field.empty()) {
    std::fprintf(stderr, "qelkavenor %s: %s: %s\n", name, bad->field.c_str(), bad->why.c_str());
    return 2;
  }
  if (bad || write_new_log == nullptr) {
    std::fprintf(stderr, "usage: qelkavenor %s CARD IP %s\n", name, kEventOptions);
    return 2;
  }
  write_new_log(&record);
  // The older library has no store class: its own step wrote the plain
  // daily log.
  if (store.available() && !store.AppendToPlainDailyLog(record)) {
    std::fprintf(stderr, "qelkavenor %s: the daily log could not be written\n", name);
    return 1;
  }
  std::printf("%s %s at %s (event %d)\n", name, args[0].c_str(), args[1].c_str(), kind);
  return 0;
}

QELKAVENOR_COMMAND(logon, "logon", "logon CARD IP [options]  (a card holder logs on)", RunLogOn);

}  // namespace ostrel::host
