/*
 * Turns each fixed-size request hwaudit-sim receives into one log line. Describe picks a record
 * layout from the request's first byte, copies the bytes into that record and hands it to a
 * formatter that joins name=value pairs. Small helpers build those pairs from big-endian times,
 * signed numbers and quoted text fields. Every text goes through Quote, which converts GBK to
 * UTF-8 with DisplayText before escaping, so a line is written even when conversion fails.
 */
#include "describe.h"

#include <cstdio>
#include <cstring>

#include "base/byte_order.h"
#include "base/fixed_text.h"
#include "base/time_text.h"
#include "field_text.h"
#include "hwaudit/audit_records.h"
#include "script.h"

namespace ostrel::hwaudit_sim {
namespace {

// Reads four big-endian bytes as seconds and shows the raw number followed by FormatTimeText's
// rendering in parentheses.
std::string Time(const uint8_t (&field)[4]) {
  const uint32_t seconds = LoadBigEndian32(field);
  char text[20];
  FormatTimeText(static_cast<long>(seconds), text);
  return std::to_string(seconds) + "(" + text + ")";
}

// Reads the bytes big-endian and reinterprets them as signed, so FF FF FF FF shows as -1.
std::string Number(const uint8_t (&field)[4]) {
  return std::to_string(static_cast<int32_t>(LoadBigEndian32(field)));
}

template <size_t N>
std::string Field(const char* name, const char (&field)[N]) {
  // Starts with a space so pairs chain straight after the previous one, giving for example `
  // user="..."`.
  return std::string(" ") + name + "=" + Quote(FixedText(field));
}

std::string DescribeEvent(const HW_LOG_RECORD& r) {
  return std::string("event") + " ip=" + FixedText(r.client_ip) + " event=" + Number(r.event) +
         Field("machine", r.machine_name) + Field("user", r.user_name) +
         " cert-type=" + Number(r.cert_type) + Field("cert-number", r.cert_number) +
         " billing=" + Number(r.billing_code) + " time=" + Time(r.event_time) +
         Field("card", r.card_number) + Field("reg-text1", r.reg_text1) +
         " card-kind=" + std::to_string(r.card_kind) +
         " warning=" + std::to_string(r.unactivated_warning) + " send-time=" + Time(r.send_time);
}

std::string DescribeReg(const HW_REG_RECORD& r) {
  return std::string("reg") + Field("user", r.user_name) + " cert-type=" + Number(r.cert_type) +
         Field("cert-number", r.cert_number) + Field("card", r.card_number) +
         Field("company", r.company) + " card-kind=" + std::to_string(r.card_kind) +
         Field("text8", r.text8) + " time=" + Time(r.time) + " send-time=" + Time(r.send_time);
}

}  // namespace

// Escapes after converting, so quotes and backslashes get a backslash and a control byte becomes
// \xNN (a tab gives \x09). Bytes of 0x80 and above pass through, which keeps multibyte UTF-8
// characters whole.
std::string Quote(std::string_view gbk) {
  std::string out = "\"";
  for (char c : tools::DisplayText(gbk)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Expects at least one byte and, for event and reg, at least as many bytes as the record; main
// passes a whole request of kAuditRequestSize bytes. Copying into a local record instead of
// casting means the request's alignment does not matter.
std::string Describe(std::string_view request) {
  const uint8_t kind = static_cast<uint8_t>(request[0]);
  switch (KindOf(kind)) {
    case Kind::kEvent: {
      HW_LOG_RECORD r;
      std::memcpy(&r, request.data(), sizeof r);
      return DescribeEvent(r);
    }
    case Kind::kReg: {
      HW_REG_RECORD r;
      std::memcpy(&r, request.data(), sizeof r);
      return DescribeReg(r);
    }
    case Kind::kIdentity:
      return "identity";
    case Kind::kNotices: {
      uint8_t time[4];
      // A notices request is shown only by its send time, which sits in its last four bytes.
      std::memcpy(time, request.data() + kAuditRequestSize - 4, 4);
      return "notices send-time=" + Time(time);
    }
    default:
      // A first byte that matches no kind is shown as its decimal value.
      return "other kind=" + std::to_string(kind);
  }
}

}  // namespace ostrel::hwaudit_sim
