/*
 * Tests the DES routines that work on hexadecimal text. DesHexBlock turns a 16-digit block and a
 * 16-digit key into 16 upper-case digits, encrypting for direction 1 and decrypting for -1. On bad
 * input it returns -1 and leaves the output alone. Known answers for single-bit plain texts and
 * single-bit keys, two fixed pairs and a chained recurrence test the cipher itself. DesHexEncode
 * and DesHexDecode turn bytes into hex text and back, encrypting only whole 8-byte groups.
 */
#include "crypto/des_hex.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

namespace ostrel {
namespace {

// 17 bytes hold 16 digits and the terminator. EXPECT is used because this helper returns a value.
std::string Block(const std::string& in, const std::string& key, int direction) {
  char out[17] = {};
  EXPECT_EQ(0, DesHexBlock(in.c_str(), key.c_str(), out, direction)) << in << " / " << key;
  return out;
}

// For example position 0 gives 8000000000000000 and position 63 gives 0000000000000001,
// zero-padded upper-case hex.
std::string Bit(int position) {  // 64-bit block with only bit `position` (0 = MSB) set
  char text[17];
  std::snprintf(text, sizeof text, "%016llX", 1ULL << (63 - position));
  return text;
}

// NIST SP 800-17 table B.1 (variable plaintext, key 0101010101010101):
// the cipher text of each single-bit plain text, MSB first.
constexpr const char* kVariablePlaintext[64] = {
    "95F8A5E5DD31D900", "DD7F121CA5015619", "2E8653104F3834EA", "4BD388FF6CD81D4F",
    "20B9E767B2FB1456", "55579380D77138EF", "6CC5DEFAAF04512F", "0D9F279BA5D87260",
    "D9031B0271BD5A0A", "424250B37C3DD951", "B8061B7ECD9A21E5", "F15D0F286B65BD28",
    "ADD0CC8D6E5DEBA1", "E6D5F82752AD63D1", "ECBFE3BD3F591A5E", "F356834379D165CD",
    "2B9F982F20037FA9", "889DE068A16F0BE6", "E19E275D846A1298", "329A8ED523D71AEC",
    "E7FCE22557D23C97", "12A9F5817FF2D65D", "A484C3AD38DC9C19", "FBE00A8A1EF8AD72",
    "750D079407521363", "64FEED9C724C2FAF", "F02B263B328E2B60", "9D64555A9A10B852",
    "D106FF0BED5255D7", "E1652C6B138C64A5", "E428581186EC8F46", "AEB5F5EDE22D1A36",
    "E943D7568AEC0C5C", "DF98C8276F54B04B", "B160E4680F6C696F", "FA0752B07D9C4AB8",
    "CA3A2B036DBC8502", "5E0905517BB59BCF", "814EEB3B91D90726", "4D49DB1532919C9F",
    "25EB5FC3F8CF0621", "AB6A20C0620D1C6F", "79E90DBC98F92CCA", "866ECEDD8072BB0E",
    "8B54536F2F3E64A8", "EA51D3975595B86B", "CAFFC6AC4542DE31", "8DD45A2DDF90796C",
    "1029D55E880EC2D0", "5D86CB23639DBEA9", "1D1CA853AE7C0C5F", "CE332329248F3228",
    "8405D1ABE24FB942", "E643D78090CA4207", "48221B9937748A23", "DD7C0BBD61FAFD54",
    "2FBC291A570DB5C4", "E07C30D7E4E26E12", "0953E2258E8E90A1", "5B711BC4CEEBF2EE",
    "CC083F1E6D9E85F6", "D2FD8867D50D2DFE", "06E7EA22CE92708F", "166B40B44ABA4BD6"};

TEST(DesHexTest, VariablePlaintextKnownAnswersBothWays) {
  const std::string key = "0101010101010101";
  for (int bit = 0; bit < 64; ++bit) {
    // Each row is also decrypted back, so one table tests both directions.
    EXPECT_EQ(kVariablePlaintext[bit], Block(Bit(bit), key, 1)) << "bit " << bit;
    EXPECT_EQ(Bit(bit), Block(kVariablePlaintext[bit], key, -1)) << "bit " << bit;
  }
}

// NIST SP 800-17 table B.2 (variable key, plain text 0): a sample of rows,
// with parity bits set as in the table.
TEST(DesHexTest, VariableKeyKnownAnswersBothWays) {
  struct Case {
    const char* key;
    const char* cipher;
  };
  const Case cases[] = {
      {"8001010101010101", "95A8D72813DAA94D"}, {"4001010101010101", "0EEC1487DD8C26D5"},
      {"0180010101010101", "2055123350C00858"}, {"0101800101010101", "A2DC9E92FD3CDE92"},
      {"0101018001010101", "5199C29A52C9F059"}, {"0101010180010101", "19D032E64AB0BD8B"},
      {"0101010101800101", "8638809E878787A0"}, {"0101010101018001", "D1399712F99BF02E"},
      {"0101010101010180", "9CC62DF43B6EED74"}, {"0101010101010102", "869EFD7F9F265A09"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.cipher, Block("0000000000000000", c.key, 1)) << c.key;
    EXPECT_EQ("0000000000000000", Block(c.cipher, c.key, -1)) << c.key;
  }
  // Two further fixed plain text, key and cipher text triples, each checked in the encrypting
  // direction.
  EXPECT_EQ("85E813540F0AB405", Block("0123456789ABCDEF", "133457799BBCDFF1", 1));
  EXPECT_EQ("82DCBAFBDEAB6602", Block("0000000000000000", "104102CBE7A5FBD4", 1));
}

// Rivest's recurrence: X(i+1) = E(Xi, Xi) for even i, D(Xi, Xi) for odd i,
// reaches 1B1A2DDB4C642438 only if no single fault hides in the tables.
TEST(DesHexTest, RivestRecurrence) {
  std::string x = "9474B8E8C73BCA7D";
  // x is block and key at once; even steps encrypt and odd steps decrypt, 16 steps in all.
  for (int i = 0; i < 16; ++i) x = Block(x, x, i % 2 == 0 ? 1 : -1);
  EXPECT_EQ("1B1A2DDB4C642438", x);
}

TEST(DesHexTest, LowerCaseInputGivesUpperCaseOutput) {
  // Hex digits are accepted in either case, and the output is upper case.
  EXPECT_EQ("85E813540F0AB405", Block("0123456789abcdef", "133457799bbcdff1", 1));
  EXPECT_EQ("0123456789ABCDEF", Block("85e813540f0ab405", "133457799BBCDFF1", -1));
}

TEST(DesHexTest, RefusesMalformedBlocks) {
  char out[17] = "untouched";
  const char* key = "133457799BBCDFF1";
  // A block must be exactly 16 hex digits, the direction 1 or -1 and the key 16 digits long.
  EXPECT_EQ(-1, DesHexBlock("0123456789ABCDE", key, out, 1));    // 15
  EXPECT_EQ(-1, DesHexBlock("0123456789ABCDEF0", key, out, 1));  // 17
  EXPECT_EQ(-1, DesHexBlock("0123456789ABCDEG", key, out, 1));
  EXPECT_EQ(-1, DesHexBlock("0123456789ABCDEF", key, out, 0));
  EXPECT_EQ(-1, DesHexBlock("0123456789ABCDEF", key, out, 2));
  EXPECT_EQ(-1, DesHexBlock("0123456789ABCDEF", "0123", out, 1));
  // After all six refusals out still holds its first text.
  EXPECT_STREQ("untouched", out);
}

TEST(DesHexTest, EncodeEncryptsWholeGroupsOnly) {
  const uint8_t bytes[9] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x5A};
  char out[64];
  // Seven bytes make no whole group, so they come out as plain hex. With nine bytes one group is
  // encrypted and the ninth byte, 5A, is added as plain hex.
  ASSERT_EQ(1, DesHexEncode(bytes, out, "133457799BBCDFF1", 7));
  EXPECT_STREQ("0123456789ABCD", out);
  ASSERT_EQ(1, DesHexEncode(bytes, out, "133457799BBCDFF1", 8));
  EXPECT_STREQ("85E813540F0AB405", out);
  ASSERT_EQ(1, DesHexEncode(bytes, out, "133457799BBCDFF1", 9));
  EXPECT_STREQ("85E813540F0AB4055A", out);
}

TEST(DesHexTest, DecodeReversesEncode) {
  uint8_t bytes[40];
  // n * 37 + 11 wraps modulo 256, giving varied byte values. 40 bytes make five groups, or 80
  // digits.
  for (int n = 0; n < 40; ++n) bytes[n] = static_cast<uint8_t>(n * 37 + 11);
  char text[81];
  ASSERT_EQ(1, DesHexEncode(bytes, text, kFieldKey, 40));
  uint8_t back[40] = {};
  ASSERT_EQ(1, DesHexDecode(text, back, kFieldKey, 80));
  EXPECT_EQ(0, memcmp(bytes, back, 40));

  std::string long_text(8193, '0');
  std::vector<uint8_t> sink(4097);
  // 8192 digits, or 4096 bytes, are accepted; one digit more is refused.
  EXPECT_EQ(0, DesHexDecode(long_text.c_str(), sink.data(), kFieldKey, 8193));
  EXPECT_EQ(1, DesHexDecode(long_text.c_str(), sink.data(), kFieldKey, 8192));
}

}  // namespace
}  // namespace ostrel
