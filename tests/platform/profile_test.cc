/*
 * Tests the INI-style profile functions: GetProfileString and GetProfileInt look up a key in a
 * section of a text file, and WriteProfileString changes one line in place or adds a line or
 * section. Each test writes its input with WriteFileAtomic inside a fresh TempSite. It then checks
 * the lookups, the exact bytes written back, and the writes that must be refused. The last test
 * runs several child processes writing to one file at once and checks that no value is lost.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/env.h"
#include "testing/child_process.h"
#include "testing/temp_site.h"

namespace ostrel::platform {
namespace {

using namespace std::string_literals;

// A comment line, a key before any section, padded and quoted values, a repeated key, a
// commented-out key, a line without '=', a value holding '=', and a second section whose name
// differs only in case; the cases below say what each must give.
const std::vector<std::string> kSample = {
    "; written by hand",
    "top=before any section",
    "[Server]",
    "  Host = 10.0.0.1  ",
    "Port=7000",
    "Quoted=\"  spaced  \"",
    "Single='x'",
    "Half=\"open",
    "Empty=",
    "Host=second",
    ";Port=1",
    "",
    "[ Client ]",
    "Name=\xCD\xF8\xB0\xC9",  // 网吧
    "NoEquals",
    "Path=a=b",
    "[server]",
    "Extra=1",
};

// Appends eol after every line, the last one too, so the same sample can be written with CRLF or
// with LF endings.
std::string Joined(const std::vector<std::string>& lines, const char* eol) {
  std::string text;
  for (const std::string& line : lines) text += line + eol;
  return text;
}

// An unreadable file fails the current test rather than returning an error, and the caller then
// compares against an empty string.
std::string Contents(const std::string& path) {
  std::string contents;
  EXPECT_TRUE(ReadFile(path, &contents)) << path;
  return contents;
}

TEST(ProfileTest, LooksUpLikeTheWindowsProfileFunctions) {
  struct Case {
    const char* section;
    const char* key;
    const char* expected;  // the default is "dflt"
  };
  const Case cases[] = {
      {"Server", "Host", "10.0.0.1"},      // blanks trimmed, first of two
      {"SERVER", "port", "7000"},          // case-insensitive
      {"server", "Quoted", "  spaced  "},  // quotes around the whole value go
      {"server", "Single", "x"},
      {"server", "Half", "\"open"},
      {"server", "Empty", ""},  // present but empty is not missing
      {"server", "Missing", "dflt"},
      {"client", "NAME", "\xCD\xF8\xB0\xC9"},
      {"Client", "NoEquals", "dflt"},
      {"Client", "Path", "a=b"},
      {"Server", "Extra", "dflt"},  // only the first section of a name counts
      {"", "top", "dflt"},
      {"Nowhere", "Host", "dflt"},
  };
  // Each line ending gets its own TempSite, so the LF pass never sees the file of the CRLF pass.
  for (const char* eol : {"\r\n", "\n"}) {
    testing::TempSite site;
    const std::string file = site.root() + "/sample.ini";
    ASSERT_TRUE(WriteFileAtomic(file, Joined(kSample, eol)).ok());
    for (const Case& c : cases) {
      EXPECT_EQ(GetProfileString(file, c.section, c.key, "dflt"), c.expected)
          << "[" << c.section << "] " << c.key << (eol[0] == '\r' ? " CRLF" : " LF");
    }
  }
}

TEST(ProfileTest, MissingFileGivesDefaults) {
  testing::TempSite site;
  const std::string file = site.root() + "/none.ini";
  EXPECT_EQ(GetProfileString(file, "a", "b", "dflt"), "dflt");
  EXPECT_EQ(GetProfileInt(file, "a", "b", -3), -3);
  // Reading a missing file must not create it.
  EXPECT_FALSE(PathExists(file));
}

TEST(ProfileTest, IntegersAreTheLeadingDecimalNumber) {
  struct Case {
    const char* value;  // nullptr: key absent
    int expected;       // the default is 99
  };
  // Only leading decimal digits count: "12abc" gives 12 and "0x10" gives 0. An empty value gives
  // the default 99, but "abc" gives 0. "4294967297" is 2^32 + 1 and gives 1, so the value wraps
  // modulo 2^32.
  const Case cases[] = {
      {"70000", 70000},  {"12abc", 12}, {"-5", -5},    {"+7", 7},      {" 42", 42},
      {"abc", 0},        {"0x10", 0},   {"", 99},      {"\"15\"", 15}, {"2147483647", 2147483647},
      {"4294967297", 1}, {"-", 0},      {nullptr, 99},
  };
  testing::TempSite site;
  const std::string file = site.root() + "/int.ini";
  std::string text = "[n]\r\n";
  // Keys are named k plus the case index; an absent case writes no line but keeps its index, so
  // the lookups below still line up.
  for (size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].value) text += "k" + std::to_string(i) + "=" + cases[i].value + "\r\n";
  }
  ASSERT_TRUE(WriteFileAtomic(file, text).ok());
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Looks up "N" and "K…" in upper case, so every case also checks that names match
    // case-insensitively.
    EXPECT_EQ(GetProfileInt(file, "N", "K" + std::to_string(i), 99), cases[i].expected)
        << (cases[i].value ? cases[i].value : "(absent)");
  }
}

TEST(ProfileTest, GarbageFileGivesDefaultsAndTakesWrites) {
  testing::TempSite site;
  const std::string file = site.root() + "/garbage.ini";
  // The s suffix makes a std::string that keeps the embedded NUL; a plain literal would end there.
  // The text holds stray and unclosed brackets, a lone CR, an empty section name and empty key
  // names.
  std::string garbage = "\xFF\xFE[\0\x01]]]\r\r\n[unclosed\n===\n[]\n=\n\x80\x81\x82=\xFF\n"s;
  // Appends 2000 more bytes that step through byte values by 131, covering bytes above 0x7F.
  for (int i = 0; i < 2000; ++i) garbage += static_cast<char>((i * 131) % 256);
  ASSERT_TRUE(WriteFileAtomic(file, garbage).ok());
  EXPECT_EQ(GetProfileString(file, "unclosed", "", "dflt"), "dflt");
  EXPECT_EQ(GetProfileInt(file, "x", "y", 4), 4);

  ASSERT_TRUE(WriteProfileString(file, "Good", "Key", "value"));
  EXPECT_EQ(GetProfileString(file, "good", "key", "dflt"), "value");
  // The garbage stays as an untouched prefix, so the write added its section after it rather than
  // rewriting the file.
  EXPECT_TRUE(Contents(file).starts_with(garbage));
}

TEST(ProfileTest, WritingChangesOneLineAndKeepsTheRest) {
  // The last line has no ending, so every expected result below shows the writer completing
  // "Name=x" with CRLF.
  const std::string original =
      "; keep me\r\n"
      "[Server]\r\n"
      "  Host = old   ; odd spacing stays\r\n"
      "Port=7000\r\n"
      "\r\n"
      "[Client]\r\n"
      "Name=x";  // no line ending at the end
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    std::string expected;
  };
  // A replaced key is written as name=value in the caller's spelling, losing the old spacing and
  // trailing comment. A new key goes after the last key of its section, before the blank line. A
  // new section goes at the end of the file.
  const Case cases[] = {
      {"server", "HOST", "new",
       "; keep me\r\n[Server]\r\nHOST=new\r\nPort=7000\r\n\r\n[Client]\r\nName=x\r\n"},
      {"Server", "Timeout", "30",
       "; keep me\r\n[Server]\r\n  Host = old   ; odd spacing stays\r\nPort=7000\r\nTimeout=30\r\n"
       "\r\n[Client]\r\nName=x\r\n"},
      {"Client", "Id", "7",
       "; keep me\r\n[Server]\r\n  Host = old   ; odd spacing stays\r\nPort=7000\r\n\r\n"
       "[Client]\r\nName=x\r\nId=7\r\n"},
      {"New", "Key", "v",
       "; keep me\r\n[Server]\r\n  Host = old   ; odd spacing stays\r\nPort=7000\r\n\r\n"
       "[Client]\r\nName=x\r\n[New]\r\nKey=v\r\n"},
  };
  for (const Case& c : cases) {
    testing::TempSite site;
    const std::string file = site.root() + "/w.ini";
    ASSERT_TRUE(WriteFileAtomic(file, original).ok());
    ASSERT_TRUE(WriteProfileString(file, c.section, c.key, c.value));
    EXPECT_EQ(Contents(file), c.expected) << "[" << c.section << "] " << c.key;
    EXPECT_EQ(GetProfileString(file, c.section, c.key, "dflt"), c.value);
  }
}

TEST(ProfileTest, NewLinesFollowTheFilesLineEnding) {
  testing::TempSite site;
  const std::string lf = site.root() + "/lf.ini";
  ASSERT_TRUE(WriteFileAtomic(lf, "[a]\nx=1\n").ok());
  ASSERT_TRUE(WriteProfileString(lf, "a", "y", "2"));
  ASSERT_TRUE(WriteProfileString(lf, "b", "z", "3"));
  // A file that uses LF gets LF on its new lines, including the new section header.
  EXPECT_EQ(Contents(lf), "[a]\nx=1\ny=2\n[b]\nz=3\n");

  const std::string fresh = site.root() + "/fresh.ini";
  ASSERT_TRUE(WriteProfileString(fresh, "Main", "Key", "\xCA\xB5\xC3\xFB"));  // 实名
  // A file that did not exist is written with CRLF.
  EXPECT_EQ(Contents(fresh), "[Main]\r\nKey=\xCA\xB5\xC3\xFB\r\n");
}

TEST(ProfileTest, RefusesWritesThatCouldNotBeReadBack) {
  testing::TempSite site;
  const std::string file = site.root() + "/r.ini";
  // Each case has a line break, a CR or a NUL in the value, ']' or a line break in the section,
  // '=' in the key, or an empty key, any of which would split or merge lines on reading back.
  const std::tuple<const char*, std::string, std::string> cases[] = {
      {"s", "k", "two\nlines"}, {"s", "k", "cr\r"}, {"s\n", "k", "v"},    {"s]", "k", "v"},
      {"s", "k=1", "v"},        {"s", "", "v"},     {"s", "k", "nul\0"s},
  };
  for (const auto& [section, key, value] : cases) {
    EXPECT_FALSE(WriteProfileString(file, section, key, value)) << section << " " << key;
  }
  // None of the refused writes created the file.
  EXPECT_FALSE(PathExists(file));
  // A missing parent directory makes the write fail; it is not created.
  EXPECT_FALSE(WriteProfileString(site.root() + "/missing/dir.ini", "s", "k", "v"));
}

TEST(ProfileTest, WritersInSeveralProcessesLoseNoValue) {
  testing::TempSite site;
  const std::string file = site.root() + "/shared.ini";
  constexpr int kWriters = 3;
  constexpr int kValues = 40;
  std::vector<std::unique_ptr<testing::ChildProcess>> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(std::make_unique<testing::ChildProcess>([&, w] {
      for (int i = 0; i < kValues; ++i) {
        // i % 3 spreads each writer's keys over three sections, so the writers interleave inside
        // every section.
        if (!WriteProfileString(file, "S" + std::to_string(i % 3),
                                "w" + std::to_string(w) + "_" + std::to_string(i),
                                std::to_string(i))) {
          return 1;
        }
      }
      return 0;
    }));
  }
  for (auto& writer : writers) EXPECT_EQ(writer->Wait(), 0);
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kValues; ++i) {
      // Every written value is 0 or more, so the default -1 marks a value that another writer's
      // rewrite dropped.
      EXPECT_EQ(GetProfileInt(file, "S" + std::to_string(i % 3),
                              "w" + std::to_string(w) + "_" + std::to_string(i), -1),
                i);
    }
  }
}

}  // namespace
}  // namespace ostrel::platform
