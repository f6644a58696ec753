/*
 * Checks the slash-separated text that BuildUploadLine and BuildOlderUploadLine make from an
 * ID_LOG_RECORD, an optional BarcodeRow and a kind byte. SampleRecord gives every field a distinct
 * value. Build runs the builder into a buffer pre-filled with 'Z' and checks that the returned
 * length is where the terminator lies. The tests fix the field order with and without the barcode
 * row, the shorter older line, how numbers and the kind byte are printed, and that texts filling
 * their whole array stop at the array's end.
 */
#include "upload/upload_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace ostrel {
namespace {

// Clears the whole array, then copies at most N bytes, so a text of N or more bytes fills the
// field with no terminator, which the last test relies on.
template <size_t N>
void Put(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(N, std::strlen(text)));
}

ID_LOG_RECORD SampleRecord() {
  ID_LOG_RECORD r{};
  const unsigned char ip[4] = {192, 168, 1, 10};
  std::memcpy(&r.client_ip, ip, 4);
  Put(r.machine_name, "PC01");
  Put(r.user_name, "\xd5\xc5\xc8\xfd");  // 张三
  Put(r.cert_number, "110101199001011234");
  r.cert_type = 11;
  Put(r.card_number, "0000012345");
  r.card_kind = 3;
  Put(r.reg_text1, "Company");
  Put(r.reg_text2, "Company2");
  Put(r.reg_text3, "R3");
  Put(r.reg_text4, "R4");
  Put(r.reg_text5, "Company5");
  Put(r.reg_text6, "R6");
  // Above 2147483647, so the expected 4000000000 in the line shows the value is printed as
  // unsigned.
  r.upload_value = 4000000000u;
  r.event_kind = 2;
  Put(r.event_time, "2026-03-04 05:06:07");
  r.check_time = -5;
  r.billing_code = 65535;
  r.online_value = 77;
  return r;
}

std::string Build(const ID_LOG_RECORD& r, const BarcodeRow* row, uint8_t kind) {
  char out[kUploadLineSize];
  // With 'Z' everywhere, strlen only agrees with n when the builder wrote the terminator exactly
  // at n.
  std::memset(out, 'Z', sizeof out);
  const size_t n = BuildUploadLine(r, row, kind, out);
  EXPECT_EQ(n, std::strlen(out));
  return std::string(out, n);
}

// Kind 1 is sent as 2 (see the table in NumbersAndEmptyTexts), and reg_text4 travels last while
// reg_text5 and reg_text6 follow reg_text3; the address is 10*16777216 + 1*65536 + 168*256 + 192 =
// 167880896.
TEST(UploadLineTest, TwentyFieldsInTheirOrderWithoutTheBarcodeDatabase) {
  // The address bytes c0 a8 01 0a read as a little-endian int.
  EXPECT_EQ(Build(SampleRecord(), nullptr, 1),
            "167880896/PC01/\xd5\xc5\xc8\xfd/110101199001011234/11/0000012345/3/Company/"
            "Company2/R3/Company5/R6/2/2026-03-04 05:06:07/-5/65535/77/2/4000000000/R4/");
}

TEST(UploadLineTest, TwentyFourFieldsWithTheBarcodeRow) {
  BarcodeRow row{};
  std::memset(row.head, 'h', sizeof row.head);  // never part of the line
  Put(row.id_barcode, "BC-9");
  Put(row.id_name, "Name");
  Put(row.id_cardkind, "11");
  Put(row.id_idcard, "ID-7");
  EXPECT_EQ(Build(SampleRecord(), &row, 0),
            "167880896/PC01/\xd5\xc5\xc8\xfd/110101199001011234/11/0000012345/3/Company/"
            "Company2/R3/Company5/R6/2/2026-03-04 05:06:07/BC-9/Name/11/ID-7/-5/65535/77/0/"
            "4000000000/R4/");
  const BarcodeRow none{};
  const std::string empty = Build(SampleRecord(), &none, 0);
  // An all-zero row still adds its four fields, each empty, between the event time and check_time.
  EXPECT_NE(empty.find("/2026-03-04 05:06:07/////-5/"), std::string::npos) << empty;
}

