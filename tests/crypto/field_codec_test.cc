#include "crypto/field_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ostrel {
namespace {

TEST(FieldCodecTest, SwitchOffHandsBackTheSamePointer) {
  FieldCodec codec(false);
  const char* text = "abc";
  EXPECT_EQ(codec.Encode(text), text);
  EXPECT_EQ(codec.Decode(text), text);
}

TEST(FieldCodecTest, EachByteBecomesItsUpperCaseHexDigits) {
  FieldCodec codec(true);
  struct Case {
    const char* plain;
    const char* encoded;
  };
  // Longer texts too: a whole 8-byte text would be one DES group if the codec
  // encoded the text at once instead of byte by byte.
  const Case cases[] = {
      {"abc", "616263"},
      {"1", "31"},
      {"", ""},
      {"0000000123", "30303030303030313233"},
      {"\xD5\xC5\xC8\xFD", "D5C5C8FD"},  // 张三 in GBK
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(codec.Encode(c.plain), c.encoded) << c.plain;
    EXPECT_STREQ(codec.Decode(c.encoded), c.plain) << c.encoded;
  }
  EXPECT_STREQ(codec.Decode("d5c5"), "\xD5\xC5") << "lower-case digits decode alike";
  EXPECT_STREQ(codec.Decode("61626"), "ab") << "a trailing odd digit is dropped";
}

TEST(FieldCodecTest, ResultsLastUntilTheRingComesRound) {
  FieldCodec codec(true);
  std::vector<const char*> results;
  for (size_t i = 0; i < FieldCodec::kRingSize; ++i) {
    results.push_back(codec.Encode(std::to_string(i % 10).c_str()));
  }
  // Under the address sanitizer a slot freed too early would be caught here.
  for (size_t i = 0; i < results.size(); ++i) {
    ASSERT_EQ(results[i], "3" + std::to_string(i % 10)) << i;
  }
  // The next result takes the oldest one's slot, even when given it as input.
  EXPECT_STREQ(codec.Decode(results[0]), "0");
}

}  // namespace
}  // namespace ostrel
