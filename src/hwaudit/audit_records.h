// The 200-byte requests of the hardware-audit protocol. Numbers are
// big-endian; texts are zero-terminated inside their slot, so a slot holds
// one byte less than its size.
#ifndef OSTREL_HWAUDIT_AUDIT_RECORDS_H_
#define OSTREL_HWAUDIT_AUDIT_RECORDS_H_

#include <cstddef>
#include <cstdint>

#include "ostrel/id_log.h"

namespace ostrel {

inline constexpr size_t kAuditRequestSize = 200;

// Request kinds, the first byte of every request.
inline constexpr uint8_t kAuditKindRegistration = 38;  // '&'
inline constexpr uint8_t kAuditKindLogEvent = 36;      // '$'
inline constexpr uint8_t kAuditKindIdentity = 64;      // '@'
inline constexpr uint8_t kAuditKindNotices = 33;       // '!'

#pragma pack(push, 1)

// A registration handed over by the host.
struct HW_REG_RECORD {
  uint8_t kind;  // 38
  uint8_t zero_1[34];
  char user_name[31];  // at most 30 characters
  uint8_t cert_type[4];
  char cert_number[19];  // at most 18 characters
  uint8_t zero_89[11];
  uint8_t kind_again;  // 38
  uint8_t zero_101[5];
  uint8_t time[4];       // seconds since 1970
  char card_number[28];  // at most 27 characters
  char company[31];      // at most 30 characters
  uint8_t card_kind;     // low byte
  uint8_t zero_170;
  char text8[9];  // at most 8 characters
  uint8_t zero_180[16];
  uint8_t send_time[4];
};

// One ID-log record as the forwarder sends it.
struct HW_LOG_RECORD {
  uint8_t kind;        // 36
  char client_ip[19];  // dotted
  uint8_t event[4];    // 0 log-off, 1 log-on, 2 a card left its machine
  char machine_name[11];
  char user_name[31];  // at most 30 characters
  uint8_t cert_type[4];
  char cert_number[19];  // at most 18 characters
  uint8_t billing_code[4];
  uint8_t zero_93[7];
  uint8_t kind_again;  // 36
  uint8_t zero_101[5];
  uint8_t event_time[4];  // seconds since 1970
  char card_number[28];   // at most 27 characters
  char reg_text1[31];     // at most 30 characters
  uint8_t card_kind;      // low byte
  uint8_t unactivated_warning;
  uint8_t zero_171[25];
  uint8_t send_time[4];  // set again before every attempt
};

#pragma pack(pop)

static_assert(sizeof(HW_REG_RECORD) == kAuditRequestSize);
static_assert(offsetof(HW_REG_RECORD, user_name) == 35);
static_assert(offsetof(HW_REG_RECORD, cert_type) == 66);
static_assert(offsetof(HW_REG_RECORD, cert_number) == 70);
static_assert(offsetof(HW_REG_RECORD, kind_again) == 100);
static_assert(offsetof(HW_REG_RECORD, zero_101) == 101);
static_assert(offsetof(HW_REG_RECORD, time) == 106);
static_assert(offsetof(HW_REG_RECORD, card_number) == 110);
static_assert(offsetof(HW_REG_RECORD, company) == 138);
static_assert(offsetof(HW_REG_RECORD, card_kind) == 169);
static_assert(offsetof(HW_REG_RECORD, text8) == 171);
static_assert(offsetof(HW_REG_RECORD, send_time) == 196);

static_assert(sizeof(HW_LOG_RECORD) == kAuditRequestSize);
static_assert(offsetof(HW_LOG_RECORD, client_ip) == 1);
static_assert(offsetof(HW_LOG_RECORD, event) == 20);
static_assert(offsetof(HW_LOG_RECORD, machine_name) == 24);
static_assert(offsetof(HW_LOG_RECORD, user_name) == 35);
static_assert(offsetof(HW_LOG_RECORD, cert_type) == 66);
static_assert(offsetof(HW_LOG_RECORD, cert_number) == 70);
static_assert(offsetof(HW_LOG_RECORD, billing_code) == 89);
static_assert(offsetof(HW_LOG_RECORD, kind_again) == 100);
static_assert(offsetof(HW_LOG_RECORD, zero_101) == 101);
static_assert(offsetof(HW_LOG_RECORD, event_time) == 106);
static_assert(offsetof(HW_LOG_RECORD, card_number) == 110);
static_assert(offsetof(HW_LOG_RECORD, reg_text1) == 138);
static_assert(offsetof(HW_LOG_RECORD, card_kind) == 169);
static_assert(offsetof(HW_LOG_RECORD, unactivated_warning) == 170);
static_assert(offsetof(HW_LOG_RECORD, send_time) == 196);

// The registration's arguments as the host passes them (any text may be
// null: an empty slot).
struct RegInfo {
  const char* user_name = nullptr;
  int cert_type = 0;
  const char* cert_number = nullptr;
  const char* card_number = nullptr;
  const char* company = nullptr;
  int card_kind = 0;
  const char* text8 = nullptr;
};

// Both stamp `now` (seconds since 1970) where the record carries a time.
HW_REG_RECORD BuildRegRecord(const RegInfo& info, uint32_t now);
HW_LOG_RECORD BuildLogRecord(const ID_LOG_RECORD& record, uint32_t now);
// The two one-byte queries.
void BuildIdentityQuery(uint8_t (&out)[kAuditRequestSize]);
void BuildNoticeQuery(uint8_t (&out)[kAuditRequestSize], uint32_t now);

// Sets the send time, the last four bytes of every request.
void StampSendTime(void* request, uint32_t now);

}  // namespace ostrel

#endif  // OSTREL_HWAUDIT_AUDIT_RECORDS_H_
