// The version resource of PE files made by the MinGW-w64 toolchain, whole and
// damaged: cut at every length and with bytes flipped.
#include "platform/version_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "platform/pe_version.h"
#include "testing/temp_site.h"

namespace ostrel::platform {
namespace {

std::string Fixture(const std::string& name) {
  return std::string(OSTREL_PE_FIXTURES) + "/" + name;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Where the version resource ends in the file: its key "VS_VERSION_INFO" in
// UTF-16 is found by a plain search, and its block's length stands 6 bytes
// before it.
size_t VersionBlockEnd(const std::vector<uint8_t>& file) {
  const std::u16string key = u"VS_VERSION_INFO";
  const auto* k = reinterpret_cast<const uint8_t*>(key.data());
  auto it = std::search(file.begin(), file.end(), k, k + 2 * key.size());
  EXPECT_NE(it, file.end());
  const size_t block = static_cast<size_t>(it - file.begin()) - 6;
  return block + (file[block] | file[block + 1] << 8);
}

struct Expected {
  const char* file;
  bool found;
  const char* version;
  const char* product_name;  // UTF-8
  const char* private_build;
};

TEST(VersionInfoTest, ReadsTheFixturesAsTheVersionApiWould) {
  const Expected cases[] = {
      {"saltrin.dll", true, "2.1.0.17", "Saltrin card interface", "17"},
      // Two translations: the strings of the last win; a table outside the
      // translation table is not read.
      {"norvex.dll", true, "5.6.7.8", "网吧刷卡接口", "23"},
      {"pellion.dll", true, "4.12.65535.7", "Pellion", "beta"},
      {"qelkavenor.exe", true, "3.0.0.100", "Qelkavenor", "100"},
      {"no_translation.dll", false, "", "", ""},
      {"no_resource.dll", false, "", "", ""},
      {"no_resource64.exe", false, "", "", ""},
      {"missing.dll", false, "", "", ""},
  };
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.file);
    FileVersionInfo info;
    info.version = "left over";
    ASSERT_EQ(GetFileVersion(Fixture(c.file), &info), c.found);
    EXPECT_EQ(info.version, c.version);
    EXPECT_EQ(GbkToUtf8(info.product_name).value(), c.product_name);
    EXPECT_EQ(info.private_build, c.private_build);
  }
}

TEST(VersionInfoTest, TextsComeAsGbk) {
  FileVersionInfo info;
  ASSERT_TRUE(GetFileVersion(Fixture("norvex.dll"), &info));
  // 网吧刷卡接口: six characters, two GBK bytes each.
  EXPECT_EQ(info.product_name, "\xCD\xF8\xB0\xC9\xCB\xA2\xBF\xA8\xBD\xD3\xBF\xDA");
}

TEST(VersionInfoTest, FilesThatAreNotPeHaveNoVersionData) {
  testing::TempSite site;
  const std::vector<std::vector<uint8_t>> files = {
      {},
      {'M', 'Z'},
      std::vector<uint8_t>(4096, 0),
      ReadBytes("/proc/self/exe"),  // an ELF file
  };
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string path = site.dir() + "/file" + std::to_string(i);
    WriteBytes(path, files[i]);
    FileVersionInfo info;
    EXPECT_FALSE(GetFileVersion(path, &info)) << i;
  }
  FileVersionInfo info;
  EXPECT_FALSE(GetFileVersion(site.dir(), &info)) << "a directory";
}

