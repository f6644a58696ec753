/*
 * Creates a unique temporary directory with mkdtemp, makes root and host folders inside it and
 * exports their paths to the environment; the destructor deletes the whole tree.
 */
#include "testing/temp_site.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace ostrel::testing {

TempSite::TempSite() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "ostrel-test-XXXXXX").string();
  // On failure dir_ stays empty and the test is marked failed; the destructor then removes
  // nothing.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    return;
  }
  dir_ = pattern;
  root_ = dir_ + "/root";
  host_dir_ = dir_ + "/host";
  std::filesystem::create_directories(root_);
  std::filesystem::create_directories(host_dir_);
  setenv("OSTREL_ROOT", root_.c_str(), 1);
  setenv("OSTREL_HOST_DIR", host_dir_.c_str(), 1);
}

TempSite::~TempSite() {
  if (dir_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string TestSourcePath(const std::string& relative) {
  // The relative path is appended unchanged to the OSTREL_TESTS_DIR macro.
  return std::string(OSTREL_TESTS_DIR) + "/" + relative;
}

}  // namespace ostrel::testing
