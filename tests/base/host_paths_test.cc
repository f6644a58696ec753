/*
 * Tests the time-text parser and formatter, the product key's type value and executable path, and
 * the creation of a path's directory levels. The time tests pin the zone to Asia/Shanghai so local
 * times have a known offset, and they compare against seconds built by Utc, which does not depend
 * on the zone. Each registry and directory test works in its own TempSite.
 */
#include "base/host_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "base/time_text.h"
#include "platform/env.h"
#include "platform/registry.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

using testing::TempSite;

// Seconds of a UTC calendar time.
long Utc(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // timegm reads the fields as UTC, so the result does not move with TZ the way mktime's would.
  return static_cast<long>(timegm(&tm));
}

class ShanghaiTime : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Both the text and whether TZ was set at all are kept, so TearDown can unset TZ rather than
    // leave it set but empty.
    saved_ = tz == nullptr ? "" : tz;
    had_ = tz != nullptr;
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
  }
  void TearDown() override {
    if (had_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string saved_;
  bool had_ = false;
};

// Shanghai is UTC+8, so local 08:00:00 on 1970-01-01 is second 0. One second earlier is refused,
// and so are years from 2099 on, out-of-range fields and non-digits; each of these gives 0.
TEST_F(ShanghaiTime, ParseTimeTextEdges) {
  struct Case {
    const char* text;
    long seconds;
  } cases[] = {
      {"1970-01-01 07:59:59", 0},
      {"1970-01-01 08:00:00", 0},  // the earliest accepted time is second 0
      {"1970-01-01 08:00:01", 1},
      {"1971-01-01 00:00:00", Utc(1970, 12, 31, 16, 0, 0)},
      {"2024-02-29 13:45:10", Utc(2024, 2, 29, 5, 45, 10)},
      {"2098-12-31 23:59:59", Utc(2098, 12, 31, 15, 59, 59)},
      {"2099-01-01 00:00:00", 0},
      {"2099-06-15 12:00:00", 0},
      {"1969-12-31 23:59:59", 0},
      // Summer time of 1988 (UTC+9): the system decides.
      {"1988-07-01 12:00:00", Utc(1988, 7, 1, 3, 0, 0)},
      {"2024-13-01 00:00:00", 0},
      {"2024-00-01 00:00:00", 0},
      {"2024-01-00 00:00:00", 0},
      {"2024-01-32 00:00:00", 0},
      {"2024-01-01 24:00:00", 0},
      {"2024-01-01 23:60:00", 0},
      {"2024-01-01 23:59:60", 0},
      {"abcd-ef-gh ij:kl:mn", 0},
      // Each number stops at its first non-digit; the separators are not read.
      {"2024-1x-01T10:20:30", Utc(2024, 1, 1, 2, 20, 30)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.seconds, ParseTimeText(c.text, 19)) << c.text;
  }
  // The last accepted second gives a positive value, so the table's zeros for later times mean
  // refusal.
  EXPECT_GT(ParseTimeText("2098-12-31 23:59:59", 19), 0);
  // The length argument must be 19: a 19-character text passed with 18, and a 20-character text
  // passed with 20, are both refused.
  EXPECT_EQ(0, ParseTimeText("2024-01-01 10:00:0", 18));
  EXPECT_EQ(0, ParseTimeText("2024-01-01 10:00:00", 18)) << "the length decides";
  EXPECT_EQ(0, ParseTimeText("2024-01-01 10:00:00x", 20));
  EXPECT_EQ(0, ParseTimeText(nullptr, 19));
}

TEST_F(ShanghaiTime, FormatTimeTextIsTheInverse) {
  char text[20];
  // 05:45:10 UTC is 13:45:10 in Shanghai, and that text must parse back to the same second.
  FormatTimeText(Utc(2024, 2, 29, 5, 45, 10), text);
  EXPECT_STREQ("2024-02-29 13:45:10", text);
  EXPECT_EQ(Utc(2024, 2, 29, 5, 45, 10), ParseTimeText(text, 19));
}

class ProductKeyTest : public ::testing::Test {
 protected:
  std::string KeyFile() const {
    return platform::RegistryKeyFile(platform::RegistryHive::kLocalMachine, platform::kProductKey);
  }
  std::string KeyText() const {
    std::string text;
    // Reads the raw file behind the key, so a test can see whether anything was written.
    platform::ReadFile(KeyFile(), &text);
    return text;
  }
  void Store(uint32_t type) {
    platform::RegistryKey key;
    ASSERT_TRUE(key.Create(platform::RegistryHive::kLocalMachine, platform::kProductKey));
    ASSERT_TRUE(key.SetDword("dwKavenorType", type));
  }
  uint32_t Stored() const {
    platform::RegistryKey key;
    uint32_t value = 0;
    EXPECT_TRUE(key.Open(platform::RegistryHive::kLocalMachine, platform::kProductKey));
    EXPECT_TRUE(key.GetDword("dwKavenorType", &value));
    return value;
  }

  TempSite site_;
};

// With no key, the default passed in is returned and also written to the key.
TEST_F(ProductKeyTest, KavenorTypeWithoutKeyCreatesItWithTheDefault) {
  EXPECT_EQ(2, GetKavenorType(2));
  EXPECT_EQ(2u, Stored());
}

TEST_F(ProductKeyTest, KavenorTypeReplacesValuesOtherThanOneAndTwo) {
  // Each value other than 1 and 2, the largest one included, is replaced by the default, which is
  // then stored.
  for (uint32_t bad : {0u, 3u, 5u, 0xffffffffu}) {
    Store(bad);
    EXPECT_EQ(1, GetKavenorType(1)) << bad;
    EXPECT_EQ(1u, Stored()) << bad;
  }
  platform::RegistryKey key;
  ASSERT_TRUE(key.Open(platform::RegistryHive::kLocalMachine, platform::kProductKey));
  ASSERT_TRUE(key.SetString("dwKavenorType", "2"));  // of the wrong type: absent
  EXPECT_EQ(1, GetKavenorType(1));
  EXPECT_EQ(1u, Stored());
}

TEST_F(ProductKeyTest, KavenorTypeKeepsAStoredOneOrTwoAndWritesNothing) {
  for (uint32_t good : {1u, 2u}) {
    Store(good);
    const std::string before = KeyText();
    // The default passed is always the other allowed value, so the result shows that the stored
    // value was kept.
    EXPECT_EQ(static_cast<int>(good), GetKavenorType(good == 1 ? 2 : 1));
    EXPECT_EQ(before, KeyText());
  }
}

TEST_F(ProductKeyTest, ExePathFallsBackToTheHostDirectory) {
  EXPECT_EQ(0, GetExePath(nullptr, 1024));

  char out[1024];
  ASSERT_EQ(1, GetExePath(out, sizeof(out)));
  EXPECT_EQ(site_.host_dir(), out);
  char host[kMaxPath];
  GetHostDirectory(host);
  EXPECT_EQ(site_.host_dir(), host);

  platform::RegistryKey key;
  ASSERT_TRUE(key.Create(platform::RegistryHive::kLocalMachine, platform::kProductKey));
  ASSERT_TRUE(key.SetString("ExePath", ""));
  ASSERT_EQ(1, GetExePath(out, sizeof(out)));
  EXPECT_EQ(site_.host_dir(), out) << "an empty value counts as missing";

  ASSERT_TRUE(key.SetString("ExePath", "/opt/product"));
  ASSERT_EQ(1, GetExePath(out, sizeof(out)));
  EXPECT_STREQ("/opt/product", out);

  // Filled with x so that a missing terminator would show: 5 bytes hold the first 4 characters of
  // /opt/product and a NUL.
  char small[5] = {'x', 'x', 'x', 'x', 'x'};
  ASSERT_EQ(1, GetExePath(small, sizeof(small)));
  EXPECT_STREQ("/opt", small) << "cut, and always terminated";
}

TEST(CreateDirectoryLevelsTest, CreatesEveryDirectoryButNotTheFile) {
  TempSite site;
  const std::string base = site.dir() + "/levels";
  // The part after the last slash is taken as a file name, so only a and b become directories.
  CreateDirectoryLevels((base + "/a/b/c.log").c_str());
  EXPECT_TRUE(platform::IsDirectory(base + "/a"));
  EXPECT_TRUE(platform::IsDirectory(base + "/a/b"));
  EXPECT_FALSE(platform::PathExists(base + "/a/b/c.log"));

  // A file in the way stops nothing else from happening.
  ASSERT_TRUE(platform::WriteFileAtomic(base + "/file", "x").ok());
  CreateDirectoryLevels((base + "/file/d/e.log").c_str());
  EXPECT_FALSE(platform::IsDirectory(base + "/file"));
  // A trailing slash leaves an empty last part, so trailing itself is created.
  CreateDirectoryLevels((base + "/trailing/").c_str());
  EXPECT_TRUE(platform::IsDirectory(base + "/trailing"));
  // A null path must return without crashing.
  CreateDirectoryLevels(nullptr);
}

}  // namespace
}  // namespace ostrel
