/*
 * Tests the file-backed registry. Each key of a hive is one REGEDIT4 text file under the site's
 * registry directory, and RegistryKey opens or creates that file and reads and writes its values.
 * Values are quoted-string lines or dword lines. The tests check the exact file text and
 * byte-for-byte round trips of awkward strings. They also cover case-insensitive names and key
 * paths, tolerance of hand-written files, and refusal of paths that leave the registry. The last
 * two tests check how the key behaves while other processes read and write it. ProductKeyTest
 * gives most tests a key already created in a fresh site.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/env.h"
#include "testing/child_process.h"
#include "testing/temp_site.h"

namespace ostrel::platform {
namespace {

using namespace std::string_literals;

constexpr RegistryHive kHklm = RegistryHive::kLocalMachine;

// An unreadable file fails the current test, and the caller then compares against an empty string.
std::string Contents(const std::string& path) {
  std::string contents;
  EXPECT_TRUE(ReadFile(path, &contents)) << path;
  return contents;
}

// A fresh site with the product key created in it.
class ProductKeyTest : public ::testing::Test {
 protected:
  // site_ is declared before key_, so the fresh site exists before SetUp creates the key in it and
  // outlives the key when the fixture is destroyed.
  void SetUp() override { ASSERT_TRUE(key_.Create(kHklm, kProductKey)); }

  // Overwrites the key's file wholesale, so tests can feed text the writer itself would never
  // produce.
  void ReplaceFile(const std::string& text) {
    ASSERT_TRUE(WriteFileAtomic(key_.file(), text).ok());
  }

  testing::TempSite site_;
  RegistryKey key_;
};

TEST(RegistryKeyTest, OpenNeedsTheFileAndCreateMakesIt) {
  testing::TempSite site;
  const std::string file = site.root() + "/registry/HKLM/SOFTWARE/QelCorp/Kavenor.reg";
  // The hive becomes an HKLM or HKCU directory, each backslash of the key path becomes a directory
  // level, and the last component gets ".reg".
  EXPECT_EQ(RegistryKeyFile(kHklm, kProductKey), file);
  EXPECT_EQ(RegistryKeyFile(RegistryHive::kCurrentUser, "SOFTWARE\\Sicent\\wx2003"),
            site.root() + "/registry/HKCU/SOFTWARE/Sicent/wx2003.reg");

  RegistryKey key;
  // Open requires the key's file to exist. A key that is not open fails every Get and Set and
  // writes nothing, as the PathExists check shows.
  EXPECT_FALSE(key.Open(kHklm, kProductKey));
  EXPECT_FALSE(key.is_open());
  std::string value;
  EXPECT_FALSE(key.GetString("Name", &value));
  EXPECT_FALSE(key.SetString("Name", "x"));
  EXPECT_FALSE(PathExists(file));

  ASSERT_TRUE(key.Create(kHklm, kProductKey));
  EXPECT_EQ(key.file(), file);
  // A newly created key holds only the header line.
  EXPECT_EQ(Contents(file), "REGEDIT4\r\n");
  ASSERT_TRUE(key.SetDword("Port", 7000));

  // Opening or creating again keeps what is there.
  RegistryKey again;
  // Create on an existing key must not truncate it: Port still reads 7000 through both Create and
  // Open.
  ASSERT_TRUE(again.Create(kHklm, kProductKey));
  ASSERT_TRUE(again.Open(kHklm, kProductKey));
  uint32_t port = 0;
  EXPECT_TRUE(again.GetDword("Port", &port));
  EXPECT_EQ(port, 7000u);
}

TEST_F(ProductKeyTest, WritesRegedit4LinesWithCrlf) {
  ASSERT_TRUE(key_.SetString("Server", "C:\\a \"b\""));
  ASSERT_TRUE(key_.SetDword("Port", 30));
  ASSERT_TRUE(key_.SetString("", "default"));
  ASSERT_TRUE(key_.SetDword("Port", 0xDEADBEEF));  // replaced in place
  // Backslashes and quotes in a string each get a backslash in front. A dword is written as eight
  // lower-case hex digits after "dword:". The empty name is written as @. Rewriting Port replaced
  // its line where it stood, ahead of the later @ line.
  EXPECT_EQ(Contents(key_.file()),
            "REGEDIT4\r\n"
            "\"Server\"=\"C:\\\\a \\\"b\\\"\"\r\n"
            "\"Port\"=dword:deadbeef\r\n"
            "@=\"default\"\r\n");
}

TEST_F(ProductKeyTest, StringsRoundTripByteForByte) {
  // The case with trail byte 0x5C puts a backslash byte inside double-byte characters, so the
  // round trip checks that escaping works on raw bytes. Line breaks must be escaped too, or the
  // newline count below would rise.
  const std::pair<const char*, std::string> cases[] = {
      {"plain", "192.168.0.1"},
      {"empty", ""},
      {"backslashes", "C:\\Program Files\\\\x\\"},
      {"quotes", "\"\"a\"\""},
      {"gbk", "\xCF\xB5\xCD\xB3\xCC\xE1\xCA\xBE"},            // 系统提示
      {"gbk trail byte is a backslash", "\x81\x5C\x81\x5C"},  // 乗乗
      {"line breaks", "one\r\ntwo\nthree\r"},
      {"looks like a line", "\"x\"=dword:00000001"},
  };
  for (const auto& [name, value] : cases) ASSERT_TRUE(key_.SetString(name, value)) << name;

  RegistryKey reader;
  ASSERT_TRUE(reader.Open(kHklm, kProductKey));
  for (const auto& [name, value] : cases) {
    std::string read;
    EXPECT_TRUE(reader.GetString(name, &read)) << name;
    EXPECT_EQ(read, value) << name;
  }
  uint32_t dword;
  // The last case's value reads like a dword line named x; GetDword("x") failing shows it stayed
  // inside its string.
  EXPECT_FALSE(reader.GetDword("x", &dword));
  // One header and one line per value: nothing leaked onto lines of its own.
  std::string contents = Contents(reader.file());
  // One newline for the header and one per value: no escaped value broke onto extra lines.
  EXPECT_EQ(static_cast<size_t>(std::count(contents.begin(), contents.end(), '\n')),
            1 + std::size(cases));
}

TEST_F(ProductKeyTest, NamesAndKeyPathsIgnoreCase) {
  ASSERT_TRUE(key_.SetString("ServerIP", "1.2.3.4"));
  // The second write, with the name in another case, overwrites the first value rather than adding
  // a line.
  ASSERT_TRUE(key_.SetString("SERVERIP", "5.6.7.8"));

  RegistryKey other_case;
  // The key path is matched case-insensitively and resolves to the same file.
  ASSERT_TRUE(other_case.Open(kHklm, "software\\qelcorp\\KAVENOR"));
  EXPECT_EQ(other_case.file(), key_.file());
  std::string value;
  ASSERT_TRUE(other_case.GetString("serverip", &value));
  EXPECT_EQ(value, "5.6.7.8");
  // The value keeps the name it was first written with.
  EXPECT_EQ(Contents(key_.file()), "REGEDIT4\r\n\"ServerIP\"=\"5.6.7.8\"\r\n");

  // Chinese names that differ only in a trail byte in the letter range.
  ASSERT_TRUE(key_.SetDword("\xB0\x41", 1));
  // 0x41 and 0x61 are ASCII 'A' and 'a'. Case folding must take the lead and trail byte as one
  // character, so these two names stay separate values.
  ASSERT_TRUE(key_.SetDword("\xB0\x61", 2));
  uint32_t dword = 0;
  ASSERT_TRUE(key_.GetDword("\xB0\x41", &dword));
  EXPECT_EQ(dword, 1u);
}

TEST_F(ProductKeyTest, ValueTypesDoNotMix) {
  ASSERT_TRUE(key_.SetString("Text", "12"));
  ASSERT_TRUE(key_.SetDword("Number", 12));
  std::string text;
  uint32_t number;
  EXPECT_FALSE(key_.GetDword("Text", &number));
  EXPECT_FALSE(key_.GetString("Number", &text));
  EXPECT_FALSE(key_.GetString("Missing", &text));

  ASSERT_TRUE(key_.SetDword("Text", 5));  // a value changes type on writing
  EXPECT_TRUE(key_.GetDword("Text", &number));
  EXPECT_FALSE(key_.GetString("Text", &text));
}

TEST_F(ProductKeyTest, HandWrittenFileWithLfAndBrokenLinesYieldsTheGoodValues) {
  // LF endings, a section header line and lines broken in many ways. The s suffix keeps the NUL in
  // the line of control bytes, and the file ends in the middle of a quoted value with no line
  // ending.
  ReplaceFile(
      "REGEDIT4\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\QelCorp\\Kavenor]\n"
      "\"Good\"=\"yes\"\n"
      "garbage without any form\n"
      "\"NoClose\"=\"never ends\n"
      "\"NoOpen\"=never starts\"\n"
      "NameUnquoted=\"x\"\n"
      "\"BadHex\"=dword:0000zz1e\n"
      "\"TooLong\"=dword:123456789\n"
      "\"NoDigits\"=dword:\n"
      "\"Trailing\"=\"x\" junk\n"
      "\"Binary\"=hex:01,02,03\n"
      "\"Count\"=DWORD:0000001E\n"
      "\"\x01\xFF\x80\"\0\"=\"\n"
      "  \"Spaced\" = \"ok\"  \r\n"
      "\"Short\"=dword:1f\n"
      "\"Dup\"=\"first\"\n"
      "\"Dup\"=\"last\"\n"
      "@=\"dflt\"\n"
      "\"Cut\"=\"half"s);
  struct Expect {
    const char* name;
    const char* text;  // nullptr: no string value
    // int64_t lets -1 mark absence next to any possible uint32_t value.
    int64_t dword;     // -1: no dword value
  };
  // Only well-formed lines give values. "DWORD:" with upper-case digits is accepted (0x1E = 30),
  // and fewer than eight digits are fine (0x1f = 31). Nine digits, non-hex digits, no digits,
  // trailing junk and hex: values give nothing. Of two lines with one name, the last wins. Blanks
  // around the name, '=' and the value, and a trailing CR, are tolerated.
  const Expect expected[] = {
      {"Good", "yes", -1},           {"NoClose", nullptr, -1},  {"NoOpen", nullptr, -1},
      {"NameUnquoted", nullptr, -1}, {"BadHex", nullptr, -1},   {"TooLong", nullptr, -1},
      {"NoDigits", nullptr, -1},     {"Trailing", nullptr, -1}, {"Binary", nullptr, -1},
      {"Count", nullptr, 30},        {"Spaced", "ok", -1},      {"Short", nullptr, 31},
      {"Dup", "last", -1},           {"", "dflt", -1},          {"Cut", nullptr, -1},
  };
  for (const Expect& e : expected) {
    std::string text;
    uint32_t dword;
    EXPECT_EQ(key_.GetString(e.name, &text), e.text != nullptr) << e.name;
    if (e.text != nullptr) {
      EXPECT_EQ(text, e.text) << e.name;
    }
    EXPECT_EQ(key_.GetDword(e.name, &dword), e.dword >= 0) << e.name;
    if (e.dword >= 0) {
      EXPECT_EQ(dword, e.dword) << e.name;
    }
  }

  // Writing keeps every other line, normalised to CRLF, and settles a
  // duplicated name on one line.
  ASSERT_TRUE(key_.SetString("Dup", "one"));
  ASSERT_TRUE(key_.SetString("NoClose", "fixed"));
  std::string contents = Contents(key_.file());
  // Dup's line is rewritten where its value was read and the other Dup line is gone; lines that
  // give no value stay.
  EXPECT_NE(contents.find("\r\n\"Dup\"=\"one\"\r\n@=\"dflt\"\r\n"), std::string::npos) << contents;
  EXPECT_EQ(contents.find("\"Dup\"=\"last\""), std::string::npos);
  EXPECT_NE(contents.find("garbage without any form\r\n"), std::string::npos);
  // "Cut" gets a CRLF ending. NoClose had no readable line, so its new value is appended at the
  // end of the file.
  EXPECT_TRUE(contents.ends_with("\"Cut\"=\"half\r\n\"NoClose\"=\"fixed\"\r\n")) << contents;
  std::string text;
  EXPECT_TRUE(key_.GetString("NoClose", &text));
  EXPECT_EQ(text, "fixed");
}

TEST_F(ProductKeyTest, FileWithoutHeaderGetsOneOnWriting) {
  ReplaceFile("\"A\"=\"1\"\n");
  std::string text;
  EXPECT_TRUE(key_.GetString("A", &text));
  ASSERT_TRUE(key_.SetString("B", "2"));
  // Reading a file without a header works; writing puts REGEDIT4 in front and turns every LF into
  // CRLF.
  EXPECT_EQ(Contents(key_.file()), "REGEDIT4\r\n\"A\"=\"1\"\r\n\"B\"=\"2\"\r\n");
}

TEST(RegistryKeyTest, KeyPathsCannotLeaveTheRegistry) {
  testing::TempSite site;
  // An empty path, ".." components, a "." component, an empty component from a doubled backslash,
  // and a forward slash; both Create and Open must refuse each one.
  const char* paths[] = {"", "..\\..\\..\\etc", "SOFTWARE\\.\\x", "SOFTWARE\\\\x", "a/b\\c"};
  for (const char* path : paths) {
    RegistryKey key;
    EXPECT_FALSE(key.Create(kHklm, path)) << path;
    EXPECT_FALSE(key.Open(kHklm, path)) << path;
  }
  EXPECT_FALSE(PathExists(site.root() + "/etc.reg"));
  // Not even the registry directory is created by the refused calls.
  EXPECT_FALSE(PathExists(site.root() + "/registry"));
}

// Readers never see a half-written key while another process rewrites it.
TEST_F(ProductKeyTest, ReadersSeeWholeFilesWhileAnotherProcessRewrites) {
  // The two blobs differ in length, so any read that mixed or cut the file would match neither.
  const std::string a(20000, 'a');
  const std::string b(30000, 'b');
  ASSERT_TRUE(key_.SetString("Blob", a));
  ASSERT_TRUE(key_.SetDword("Stamp", 0));

  testing::ChildProcess writer([&] {
    RegistryKey own;
    if (!own.Open(kHklm, kProductKey)) return 1;
    for (uint32_t i = 1;; ++i) {
      // The child loops until it is killed; it returns only if a write fails.
      if (!own.SetString("Blob", i % 2 ? b : a) || !own.SetDword("Stamp", i)) return 2;
    }
  });
  uint32_t last_stamp = 0;
  int changes = 0;
  // Stops after 50 observed stamp changes or 2000 reads, whichever comes first.
  for (int i = 0; i < 2000 && changes < 50; ++i) {
    std::string blob;
    uint32_t stamp = 0;
    ASSERT_TRUE(key_.GetString("Blob", &blob)) << "read " << i;
    ASSERT_TRUE(blob == a || blob == b) << "read " << i << " got " << blob.size() << " bytes";
    ASSERT_TRUE(key_.GetDword("Stamp", &stamp)) << "read " << i;
    // A stamp smaller than the last one would mean a read saw an older file after a newer one.
    EXPECT_GE(stamp, last_stamp);
    if (stamp != last_stamp) ++changes;
    last_stamp = stamp;
  }
  EXPECT_GT(changes, 0);
  // The writer never ends on its own, so it is killed before waiting for it.
  writer.Signal(SIGKILL);
  writer.Wait();
}

// The lock makes each read-modify-write whole: no process loses another's value.
TEST_F(ProductKeyTest, WritersInSeveralProcessesLoseNoValue) {
  constexpr int kWriters = 3;
  constexpr int kValues = 40;
  std::vector<std::unique_ptr<testing::ChildProcess>> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(std::make_unique<testing::ChildProcess>([w] {
      RegistryKey own;
      if (!own.Open(kHklm, kProductKey)) return 1;
      for (int i = 0; i < kValues; ++i) {
        // Each writer writes names no other writer uses, so a missing name means one process's
        // rewrite overwrote another's.
        if (!own.SetDword("W" + std::to_string(w) + "_" + std::to_string(i), i)) return 2;
      }
      return 0;
    }));
  }
  for (auto& writer : writers) EXPECT_EQ(writer->Wait(), 0);
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kValues; ++i) {
      uint32_t value = 0;
      EXPECT_TRUE(key_.GetDword("W" + std::to_string(w) + "_" + std::to_string(i), &value));
      EXPECT_EQ(value, static_cast<uint32_t>(i));
    }
  }
}

}  // namespace
}  // namespace ostrel::platform
