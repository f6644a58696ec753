// qelkavenor logon CARD IP [options]: a card holder logs on to a client
// machine. Also home of what both event commands share (event_command.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "event_command.h"
#include "ostrel/id_log.h"
#include "platform/encoding.h"
#include "platform/local_time.h"
#include "platform/socket.h"

namespace ostrel::host {

namespace {

// Texts typed by the operator are UTF-8; the record holds GBK.
template <size_t N>
void SetText(char (&field)[N], const std::string& utf8) {
  const std::string gbk = platform::Utf8ToGbk(utf8);
  std::memset(field, 0, N);
  std::memcpy(field, gbk.data(), gbk.size() < N ? gbk.size() : N - 1);
}

bool BuildRecord(const std::vector<std::string>& args, uint8_t kind, ID_LOG_RECORD* record) {
  if (args.size() < 2 || args.size() % 2 != 0) return false;
  *record = ID_LOG_RECORD{};
  SetText(record->card_number, args[0]);
  if (!platform::ParseIpv4(args[1].c_str(), &record->client_ip)) return false;
  record->event_kind = kind;
  record->card_kind = 1;
  const platform::LocalTime now = platform::ToLocalTime(platform::NowSeconds());
  std::snprintf(record->event_time, sizeof(record->event_time), "%04d-%02d-%02d %02d:%02d:%02d",
                now.year, now.month, now.day, now.hour, now.minute, now.second);
  for (size_t i = 2; i + 1 < args.size(); i += 2) {
    const std::string& option = args[i];
    const std::string& value = args[i + 1];
    if (option == "--machine") {
      SetText(record->machine_name, value);
    } else if (option == "--user") {
      SetText(record->user_name, value);
    } else if (option == "--cert-number") {
      SetText(record->cert_number, value);
    } else if (option == "--cert-type") {
      record->cert_type = std::atoi(value.c_str());
    } else if (option == "--card-kind") {
      record->card_kind = std::atoi(value.c_str());
    } else if (option == "--company") {
      SetText(record->reg_text1, value);
      SetText(record->reg_text2, value);
      SetText(record->reg_text5, value);
    } else if (option == "--reg6") {
      SetText(record->reg_text6, value);
    } else if (option == "--time") {
      SetText(record->event_time, value);
    } else {
      return false;
    }
  }
  return true;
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
  if (write_new_log == nullptr || !store.available() || !BuildRecord(args, kind, &record)) {
    std::fprintf(stderr, "usage: qelkavenor %s CARD IP %s\n", name, kEventOptions);
    return 2;
  }
  write_new_log(&record);
  if (!store.AppendToPlainDailyLog(record)) {
    std::fprintf(stderr, "qelkavenor %s: the daily log could not be written\n", name);
    return 1;
  }
  std::printf("%s %s at %s (event %d)\n", name, args[0].c_str(), args[1].c_str(), kind);
  return 0;
}

QELKAVENOR_COMMAND(logon, "logon", "logon CARD IP [options]  (a card holder logs on)", RunLogOn);

}  // namespace ostrel::host
