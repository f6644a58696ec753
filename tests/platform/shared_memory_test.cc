/*
 * Tests SharedMemory, a named block kept as a file under the site's run/shm directory. Open maps
 * the block, creating it zero-filled on first use, and reports through its optional flag whether
 * it created or grew the block. Other openers, in this process or another, see the same bytes.
 * Close unmaps the block and resets data and size.
 */
#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "child_lines.h"
#include "platform/env.h"
#include "testing/child_process.h"
#include "testing/temp_site.h"

namespace ostrel::platform {
namespace {

TEST(SharedMemoryTest, FirstOpenCreatesAZeroedBlockLaterOnesFindIt) {
  testing::TempSite site;
  SharedMemory first;
  bool created = false;
  ASSERT_TRUE(first.Open("VerCfg", 4096, &created));
  EXPECT_TRUE(created);
  EXPECT_EQ(first.size(), 4096u);
  const char* bytes = static_cast<const char*>(first.data());
  // Every one of the 4096 bytes of the new block is zero.
  EXPECT_EQ(std::count(bytes, bytes + 4096, '\0'), 4096);
  std::memcpy(first.data(), "hello", 5);

  SharedMemory second;
  ASSERT_TRUE(second.Open("VerCfg", 4096, &created));
  EXPECT_FALSE(created);
  EXPECT_EQ(std::memcmp(second.data(), "hello", 5), 0);
  EXPECT_TRUE(PathExists(site.root() + "/run/shm/VerCfg"));

  // A longer view lengthens the block with zeros and keeps what was there.
  SharedMemory longer;
  ASSERT_TRUE(longer.Open("VerCfg", 8192, &created));
  // Opening with a larger size reports created even though the earlier bytes are kept, and the new
  // tail reads as zero.
  EXPECT_TRUE(created);
  EXPECT_EQ(std::memcmp(longer.data(), "hello", 5), 0);
  EXPECT_EQ(static_cast<const char*>(longer.data())[8191], '\0');

  SharedMemory other;
  ASSERT_TRUE(other.Open("Other", 16));
  EXPECT_EQ(static_cast<const char*>(other.data())[0], '\0');
}

TEST(SharedMemoryTest, CannotOpenEmptyOrWithoutARoot) {
  testing::TempSite site;
  SharedMemory block;
  // A size of zero is refused.
  EXPECT_FALSE(block.Open("x", 0));
  // A plain file where the run directory should be makes Open fail, and data() stays null after
  // the failure.
  ASSERT_TRUE(WriteFileAtomic(site.root() + "/run", "").ok());
  EXPECT_FALSE(block.Open("x", 16));
  EXPECT_EQ(block.data(), nullptr);
}

TEST(SharedMemoryTest, TwoProcessesSeeEachOthersWrites) {
  testing::TempSite site;
  SharedMemory block;
  ASSERT_TRUE(block.Open("Counts", 64));
  std::strcpy(static_cast<char*>(block.data()), "from parent");
  // The child maps the block itself and does not touch the mapping it inherits.
  testing::ChildProcess child([] {
    SharedMemory own;
    bool created = true;
    // The child fails if the block is missing or if it had to create it, so exit code 1 means it
    // did not reach the parent's block.
    if (!own.Open("Counts", 64, &created) || created) return 1;
    char* bytes = static_cast<char*>(own.data());
    testing::Say(bytes);
    std::strcpy(bytes + 32, "from child");
    // The child prints "written" only after its write, so the parent reads that line before
    // checking the child's bytes.
    testing::Say("written");
    return 0;
  });
  std::string line;
  ASSERT_TRUE(child.ReadLine(&line));
  EXPECT_EQ(line, "from parent");
  ASSERT_TRUE(child.ReadLine(&line));
  EXPECT_EQ(line, "written");
  EXPECT_STREQ(static_cast<const char*>(block.data()) + 32, "from child");
  EXPECT_EQ(child.Wait(), 0);
}

TEST(SharedMemoryTest, CloseUnmaps) {
  testing::TempSite site;
  SharedMemory block;
  ASSERT_TRUE(block.Open("x", 16));
  block.Close();
  EXPECT_EQ(block.data(), nullptr);
  EXPECT_EQ(block.size(), 0u);
  // The block's file outlives Close, so this Open finds the existing block.
  ASSERT_TRUE(block.Open("x", 16));  // reopening the same object works
}

}  // namespace
}  // namespace ostrel::platform
