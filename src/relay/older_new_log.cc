#include "relay/older_new_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/fixed_text.h"
#include "base/time_text.h"
#include "base/trace.h"
#include "hwaudit/older_audit.h"
#include "idlog/log_writer.h"
#include "localdb/card_database.h"
#include "platform/local_time.h"
#include "platform/socket.h"
#include "relay/machine_name.h"
#include "relay/new_log.h"
#include "relay/peer_windows.h"
#include "tessel/tessel.h"
#include "text/relay_texts.h"
#include "ui/ui.h"
#include "versioncfg/older_version_config.h"

namespace ostrel {
namespace {

constexpr size_t kMachineNameLength = 10;
constexpr int kDefaultCertType = 99;
// The older build's notice of an event other than a log-on: the card
// number's text in a fixed 20 bytes.
constexpr uint64_t kOlderEventNoticeKind = 2034;
constexpr size_t kOlderEventNoticeLength = 20;

// The card holder's texts from the card database; false when the database
// can't be opened, and then the event is not written.
bool CompleteFromCardDatabase(const std::string& card_number, ID_LOG_RECORD* record) {
  CardRow row{};
  if (LookUpOlderCard(card_number.c_str(), &row) < 0) {
    ui::ShowMessage(text::kOlderCardDatabaseFailed);
    return false;
  }
  // Not found: the empty row's texts.
  SetFixedText(record->cert_number, FixedText(row.id_idcard));
  SetFixedText(record->reg_text2, FixedText(row.id_workcompany));
  SetFixedText(record->user_name, FixedText(row.id_name));
  return true;
}

void ApplyDefaults(ID_LOG_RECORD* record) {
  if (record->user_name[0] == '\0') SetFixedText(record->user_name, text::kOlderUnknownUserName);
  if (record->cert_type < 1) record->cert_type = kDefaultCertType;
  if (record->cert_number[0] == '\0') {
    SetFixedText(record->cert_number, FixedText(record->machine_name));
  }
}

void SendEventNotice(const std::string& card_number) {
  char notice[kOlderEventNoticeLength] = {};
  const unsigned long value = std::strtoul(card_number.c_str(), nullptr, 10);
  std::snprintf(notice, sizeof notice, "%u", static_cast<unsigned>(value));
  SendToRegistrationWindow(kOlderEventNoticeKind, notice, sizeof notice);
}

}  // namespace

bool RunOlderNewLogStep(ID_LOG_RECORD* record) {
  const VersionConfigRecord& config = OlderVersionConfig();
  const std::string ip_text = platform::FormatIpv4(record->client_ip);
  if (record->machine_name[0] == '\0') {
    SetFixedText(record->machine_name, MachineNameFromIp(ip_text));
  }
  // Only a longer name is cut; the bytes after it are cleared so that the
  // field stays a zero-padded text.
  std::memset(record->machine_name + kMachineNameLength, 0,
              sizeof(record->machine_name) - kMachineNameLength);
  const std::string machine = FixedText(record->machine_name);
  const std::string card_number = FixedText(record->card_number);
  tessel_older_machine_state(ip_text.c_str(), ip_text.c_str(), machine.c_str());

  if (record->event_kind == kEventLogOn) {
    if (config.card_lookup_switch1 != 0 && !CompleteFromCardDatabase(card_number, record)) {
      return false;
    }
    ApplyDefaults(record);
    tessel_older_register_user(FixedText(record->reg_text6).c_str(), ip_text.c_str(),
                               machine.c_str(), FixedText(record->user_name).c_str(),
                               record->cert_type, FixedText(record->cert_number).c_str(),
                               card_number.c_str(), FixedText(record->reg_text6).c_str(),
                               FixedText(record->reg_text2).c_str());
  } else {
    SendEventNotice(card_number);
  }
  // The time first, so that the server is not sent an event without one.
  if (record->event_time[0] == '\0') {
    FormatTimeText(static_cast<long>(platform::NowSeconds()), record->event_time);
  }
  if (config.hardware_audit_mode == 1 && QueueOlderAuditEvent(*record) != 1) {
    QelTrace("hardware-audit queue full: card %s not sent to the server", card_number.c_str());
  }
  return idlog::Writer().AppendOlderDaily(record, sizeof *record);
}

void WriteOlderNewLog(const void* record) {
  ID_LOG_RECORD copy;
  std::memcpy(&copy, record, sizeof copy);
  RunOlderNewLogStep(&copy);
}

}  // namespace ostrel
