/*
 * Checks File: the four open modes, positional reads and writes, size, truncation, sync and
 * ownership on move. Each case works under a TempSite, and a closed or moved-from File must fail
 * every operation with false or -1.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include "platform/env.h"
#include "testing/temp_site.h"

namespace ostrel::platform {
namespace {

using Mode = File::Mode;

// Each mode is tried on a missing path, where only the two creating modes succeed and leave a
// file. It is then tried on a 5-byte file, where only kCreateAlways empties it and only kRead
// refuses a write.
TEST(FileTest, ModesOpenCreateAndTruncateAsNamed) {
  struct Case {
    Mode mode;
    bool opens_missing;
    int64_t size_of_existing;  // after opening a file of 5 bytes
  };
  const Case cases[] = {
      {Mode::kRead, false, 5},
      {Mode::kReadWrite, false, 5},
      {Mode::kOpenAlways, true, 5},
      {Mode::kCreateAlways, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    testing::TempSite site;
    std::string path = site.root() + "/f";
    File file;
    EXPECT_EQ(file.Open(path, c.mode), c.opens_missing);
    EXPECT_EQ(PathExists(path), c.opens_missing);
    file.Close();

    ASSERT_TRUE(WriteFileAtomic(path, "hello").ok());
    ASSERT_TRUE(file.Open(path, c.mode));
    EXPECT_EQ(file.Size(), c.size_of_existing);
    EXPECT_EQ(file.WriteAt(0, "x", 1), c.mode != Mode::kRead);
  }
}

// ReadAt returns the count of bytes actually read: from offset 4 of six bytes it gets 2, and past
// the end it gets 0.
TEST(FileTest, ReadsShortAtTheEndAndWritesPastIt) {
  testing::TempSite site;
  File file;
  ASSERT_TRUE(file.Open(site.root() + "/f", Mode::kCreateAlways));
  ASSERT_TRUE(file.WriteAt(0, "abcdef", 6));
  char buf[16] = {};
  EXPECT_EQ(file.ReadAt(4, buf, sizeof(buf)), 2);
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_EQ(file.ReadAt(100, buf, sizeof(buf)), 0);

  // A hole reads as zeros.
  ASSERT_TRUE(file.WriteAt(10, "Z", 1));
  // Writing one byte at offset 10 makes the size 11, and offsets 6 to 9 read back as zeros.
  EXPECT_EQ(file.Size(), 11);
  ASSERT_EQ(file.ReadAt(0, buf, 11), 11);
  EXPECT_EQ(std::string(buf, 11), std::string("abcdef\0\0\0\0Z", 11));

  ASSERT_TRUE(file.Truncate(3));
  EXPECT_EQ(file.Size(), 3);
  EXPECT_TRUE(file.Sync());
}

// Move construction and move assignment both pass the open file on and leave the source closed.
TEST(FileTest, MovedFileKeepsTheOpenFileAndClosedFileFailsEverything) {
  testing::TempSite site;
  File first;
  ASSERT_TRUE(first.Open(site.root() + "/f", Mode::kCreateAlways));
  File second(std::move(first));
  EXPECT_FALSE(first.is_open());
  EXPECT_TRUE(second.WriteAt(0, "ab", 2));
  File third;
  third = std::move(second);
  EXPECT_EQ(third.Size(), 2);

  char c;
  EXPECT_EQ(first.ReadAt(0, &c, 1), -1);
  EXPECT_FALSE(first.WriteAt(0, "x", 1));
  EXPECT_EQ(first.Size(), -1);
  EXPECT_FALSE(first.Truncate(0));
}

// Opening a directory fails and leaves the object closed.
TEST(FileTest, DirectoryIsNoFile) {
  testing::TempSite site;
  File file;
  EXPECT_FALSE(file.Open(site.root(), Mode::kRead));
  EXPECT_FALSE(file.is_open());
}

}  // namespace
}  // namespace ostrel::platform
