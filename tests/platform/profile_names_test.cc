// Section and key names with blanks at their ends: the file keeps names
// without them, so look-ups and writes must match them the same way, or a
// write reports success and its value can never be read back.
#include <gtest/gtest.h>

#include <string>

#include "platform/env.h"
#include "platform/profile.h"
#include "testing/temp_site.h"

namespace ostrel::platform {
namespace {

std::string Contents(const std::string& path) {
  std::string contents;
  EXPECT_TRUE(ReadFile(path, &contents)) << path;
  return contents;
}

TEST(ProfileNamesTest, BlankPaddedNamesReadBackWhatTheyWrote) {
  testing::TempSite site;
  const std::string file = site.host_dir() + "/names.ini";
  ASSERT_TRUE(WriteFileAtomic(file, "[Server]\r\nHost=10.0.0.1\r\n").ok());

  EXPECT_EQ(GetProfileString(file, " Server\t", "\tHost ", "none"), "10.0.0.1");
  EXPECT_EQ(GetProfileString(file, "Server", " Host", "none"), "10.0.0.1");

  // A blank-only section is the section of an empty name.
  ASSERT_TRUE(WriteProfileString(file, "\t", "a", "1"));
  EXPECT_EQ(GetProfileString(file, "\t", "a", "none"), "1");
  EXPECT_EQ(GetProfileString(file, "", "a", "none"), "1");

  // A padded key replaces the stored one instead of adding a second line.
  ASSERT_TRUE(WriteProfileString(file, "Server ", " host ", "10.0.0.2"));
  EXPECT_EQ(GetProfileString(file, "Server", "Host", "none"), "10.0.0.2");
  const std::string contents = Contents(file);
  EXPECT_EQ(contents.find("10.0.0.1"), std::string::npos) << contents;
}

// A key line that begins with '[' reads as a section line, so such a key
// could never be read back: the write is refused, and the file kept as it was.
TEST(ProfileNamesTest, RefusesAKeyThatWouldReadAsASection) {
  testing::TempSite site;
  const std::string file = site.host_dir() + "/names.ini";
  ASSERT_TRUE(WriteFileAtomic(file, "[Main]\r\nk=1\r\n[Next]\r\nn=2\r\n").ok());

  EXPECT_FALSE(WriteProfileString(file, "Main", "[Next]x", "v"));
  EXPECT_FALSE(WriteProfileString(file, "Main", " [a", "v"));
  EXPECT_EQ(Contents(file), "[Main]\r\nk=1\r\n[Next]\r\nn=2\r\n");
  EXPECT_EQ(GetProfileString(file, "Next", "n", "none"), "2");
  EXPECT_EQ(GetProfileString(file, "Main", "k", "none"), "1");
}

}  // namespace
}  // namespace ostrel::platform
