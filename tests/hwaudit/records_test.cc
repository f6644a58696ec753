// The bytes of the 200-byte requests: big-endian numbers, texts bounded by
// their slots and terminated, whatever the source held.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/byte_order.h"
#include "base/time_text.h"
#include "hwaudit/audit_records.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

// Copies the object's raw bytes, sizeof r of them and embedded zeros included, so a record's wire
// layout can be checked offset by offset.
template <typename T>
std::string BytesOf(const T& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// Takes the `size` bytes of one slot starting at `at` and returns its text up to the first NUL. A
// slot with no NUL is reported as a test failure, and the whole slot is then returned.
std::string SlotText(const std::string& bytes, size_t at, size_t size) {
  const std::string slot = bytes.substr(at, size);
  EXPECT_NE(std::string::npos, slot.find('\0')) << "slot at " << at << " unterminated";
  return slot.substr(0, slot.find('\0'));
}

// Every text here is longer than its slot, so each expected value is the source text cut to one
// byte less than the slot. The 40-character name becomes 30 bytes in a 31-byte slot, and the
// 22-digit certificate number keeps its first 18 in 19 bytes.
TEST(AuditRecords, RegistrationCarriesItsArgumentsCutToTheirSlots) {
  const std::string forty(40, 'n');
  RegInfo info;
  info.user_name = forty.c_str();
  info.cert_type = 0x01020304;
  info.cert_number = "1234567890123456789012";
  info.card_number = "0123456789012345678901234567890";
  info.company = "cccccccccccccccccccccccccccccccccccc";
  info.card_kind = 0x1203;
  info.text8 = "ABCDEFGHIJ";
  // The second argument lands big-endian at both 106 and 196. The kind byte 38 appears at offsets
  // 0 and 100.
  const std::string b = BytesOf(BuildRegRecord(info, 0x61626364));
  ASSERT_EQ(200u, b.size());
  EXPECT_EQ(38, b[0]);
  EXPECT_EQ(38, b[100]);
  EXPECT_EQ(std::string(30, 'n'), SlotText(b, 35, 31));
  EXPECT_EQ(0x01020304u, LoadBigEndian32(b.data() + 66));
  EXPECT_EQ("123456789012345678", SlotText(b, 70, 19));
  EXPECT_EQ(0x61626364u, LoadBigEndian32(b.data() + 106));
  EXPECT_EQ("012345678901234567890123456", SlotText(b, 110, 28));
  EXPECT_EQ(std::string(30, 'c'), SlotText(b, 138, 31));
  // Only the low byte of card_kind 0x1203 is stored.
  EXPECT_EQ(0x03, b[169]);
  EXPECT_EQ("ABCDEFGH", SlotText(b, 171, 9));
  EXPECT_EQ(0x61626364u, LoadBigEndian32(b.data() + 196));
  // Everything the layout leaves out stays zero.
  for (size_t at : {1u, 34u, 89u, 99u, 101u, 105u, 170u, 180u, 195u}) EXPECT_EQ(0, b[at]) << at;
}

TEST(AuditRecords, NullTextsGiveEmptySlots) {
  // With every text pointer null, the kind bytes at 0 and 100 and the value 1 at 106 and at 196
  // are the only bytes that can be non-zero. The remaining 190 bytes, gathered from three ranges,
  // must all be zero.
  const std::string b = BytesOf(BuildRegRecord(RegInfo{}, 1));
  EXPECT_EQ(std::string(200 - 1 - 1 - 8, '\0'),
            b.substr(1, 99) + b.substr(101, 5) + b.substr(110, 86));
}

// The log record is built from an ID_LOG_RECORD whose texts have no terminator. Each slot must
// still end in a NUL, so every text is cut to its slot size minus one.
TEST(AuditRecords, LogEventFromAnIdLogRecordWithFullFields) {
  testing::TempSite site;
  ID_LOG_RECORD record;
  // Every text filled to its last byte, as a damaged or foreign record may.
  std::memset(&record, 'z', sizeof record);
  record.client_ip = 0x0401A8C0;  // 192.168.1.4 in memory order
  record.event_kind = 2;
  record.cert_type = 7;
  record.card_kind = 0x0103;
  record.billing_code = 0x0506;
  record.unactivated_warning = 1;
  // Twenty bytes copies the 19-character time together with its NUL.
  std::memcpy(record.event_time, "2024-03-05 06:07:08", 20);
  const std::string b = BytesOf(BuildLogRecord(record, 99));
  EXPECT_EQ(36, b[0]);
  EXPECT_EQ(36, b[100]);
  EXPECT_EQ("192.168.1.4", SlotText(b, 1, 19));
  EXPECT_EQ(2u, LoadBigEndian32(b.data() + 20));
  EXPECT_EQ(std::string(10, 'z'), SlotText(b, 24, 11));
  EXPECT_EQ(std::string(30, 'z'), SlotText(b, 35, 31));
  EXPECT_EQ(7u, LoadBigEndian32(b.data() + 66));
  EXPECT_EQ(std::string(18, 'z'), SlotText(b, 70, 19));
  EXPECT_EQ(0x0506u, LoadBigEndian32(b.data() + 89));
  // The event time travels as the seconds that ParseTimeText gives for the text, stored big-endian
  // at 106.
  EXPECT_EQ(static_cast<uint32_t>(ParseTimeText("2024-03-05 06:07:08", 19)),
            LoadBigEndian32(b.data() + 106));
  EXPECT_EQ(std::string(27, 'z'), SlotText(b, 110, 28));
  EXPECT_EQ(std::string(30, 'z'), SlotText(b, 138, 31));
  // The low byte of card_kind 0x0103.
  EXPECT_EQ(3, b[169]);
  EXPECT_EQ(1, b[170]);
  EXPECT_EQ(99u, LoadBigEndian32(b.data() + 196));
}

// Times before 1971, unparsable text, an empty string, a time missing its seconds and month 13 all
// map to the same value: the seconds of 1971-01-01 00:00:00.
TEST(AuditRecords, EventTimesBefore1971OrUnreadableBecomeItsFirstMoment) {
  testing::TempSite site;
  const uint32_t first = static_cast<uint32_t>(ParseTimeText("1971-01-01 00:00:00", 19));
  for (const char* time :
       {"1970-06-01 12:00:00", "garbage", "", "2024-03-05 06:07", "2024-13-05 06:07:08"}) {
    // The record is zero-initialised, so copying strlen bytes leaves the time text terminated.
    ID_LOG_RECORD record{};
    std::memcpy(record.event_time, time, std::strlen(time));
    HW_LOG_RECORD r = BuildLogRecord(record, 0);
    EXPECT_EQ(first, LoadBigEndian32(r.event_time)) << time;
  }
}

// An identity query is the kind byte 64 followed by 199 zeros. A notice query is the kind byte 33
// with its time big-endian in the last four bytes.
TEST(AuditRecords, QueriesAreOneKindByteAndTheirTime) {
  uint8_t q[kAuditRequestSize];
  BuildIdentityQuery(q);
  EXPECT_EQ(64, q[0]);
  EXPECT_EQ(std::string(199, '\0'), std::string(reinterpret_cast<char*>(q) + 1, 199));
  BuildNoticeQuery(q, 0x11223344);
  EXPECT_EQ(33, q[0]);
  EXPECT_EQ(std::string(195, '\0'), std::string(reinterpret_cast<char*>(q) + 1, 195));
  EXPECT_EQ(0x11223344u, LoadBigEndian32(q + 196));
}

}  // namespace
}  // namespace ostrel
