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
    EXPECT_EQ(Utf8ToGbk(text.utf8), text.gbk) << text.utf8;
    EXPECT_EQ(GbkToUtf8(text.gbk), text.utf8) << text.utf8;
    EXPECT_TRUE(IsValidGbk(text.gbk)) << text.utf8;
  }
}

TEST(EncodingTest, LongTextsConvertWhole) {
  std::string utf8, gbk;
  for (int i = 0; i < 500; ++i) {
    utf8 += kTexts[0].utf8;
    gbk += kTexts[0].gbk;
  }
  EXPECT_EQ(Utf8ToGbk(utf8), gbk);
  EXPECT_EQ(GbkToUtf8(gbk), utf8);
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
    EXPECT_EQ(GbkToUtf8(gbk), utf8);
    EXPECT_EQ(IsValidGbk(gbk), gbk == utf8);
  }
}

TEST(EncodingTest, WhatGbkCannotHoldBecomesQuestionMarks) {
  const std::pair<const char*, const char*> cases[] = {
      {"x😀y", "x?y"},      // one mark per character, not per byte
      {"a\xC3", "a?"},     // cut off
      {"\xFF\xFE", "??"},  // not UTF-8 at all
      {"\xC0\xAF", "??"},  // an overlong '/'
      {"网\xE7\xBD", "\xCD\xF8?"},
  };
  for (const auto& [utf8, gbk] : cases) EXPECT_EQ(Utf8ToGbk(utf8), gbk) << utf8;
}

}  // namespace
}  // namespace ostrel::platform
