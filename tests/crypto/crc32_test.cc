/*
 * Checks Crc32Table::Compute and Crc32 against four known checksums, 0 for empty input among them.
 * Compute must return 0 and overwrite a preset output.
 */
#include "crypto/crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel {
namespace {

TEST(Crc32Test, KnownChecksums) {
  struct Case {
    std::string data;
    uint32_t crc;
  };
  const Case cases[] = {
      {"", 0x00000000},
      {"abc", 0x352441C2},
      {"123456789", 0xCBF43926},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339},
  };
  const Crc32Table table;
  for (const Case& c : cases) {
    // Preset so that a Compute that leaves out untouched fails the check.
    uint32_t out = 0xDEADBEEF;
    EXPECT_EQ(0, table.Compute(c.data.data(), c.data.size(), &out));
    EXPECT_EQ(c.crc, out) << c.data;
    EXPECT_EQ(c.crc, Crc32(c.data.data(), c.data.size()));
  }
}

}  // namespace
}  // namespace ostrel
