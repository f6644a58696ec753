/*
 * Packs registration and log events, and the identity and notice queries, into the fixed request
 * layouts the audit server reads. Texts go in through SetFixedText and numbers as big-endian
 * 32-bit values. The event records and the notice query carry the send time.
 */
#include "hwaudit/audit_records.h"

#include <cstring>
#include <string_view>

#include "base/byte_order.h"
#include "base/fixed_text.h"
#include "base/time_text.h"
#include "platform/socket.h"

namespace ostrel {
namespace {

// A null field gives an empty text.
std::string_view Text(const char* text) { return text != nullptr ? text : ""; }

uint32_t EventTime(const ID_LOG_RECORD& record) {
  const std::string time = FixedText(record.event_time);
  long seconds = 0;
  // Comparing the first four characters as a string rejects years before 1971 without parsing, so
  // a 1970 text is replaced below.
  if (time.size() == 19 && time.compare(0, 4, "1971") >= 0) {
    seconds = ParseTimeText(time.c_str(), 19);
  }
  // Unreadable and earlier times all become the first moment the server
  // takes.
  if (seconds <= 0) seconds = ParseTimeText("1971-01-01 00:00:00", 19);
  return static_cast<uint32_t>(seconds);
}

}  // namespace

HW_REG_RECORD BuildRegRecord(const RegInfo& info, uint32_t now) {
  HW_REG_RECORD r{};
  // The kind byte is stored in both of its places.
  r.kind = r.kind_again = kAuditKindRegistration;
  SetFixedText(r.user_name, Text(info.user_name));
  StoreBigEndian32(r.cert_type, static_cast<uint32_t>(info.cert_type));
  SetFixedText(r.cert_number, Text(info.cert_number));
  StoreBigEndian32(r.time, now);
  SetFixedText(r.card_number, Text(info.card_number));
  SetFixedText(r.company, Text(info.company));
  r.card_kind = static_cast<uint8_t>(info.card_kind);
  SetFixedText(r.text8, Text(info.text8));
  StoreBigEndian32(r.send_time, now);
  return r;
}

HW_LOG_RECORD BuildLogRecord(const ID_LOG_RECORD& record, uint32_t now) {
  HW_LOG_RECORD r{};
  r.kind = r.kind_again = kAuditKindLogEvent;
  // The client address goes as dotted IPv4 text, not as a number.
  SetFixedText(r.client_ip, platform::FormatIpv4(record.client_ip));
  StoreBigEndian32(r.event, record.event_kind);
  // The record's texts may fill their fields without a terminator.
  SetFixedText(r.machine_name, FixedText(record.machine_name));
  SetFixedText(r.user_name, FixedText(record.user_name));
  StoreBigEndian32(r.cert_type, static_cast<uint32_t>(record.cert_type));
  SetFixedText(r.cert_number, FixedText(record.cert_number));
  StoreBigEndian32(r.billing_code, record.billing_code);
  StoreBigEndian32(r.event_time, EventTime(record));
  SetFixedText(r.card_number, FixedText(record.card_number));
  SetFixedText(r.reg_text1, FixedText(record.reg_text1));
  r.card_kind = static_cast<uint8_t>(record.card_kind);
  r.unactivated_warning = record.unactivated_warning;
  StoreBigEndian32(r.send_time, now);
  return r;
}

void BuildIdentityQuery(uint8_t (&out)[kAuditRequestSize]) {
  std::memset(out, 0, sizeof out);
  // A zeroed request whose only content is the kind byte; unlike the notice query, it carries no
  // send time.
  out[0] = kAuditKindIdentity;
}

void BuildNoticeQuery(uint8_t (&out)[kAuditRequestSize], uint32_t now) {
  std::memset(out, 0, sizeof out);
  out[0] = kAuditKindNotices;
  StampSendTime(out, now);
}

void StampSendTime(void* request, uint32_t now) {
  // The send time fills the request's last four bytes, big-endian.
  StoreBigEndian32(static_cast<uint8_t*>(request) + kAuditRequestSize - 4, now);
}

}  // namespace ostrel