TEST(UploadLineTest, TheOlderLineEndsAfterTheEventTimeOrTheBarcodeFields) {
  char out[kUploadLineSize];
  std::memset(out, 'Z', sizeof out);
  size_t n = BuildOlderUploadLine(SampleRecord(), nullptr, 1, out);
  EXPECT_EQ(std::string(out, n),
            "167880896/PC01/\xd5\xc5\xc8\xfd/110101199001011234/11/0000012345/3/Company/"
            "Company2/R3/Company5/R6/2/2026-03-04 05:06:07/");
  // The older builder also puts a terminator at the returned length.
  EXPECT_EQ(out[n], '\0');
  BarcodeRow row{};
  Put(row.id_barcode, "BC-9");
  Put(row.id_idcard, "ID-7");
  // With a row the older line gains the four barcode fields; the unset id_name and id_cardkind
  // show as two empty fields.
  n = BuildOlderUploadLine(SampleRecord(), &row, 1, out);
  EXPECT_EQ(std::string(out, n),
            "167880896/PC01/\xd5\xc5\xc8\xfd/110101199001011234/11/0000012345/3/Company/"
            "Company2/R3/Company5/R6/2/2026-03-04 05:06:07/BC-9///ID-7/");
}

TEST(UploadLineTest, NumbersAndEmptyTexts) {
  ID_LOG_RECORD r{};
  const unsigned char ip[4] = {10, 0, 0, 200};  // high bit set: a negative int
  std::memcpy(&r.client_ip, ip, 4);
  r.cert_type = -2147483647 - 1;
  // Bytes 10,0,0,200 give 200*16777216 + 10 = 3355443210, which as a signed int is 3355443210 -
  // 4294967296 = -939524086; empty texts leave empty fields and INT_MIN is printed in full.
  EXPECT_EQ(Build(r, nullptr, 0), "-939524086////-2147483648//0//////0//0/0/0/0/0//");
  struct Case {
    uint8_t stored;
    const char* sent;
  } cases[] = {{0, "0"}, {1, "2"}, {2, "1"}, {3, "0"}, {255, "0"}};
  for (const Case& c : cases) {
    const std::string line = Build(r, nullptr, c.stored);
    // The kind sits after check_time, billing_code and online_value (all 0 here) and before
    // upload_value and the empty reg_text4.
    EXPECT_NE(line.find(std::string("/0/0/0/") + c.sent + "/0//"), std::string::npos)
        << int(c.stored) << ": " << line;
  }
}

TEST(UploadLineTest, TextsThatFillTheirFieldsAreCutAtTheFieldsEnd) {
  ID_LOG_RECORD r;
  std::memset(&r, 'A', sizeof r);  // no terminator anywhere
  BarcodeRow row;
  std::memset(&row, 'B', sizeof row);
  const std::string line = Build(r, &row, 1);
  ASSERT_LT(line.size(), kUploadLineSize);
  // Every text field holds exactly its field's bytes.
  std::vector<size_t> lengths;
  size_t start = 0;
  for (size_t slash; (slash = line.find('/', start)) != std::string::npos; start = slash + 1) {
    lengths.push_back(slash - start);
  }
  ASSERT_EQ(lengths.size(), 24u);
  EXPECT_EQ(start, line.size());
  // Pairs of zero-based field index and the length that field must have; fields 14 to 17 are the
  // barcode row's, and numeric fields are left out because their values come from the 'A' bytes.
  const size_t texts[][2] = {{1, 30},  {2, 30},  {3, 30},  {5, 30},   {7, 50},
                             {8, 50},  {9, 13},  {10, 50}, {11, 25},  {13, 20},
                             {14, 31}, {15, 35}, {16, 3},  {17, 165}, {23, 17}};
  for (const auto& t : texts) EXPECT_EQ(lengths[t[0]], t[1]) << "field " << t[0] + 1;
}

}  // namespace
}  // namespace ostrel
