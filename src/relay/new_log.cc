#include "relay/new_log.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/byte_order.h"
#include "base/fixed_text.h"
#include "base/host_paths.h"
#include "base/time_text.h"
#include "brantor/brantor.h"
#include "dialogs/tip.h"
#include "idlog/log_writer.h"
#include "localdb/card_database.h"
#include "platform/local_time.h"
#include "platform/socket.h"
#include "relay/event_threads.h"
#include "relay/machine_name.h"
#include "relay/peer_windows.h"
#include "tessel/tessel.h"
#include "text/relay_texts.h"
#include "versioncfg/version_config.h"

namespace ostrel {

namespace {

constexpr size_t kMachineNameLength = 10;
constexpr size_t kCardNumberLength = 10;
constexpr size_t kTimeTextLength = 19;
constexpr int kDefaultCertType = 99;
constexpr uint32_t kBillingWithoutLogOffNotice = 1024;
// The registration-mode gate value that limits the warning to registration
// type 1.
constexpr uint8_t kGateRegistrationType1 = 3;

// The length of the time text as a C string would read it: a text that
// fills its field runs on into the fields after it, though never past the
// record.
size_t TimeTextLength(const ID_LOG_RECORD& record) {
  const char* text = reinterpret_cast<const char*>(&record) + offsetof(ID_LOG_RECORD, event_time);
  return strnlen(text, sizeof(ID_LOG_RECORD) - offsetof(ID_LOG_RECORD, event_time));
}

void StampCurrentTime(ID_LOG_RECORD* record) {
  std::memset(record->event_time, 0, sizeof(record->event_time));
  FormatTimeText(static_cast<long>(platform::NowSeconds()), record->event_time);
}

// The card number as the host's 32-bit long would hold it.
long CardValue(const std::string& card_number) {
  long long value = std::strtoll(card_number.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<long>(value);
}

// Fills the record's holder fields from the card database when a switch or
// an unknown ("*") user name asks for it.
void CompleteFromCardDatabase(const VersionConfig& config, const std::string& card_number,
                              ID_LOG_RECORD* record) {
  bool masked_name = FixedText(record->user_name).find('*') != std::string::npos;
  if (config->card_lookup_switch1 == 0 && config->card_lookup_switch2 == 0 && !masked_name) return;
  CardRow row{};
  int table = LookUpCard(card_number.c_str(), &row);
  if (table == 0) return;  // not found: the host's fields stay
  // Found, or no database at all: then the empty row clears the fields and
  // the defaults apply.
  if (table == kUserInfoTable) record->card_kind = 1;
  if (table == kTempUserInfoTable) record->card_kind = 3;
  SetFixedText(record->user_name, FixedText(row.id_name));
  SetFixedText(record->cert_number, FixedText(row.id_idcard));
  const std::string company = FixedText(row.id_workcompany);
  SetFixedText(record->reg_text2, company);
  SetFixedText(record->reg_text5, company);
  SetFixedText(record->reg_text1, company);
  record->cert_type = std::atoi(FixedText(row.id_cardkind).c_str());
}

void ApplyDefaults(ID_LOG_RECORD* record) {
  if (record->user_name[0] == '\0') SetFixedText(record->user_name, text::kUnknownUserName);
  if (record->cert_type <= 0) record->cert_type = kDefaultCertType;
  if (record->cert_number[0] == '\0') {
    static_assert(sizeof(record->cert_number) == sizeof(record->machine_name));
    std::memcpy(record->cert_number, record->machine_name, sizeof(record->cert_number));
  }
}

void StartMachineChangeTip(const std::string& tip) {
  StartEventThread([tip](const StopSignal&) { RunTipThread(tip.c_str()); });
}

// The log-off of the machine that a card has left, built from its online
// entry.
ID_LOG_RECORD LeftMachineRecord(const ONLINE_USER_ENTRY& entry, const ID_LOG_RECORD& current,
                                int32_t online_value, bool logoff_kind_switch) {
  ID_LOG_RECORD left{};
  uint32_t address = 0xFFFFFFFF;  // what inet_addr gives for a bad text
  platform::ParseIpv4(FixedText(entry.ip).c_str(), &address);
  left.client_ip = address;
  left.cert_type = entry.cert_type;
  left.card_kind = entry.card_kind == 3 ? 3 : 1;
  SetFixedText(left.reg_text5, FixedText(entry.reg_text2));
  SetFixedText(left.cert_number, FixedText(entry.cert_number));
  SetFixedText(left.user_name, FixedText(entry.user_name));
  SetFixedText(left.reg_text6, FixedText(entry.reg_text6));
  SetFixedText(left.machine_name, FixedText(entry.machine_name));
  SetFixedText(left.card_number, FixedText(entry.card_number));
  std::memcpy(left.event_time, current.event_time, sizeof(left.event_time));
  left.online_value = online_value;
  left.event_kind = logoff_kind_switch ? kEventLogOff : kEventMachineLeft;
  return left;
}

// The registration window's notice of a temporary card's log-on.
void SendTemporaryCardNotice(const ID_LOG_RECORD& record, const std::string& card_number) {
  CardRow notice{};
  SetFixedText(notice.id_num, card_number);
  SetFixedText(notice.id_usernum, card_number);
  SetFixedText(notice.id_name, FixedText(record.user_name));
  SetFixedText(notice.id_key, text::kTemporaryCardKey);
  notice.id_sex = 1;
  SetFixedText(notice.id_cardkind, std::to_string(record.cert_type));
  SetFixedText(notice.id_idcard, FixedText(record.cert_number));
  SetFixedText(notice.id_workcompany, FixedText(record.reg_text5));
  SetFixedText(notice.id_nationname, FixedText(record.reg_text6));
  SetFixedText(notice.id_born, text::kTemporaryCardDate);
  SetFixedText(notice.id_begintime, text::kTemporaryCardDate);
  SetFixedText(notice.id_validtime, text::kTemporaryCardDate);
  SetFixedText(notice.id_barname, text::kTemporaryCardBarName);
  SetFixedText(notice.id_barid, text::kTemporaryCardBarId);
  SendToRegistrationWindow(kTemporaryCardNoticeKind, &notice, sizeof(notice));
}

// The address in host byte order; the record holds it in network byte order.
uint32_t HostOrder(uint32_t network_order) { return LoadBigEndian32(&network_order); }

// True when the log-on raised the unactivated-card warning.
bool LogOn(const VersionConfig& config, const std::string& ip_text, const std::string& card_number,
           long time_value, ID_LOG_RECORD* record) {
  // The address as this machine reads the record's network-order bytes.
  const std::string address = std::to_string(static_cast<int32_t>(record->client_ip));
  bool warning = false;
  if (user_setonline(card_number.c_str(), address.c_str()) == 1 &&
      config->unactivated_card_warning != 0) {
    if (config->registration_mode_gate != kGateRegistrationType1 || GetKavenorType(2) == 1) {
      const ID_LOG_RECORD copy = *record;
      StartEventThread([copy](const StopSignal&) { RunUnactivatedCardWarning(copy); });
      warning = true;
    }
  }
  tessel_register_user(ip_text.c_str(), FixedText(record->machine_name).c_str(),
                       FixedText(record->user_name).c_str(), record->cert_type,
                       FixedText(record->cert_number).c_str(), card_number.c_str(),
                       record->card_kind, FixedText(record->reg_text6).c_str(),
                       FixedText(record->reg_text2).c_str(), warning ? 1 : 0, time_value);
  if (record->card_kind == 3) SendTemporaryCardNotice(*record, card_number);
  return warning;
}

void LogOff(const VersionConfig& config, const std::string& card_number, int32_t online_value,
            ID_LOG_RECORD* record) {
  record->online_value = online_value;
  user_setoutline(card_number.c_str());
  if (record->event_kind != kEventLogOff) return;
  if (config->logoff_kind_switch == 0) {
    const std::string host_order =
        std::to_string(static_cast<int32_t>(HostOrder(record->client_ip)));
    user_logout(0, host_order.c_str());
  }
  if (config->billing_system != kBillingWithoutLogOffNotice) {
    char notice[30];
    std::snprintf(notice, sizeof(notice), "%u", static_cast<unsigned>(CardValue(card_number)));
    SendToRegistrationWindow(kLogOffNoticeKind, notice, std::strlen(notice));
  }
}

}  // namespace

uint16_t BillingSystemCode(uint32_t billing_system) {
  struct Entry {
    uint32_t system;
    uint16_t code;
  };
  static constexpr Entry kCodes[] = {
      {1, 956},    {2, 958},    {3, 954},    {4, 941},    {5, 951},     {6, 955},
      {7, 960},    {8, 942},    {9, 961},    {10, 962},   {11, 963},    {12, 964},
      {16, 943},   {32, 944},   {64, 945},   {128, 941},  {256, 946},   {512, 957},
      {1024, 947}, {2048, 948}, {4096, 949}, {8192, 950}, {32768, 952}, {16384, 953},
  };
  for (const Entry& entry : kCodes) {
    if (entry.system == billing_system) return entry.code;
  }
  return 0;
}

int WriteLogStep(const ID_LOG_RECORD& record) {
  ID_LOG_RECORD copy = record;
  if (TimeTextLength(copy) > sizeof(copy.event_time)) StampCurrentTime(&copy);
  {
    VersionConfig config;
    copy.billing_code = BillingSystemCode(config->billing_system);
  }
  // Every copy is tried; the step succeeds whatever the servers' logs say.
  idlog::Writer().AppendToServerLogs(&copy, sizeof(copy));
  return 1;
}

int NewLogStep(ID_LOG_RECORD* record, long* text_time) {
  // Every address has a dotted text (0 is "0.0.0.0"), as inet_ntoa gives.
  const std::string ip_text = platform::FormatIpv4(record->client_ip);

  if (record->machine_name[0] == '\0') {
    SetFixedText(record->machine_name, MachineNameFromIp(ip_text));
  }
  // The name is cut to 10 characters; the bytes after it are cleared too, so
  // the field stays a zero-padded text.
  std::memset(record->machine_name + kMachineNameLength, 0,
              sizeof(record->machine_name) - kMachineNameLength);

  std::string card_number = FixedText(record->card_number);
  if (card_number.size() < kCardNumberLength) {
    card_number.insert(0, kCardNumberLength - card_number.size(), '0');
    SetFixedText(record->card_number, card_number);
  }
  record->check_time = find_checktime_by_card(card_number.c_str());

  VersionConfig config;
  if (record->event_kind == kEventMachineLeft && config->logoff_kind_switch != 0) {
    record->event_kind = kEventLogOff;
  }
  CompleteFromCardDatabase(config, card_number, record);
  ApplyDefaults(record);

  long time_value;
  if (TimeTextLength(*record) == kTimeTextLength) {
    time_value = ParseTimeText(record->event_time, kTimeTextLength);
    *text_time = time_value;
  } else {
    time_value = static_cast<long>(platform::NowSeconds());
    StampCurrentTime(record);
    // The text's own reading, which an hour that a clock change repeats
    // may set apart from the current time.
    *text_time = ParseTimeText(record->event_time, kTimeTextLength);
  }

  // The entry is a copy of the list's; it stays valid while this step runs.
  const ONLINE_USER_ENTRY* found = tessel_find_user(card_number.c_str());
  ONLINE_USER_ENTRY entry{};
  if (found != nullptr) entry = *found;
  const int32_t online_value = found != nullptr ? entry.logon_time : 0;

  if (record->event_kind == kEventLogOn && config->hardware_audit_mode == 0 && found != nullptr) {
    const std::string entry_ip = FixedText(entry.ip);
    if (entry_ip == ip_text) return 1;  // the card is already on this machine
    if (config->machine_change_tip != 0) {
      char tip[kTipTextSize];
      std::snprintf(tip, sizeof(tip), text::kMachineChangeTip, card_number.c_str(),
                    entry_ip.c_str(), ip_text.c_str());
      StartMachineChangeTip(tip);
    }
    tessel_machine_state(entry_ip.c_str(), FixedText(entry.machine_name).c_str(), time_value);
    WriteLogStep(LeftMachineRecord(entry, *record, online_value, config->logoff_kind_switch != 0));
  }

  tessel_machine_state(ip_text.c_str(), FixedText(record->machine_name).c_str(), time_value);
  bool warning = false;
  if (record->event_kind == kEventLogOn) {
    warning = LogOn(config, ip_text, card_number, time_value, record);
  } else {
    LogOff(config, card_number, online_value, record);
  }

  record->upload_value &= 0x00FFFFFF;  // its top byte is always 0 in a written record
  record->unactivated_warning = warning ? 1 : 0;
  return WriteLogStep(*record);
}

}  // namespace ostrel
