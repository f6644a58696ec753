/*
 * Checks the hex helpers: encoding writes upper-case digits, decoding takes either case and
 * accepts non-digits without complaint, and HexDigitValue gives -1 outside 0-9, a-f and A-F.
 */
#include "crypto/hex.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel {
namespace {

TEST(HexTest, EncodesUpperAndDecodesEitherCase) {
  const uint8_t bytes[] = {0x00, 0x1F, 0xA0, 0xFF};
  // Nine bytes, zero-filled, so the eight digits are followed by a terminator that EXPECT_STREQ
  // can stop at.
  char text[9] = {};
  HexEncodeUpper(bytes, 4, text);
  EXPECT_STREQ("001FA0FF", text);

  uint8_t back[4] = {};
  HexDecode("001fA0fF", 8, back);
  EXPECT_EQ(0, memcmp(bytes, back, 4));
}

TEST(HexTest, DecodeIsLenientLikeTheStoredData) {
  // 'G' (0x47) takes the low bits of 0x47 + 9 = 0x50; '/' (0x2F) its own.
  uint8_t out[1] = {};
  HexDecode("G/", 2, out);
  EXPECT_EQ(0x0F, out[0]);
}

TEST(HexTest, DigitValues) {
  EXPECT_EQ(0, HexDigitValue('0'));
  EXPECT_EQ(9, HexDigitValue('9'));
  EXPECT_EQ(10, HexDigitValue('a'));
  EXPECT_EQ(15, HexDigitValue('F'));
  // The length 8 keeps the embedded '\0' and the space after it, which the plain C-string
  // constructor would cut off at the null.
  for (char c : std::string("gG/:@`\0 ", 8)) EXPECT_EQ(-1, HexDigitValue(c)) << int(c);
}

}  // namespace
}  // namespace ostrel
