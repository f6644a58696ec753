// What the scanner tests share: a site with the fakes' logs, and GBK texts
// as they appear in the fakes' scripts.
#ifndef OSTREL_TESTS_SCAN_SCAN_TEST_UTIL_H_
#define OSTREL_TESTS_SCAN_SCAN_TEST_UTIL_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fakes/scan/scan_fakes.h"
#include "testing/temp_site.h"

namespace ostrel::testing {

using Calls = std::vector<std::string>;

// The last `n` calls (all when fewer).
inline Calls Last(const Calls& calls, size_t n) {
  return Calls(calls.end() - static_cast<long>(std::min(n, calls.size())), calls.end());
}

inline long Count(const Calls& calls, const std::string& call) {
  return std::count(calls.begin(), calls.end(), call);
}

class ScannerTest : public ::testing::Test {
 protected:
  std::string Host(const std::string& relative) const { return site_.host_dir() + relative; }
  static std::string CurrentDirectory() {
    char dir[4096];
    return getcwd(dir, sizeof dir) != nullptr ? dir : "";
  }

  TempSite site_;
};

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_SCAN_SCAN_TEST_UTIL_H_
