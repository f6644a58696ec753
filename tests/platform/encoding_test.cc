#include "platform/encoding.h"

#include <gtest/gtest.h>

namespace ostrel::platform {
namespace {

struct Text {
  const char* utf8;
  const char* gbk;
};

const Text kTexts[] = {
    {"系统提示：实名程序与中心联系失败！",
     "\xCF\xB5\xCD\xB3\xCC\xE1\xCA\xBE\xA3\xBA\xCA\xB5\xC3\xFB\xB3\xCC\xD0\xF2\xD3\xEB\xD6\xD0"
     "\xD0\xC4\xC1\xAA\xCF\xB5\xCA\xA7\xB0\xDC\xA3\xA1"},
    {"网吧", "\xCD\xF8\xB0\xC9"},
    {"ID=42 实名", "ID=42 \xCA\xB5\xC3\xFB"},
    {"乗", "\x81\x5C"},  // a trail byte that is a backslash
    {"", ""},
};

TEST(EncodingTest, ChineseTextsConvertBothWays) {
  EXPECT_EQ(std::string(kTexts[0].gbk).size(), 34u);
  for (const Text& text : kTexts) {
    EXPECT_EQ(Utf8ToGbk(text.utf8).value(), text.gbk) << text.utf8;
    EXPECT_EQ(GbkToUtf8(text.gbk).value(), text.utf8) << text.utf8;
    EXPECT_TRUE(IsValidGbk(text.gbk)) << text.utf8;
  }
}

TEST(EncodingTest, LongTextsConvertWhole) {
  std::string utf8, gbk;
  for (int i = 0; i < 500; ++i) {
    utf8 += kTexts[0].utf8;
    gbk += kTexts[0].gbk;
  }
  EXPECT_EQ(Utf8ToGbk(utf8).value(), gbk);
  EXPECT_EQ(GbkToUtf8(gbk).value(), utf8);
}

TEST(EncodingTest, InvalidGbkBecomesReplacementCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xCD\xF8\xB0", "\xE7\xBD\x91\xEF\xBF\xBD"},  // cut after a lead byte
      {"\x81\x20x", "\xEF\xBF\xBD x"},               // a lead byte without its trail
      {std::string("\0z", 2), std::string("\0z", 2)},
  };
  for (const auto& [gbk, utf8] : cases) {
    EXPECT_EQ(GbkToUtf8(gbk).value(), utf8);
    EXPECT_EQ(IsValidGbk(gbk), gbk == utf8);
  }
}

TEST(EncodingTest, WhatGbkCannotHoldBecomesQuestionMarksAndIsCounted) {
  const struct {
    const char* utf8;
    const char* gbk;
    size_t replaced;
  } cases[] = {
      {"x😀y", "x?y", 1},      // one mark per character, not per byte
      {"a\xC3", "a?", 1},     // cut off
      {"\xFF\xFE", "??", 2},  // not UTF-8 at all
      {"\xC0\xAF", "??", 2},  // an overlong '/'
      {"网\xE7\xBD", "\xCD\xF8?", 1},
      {"网吧?", "\xCD\xF8\xB0\xC9?", 0},  // a question mark of its own is no loss
  };
  for (const auto& c : cases) {
    size_t replaced = 99;
    EXPECT_EQ(Utf8ToGbk(c.utf8, &replaced).value(), c.gbk) << c.utf8;
    EXPECT_EQ(replaced, c.replaced) << c.utf8;
  }
  size_t replaced = 99;
  EXPECT_EQ(GbkToUtf8("a\xFF\xFF", &replaced).value(), "a\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(replaced, 2u);
}

}  // namespace
}  // namespace ostrel::platform
