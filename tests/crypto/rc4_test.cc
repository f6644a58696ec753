/*
 * Checks the RC4 routines. Rc4Crypt is checked against published key streams and a known text, and
 * Rc4FileKey against Rc4Crypt run with kFileKey. Both return 1 on success and 0 on refusal, and a
 * refused call leaves the output untouched. Because RC4 XORs its input with a key stream, a second
 * pass with the same key gives the input back, which the round-trip checks rely on.
 */
#include "crypto/rc4.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/hex.h"

namespace ostrel {
namespace {

std::string Hex(const std::vector<uint8_t>& bytes, size_t at, size_t n) {
  // Two digits per byte: 16 bytes of stream give 32 characters to compare with the expected text.
  std::string text(2 * n, '\0');
  HexEncodeUpper(bytes.data() + at, n, text.data());
  return text;
}

// Key stream of `key` (RC4 of zero bytes), `n` bytes long.
std::vector<uint8_t> KeyStream(const std::vector<uint8_t>& key, size_t n) {
  // Encrypting zero bytes yields the key stream itself, since each output byte is the input byte
  // XOR the stream byte.
  std::vector<uint8_t> zeros(n), out(n);
  EXPECT_EQ(1, Rc4Crypt(key.data(), static_cast<int>(key.size()), zeros.data(), static_cast<int>(n),
                        out.data(), static_cast<int>(n)));
  return out;
}

// RFC 6229, section 2: key streams at several offsets, no bytes dropped.
TEST(Rc4Test, MatchesRfc6229KeyStreams) {
  struct Case {
    std::vector<uint8_t> key;
    size_t offset;
    const char* expected;
  };
  const std::vector<uint8_t> key40 = {0x01, 0x02, 0x03, 0x04, 0x05};
  const std::vector<uint8_t> key128 = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                       0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10};
  const Case cases[] = {
      {key40, 0x0000, "B2396305F03DC027CCC3524A0A1118A8"},
      {key40, 0x0010, "6982944F18FC82D589C403A47A0D0919"},
      {key40, 0x00F0, "28CB1132C96CE286421DCAADB8B69EAE"},
      {key40, 0x0100, "1CFCF62B03EDDB641D77DFCF7F8D8C93"},
      {key40, 0x0300, "EB62638D4F0BA1FE9FCA20E05BF8FF2B"},
      {key40, 0x0FF0, "068326A2118416D21F9D04B2CD1CA050"},
      {key40, 0x1000, "FF25B58995996707E51FBDF08B34D875"},
      {key128, 0x0000, "9AC7CC9A609D1EF7B2932899CDE41B97"},
  };
  for (const Case& c : cases) {
    // The stream is generated from its start through offset + 16 and only the last 16 bytes
    // compared; for offset 0x1000 that is 4112 bytes.
    const std::vector<uint8_t> stream = KeyStream(c.key, c.offset + 16);
    EXPECT_EQ(c.expected, Hex(stream, c.offset, 16))
        << "key length " << c.key.size() << ", offset " << c.offset;
  }
}

TEST(Rc4Test, EncryptsTextAndTwiceGivesItBack) {
  const std::string key = "Secret";
  const std::string plain = "Attack at dawn";
  std::vector<uint8_t> out(plain.size());
  ASSERT_EQ(1, Rc4Crypt(reinterpret_cast<const uint8_t*>(key.data()), 6,
                        reinterpret_cast<const uint8_t*>(plain.data()), 14, out.data(), 14));
  EXPECT_EQ("45A01F645FC35B383552544B9BF5", Hex(out, 0, 14));

  std::vector<uint8_t> back(14);
  ASSERT_EQ(1, Rc4FileKey(out.data(), 14, back.data(), 14));
  // After two file-key passes back holds out again, the "Secret" ciphertext, so it must still
  // differ from the plain text.
  ASSERT_EQ(1, Rc4FileKey(back.data(), 14, back.data(), 14));  // in place
  EXPECT_NE(0, std::memcmp(back.data(), plain.data(), 14)) << "a different key must not decrypt";
  // The same XOR with the original key restores the plain text.
  ASSERT_EQ(1, Rc4Crypt(reinterpret_cast<const uint8_t*>(key.data()), 6, out.data(), 14,
                        back.data(), 14));
  EXPECT_EQ(0, std::memcmp(back.data(), plain.data(), 14));
}

// The file key's cipher starts every call from the same state, short or
// long inputs alike.
TEST(Rc4Test, FileKeyMatchesTheGeneralCipher) {
  // Lengths below, at and just past 4096 plus longer ones; at each, Rc4FileKey must equal Rc4Crypt
  // with kFileKey.
  for (int length : {1, 373, 2544, 4096, 4097, 9000}) {
    std::vector<uint8_t> in(length), general(length), file_key(length);
    for (int n = 0; n < length; ++n) in[n] = static_cast<uint8_t>(n * 13 + 5);
    ASSERT_EQ(1, Rc4Crypt(kFileKey, kFileKeyLength, in.data(), length, general.data(), length));
    ASSERT_EQ(1, Rc4FileKey(in.data(), length, file_key.data(), length));
    EXPECT_EQ(general, file_key) << "length " << length;
    // An in-place second pass must restore the input at every length.
    ASSERT_EQ(1, Rc4FileKey(file_key.data(), length, file_key.data(), length));
    EXPECT_EQ(in, file_key) << "length " << length;
  }
  uint8_t out[4] = {9, 9, 9, 9};
  const uint8_t in[4] = {1, 2, 3, 4};
  // Refused: output room 3 for 4 input bytes, zero input length, null input; out[0] still 9 shows
  // nothing was written.
  EXPECT_EQ(0, Rc4FileKey(in, 4, out, 3));
  EXPECT_EQ(0, Rc4FileKey(in, 0, out, 4));
  EXPECT_EQ(0, Rc4FileKey(nullptr, 4, out, 4));
  EXPECT_EQ(9, out[0]);
}

TEST(Rc4Test, FileKeyHoldsItsControlByte) {
  // Compares all kFileKeyLength bytes of the key with a literal that includes the control byte
  // \x07.
  EXPECT_EQ(0, std::memcmp(kFileKey, "d~;:_<^!#wGRTY!Vk=-8(MP\x07q", kFileKeyLength));
}

TEST(Rc4Test, RefusesBadArgumentsAndLeavesOutputAlone) {
  std::vector<uint8_t> key(256, 7);
  const uint8_t in[4] = {1, 2, 3, 4};
  struct Case {
    const uint8_t* key;
    int key_length;
    const uint8_t* in;
    int in_length;
    int out_size;
    bool with_output;
  };
  // One fault per row: key length 256, 0 or -1, null key, null input, input length 0 or -3, output
  // room 3 for 4 bytes, or no output buffer.
  const Case cases[] = {
      {key.data(), 256, in, 4, 4, true},    {key.data(), 0, in, 4, 4, true},
      {key.data(), -1, in, 4, 4, true},     {nullptr, 5, in, 4, 4, true},
      {key.data(), 5, nullptr, 4, 4, true}, {key.data(), 5, in, 0, 4, true},
      {key.data(), 5, in, -3, 4, true},     {key.data(), 5, in, 4, 3, true},
      {key.data(), 5, in, 4, 4, false},
  };
  for (const Case& c : cases) {
    uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(0, Rc4Crypt(c.key, c.key_length, c.in, c.in_length, c.with_output ? out : nullptr,
                          c.out_size))
        << "key length " << c.key_length << ", input length " << c.in_length;
    // The 0xAA fill must survive every refused call.
    for (uint8_t b : out) EXPECT_EQ(0xAA, b);
  }
  uint8_t out[4];
  // The key length limit lies between 255, accepted here, and 256, refused above.
  EXPECT_EQ(1, Rc4Crypt(key.data(), 255, in, 4, out, 4));
}

}  // namespace
}  // namespace ostrel