// Every length the file can be cut to: no read past the cut (ASan watches the
// copy of exactly that many bytes), no data while the version resource is
// incomplete, and the whole data once it is there.
TEST(VersionInfoTest, AFileCutAtAnyLengthHasNoVersionDataUntilItsResourceIsWhole) {
  for (const char* name : {"norvex.dll", "qelkavenor.exe"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> file = ReadBytes(Fixture(name));
    ASSERT_GT(file.size(), 1024u);
    PeVersionResource whole;
    ASSERT_TRUE(ParsePeVersionResource(file, &whole));
    const size_t end = VersionBlockEnd(file);
    for (size_t length = 0; length < file.size(); ++length) {
      const std::vector<uint8_t> cut(file.begin(), file.begin() + length);
      PeVersionResource out;
      const bool found = ParsePeVersionResource(cut, &out);
      ASSERT_EQ(found, length >= end) << "cut at " << length;
      if (found) {
        EXPECT_EQ(out.private_build, whole.private_build);
        EXPECT_EQ(out.file_version_ls, whole.file_version_ls);
      } else {
        EXPECT_TRUE(out.product_name.empty() && out.private_build.empty() && !out.has_fixed_info);
      }
    }
  }
}

// The same through files: cut at every 512-byte boundary, where the toolchain
// starts its headers and sections.
TEST(VersionInfoTest, FilesCutAtSectionBoundaries) {
  testing::TempSite site;
  const std::vector<uint8_t> file = ReadBytes(Fixture("saltrin.dll"));
  const size_t end = VersionBlockEnd(file);
  for (size_t length = 0; length <= file.size(); length += 512) {
    const std::string path = site.dir() + "/cut.dll";
    WriteBytes(path, std::span(file).first(length));
    FileVersionInfo info;
    EXPECT_EQ(GetFileVersion(path, &info), length >= end) << length;
  }
}

// Random bytes flipped anywhere: never a crash or a read past the bytes;
// whatever is found stays within what the file can hold.
TEST(VersionInfoTest, FlippedBytesNeverReadPastTheFile) {
  std::mt19937 random(20081019);
  for (const char* name : {"saltrin.dll", "norvex.dll", "qelkavenor.exe", "no_translation.dll"}) {
    const std::vector<uint8_t> file = ReadBytes(Fixture(name));
    for (int round = 0; round < 3000; ++round) {
      std::vector<uint8_t> damaged = file;
      const int flips = 1 + static_cast<int>(random() % 8);
      for (int i = 0; i < flips; ++i) {
        damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1 + random() % 255);
      }
      PeVersionResource out;
      if (ParsePeVersionResource(damaged, &out)) {
        // UTF-8 of at most as many units as the file has bytes.
        EXPECT_LE(out.product_name.size(), 3 * damaged.size());
      } else {
        EXPECT_TRUE(out.product_name.empty() && out.private_build.empty());
      }
    }
  }
}

// A resource directory that points at itself must not loop.
TEST(VersionInfoTest, ADirectoryThatPointsAtItselfEnds) {
  std::vector<uint8_t> file = ReadBytes(Fixture("saltrin.dll"));
  ASSERT_FALSE(file.empty());
  // The resource directory starts its section: find the section named .rsrc.
  const uint32_t pe = file[0x3C] | file[0x3D] << 8;
  const uint16_t sections = file[pe + 6] | file[pe + 7] << 8;
  const uint16_t optional_size = file[pe + 20] | file[pe + 21] << 8;
  size_t rsrc = 0;
  for (uint16_t i = 0; i < sections; ++i) {
    const size_t at = pe + 24 + optional_size + 40u * i;
    if (std::string(reinterpret_cast<const char*>(&file[at]), 5) == ".rsrc") {
      rsrc = file[at + 20] | file[at + 21] << 8 | file[at + 22] << 16;
    }
  }
  ASSERT_NE(rsrc, 0u);
  // The first entry of the root: type 16, pointing at subdirectory 0 (itself).
  file[rsrc + 16 + 4] = 0;
  file[rsrc + 16 + 5] = 0;
  file[rsrc + 16 + 6] = 0;
  file[rsrc + 16 + 7] = 0x80;
  PeVersionResource out;
  EXPECT_FALSE(ParsePeVersionResource(file, &out));
}

}  // namespace
}  // namespace ostrel::platform
