/*
 * Test helpers for the relay's fake modules and peer windows. A module is copied out of
 * OSTREL_RELAY_FAKES_DIR, and its tab-separated log is read back from the system root.
 * RunInChildWithLibrary re-runs the current gtest alone in a child process. The child's library
 * path holds only a temporary folder containing the chosen module, and an environment marker tells
 * the child which case it is.
 */
#include "fakes/relay/relay_fakes.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/env.h"
#include "text/relay_texts.h"

// The spawned child inherits the parent's whole environment, including the two variables set just
// before the spawn.
extern char** environ;

namespace ostrel::testing {

namespace {

constexpr char kChildMarker[] = "OSTREL_RELAY_TEST_CHILD";

// The relay looks its peers up by title only; a class of their own makes
// sure the lookup ignores it.
constexpr char kPeerClass[] = "#32770";

}  // namespace

std::string FakeModulePath(const std::string& file_name) {
  return std::string(OSTREL_RELAY_FAKES_DIR) + "/" + file_name;
}

bool InstallFakeModule(const std::string& file_name, const std::string& destination) {
  std::error_code error;
  std::filesystem::copy_file(FakeModulePath(file_name), destination,
                             std::filesystem::copy_options::overwrite_existing, error);
  return !error;
}

// A missing log gives no calls, and an empty line gives an empty field list. getline drops a
// trailing empty field after a final tab.
std::vector<std::vector<std::string>> FakeModuleCalls(const std::string& module) {
  std::vector<std::vector<std::string>> calls;
  std::ifstream in(platform::JoinPath(platform::SystemRoot(), "fakes/" + module + ".log"),
                   std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    std::string field;
    while (std::getline(split, field, '\t')) fields.push_back(field);
    calls.push_back(fields);
  }
  return calls;
}

// The parent always returns false. Only a child whose marker matches this module and name returns
// true.
bool RunInChildWithLibrary(const std::string& module, const std::string& installed_as) {
  // The marker names the case, so a test that loops over several modules
  // runs only its own case in each child.
  const std::string marker = module + "/" + installed_as;
  if (const char* child = getenv(kChildMarker)) return child == marker;

  // mkdtemp replaces the XXXXXX in place, which is why dir's own buffer is passed.
  std::string dir = (std::filesystem::temp_directory_path() / "ostrel-lib-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    return false;
  }
  if (!module.empty()) {
    EXPECT_TRUE(InstallFakeModule(module, dir + "/" + installed_as));
  }

  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The filter runs only the current test in the child.
  std::string filter =
      std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  // /proc/self/exe resolves to this test binary, so the child is the same program.
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  setenv("LD_LIBRARY_PATH", dir.c_str(), 1);
  setenv(kChildMarker, marker.c_str(), 1);
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t pid = 0;
  int status = -1;
  // If the spawn fails, status stays -1. That value is not a normal exit, so the check below
  // fails.
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) == 0) {
    waitpid(pid, &status, 0);
  }
  // The marker and library path are removed again so later tests in the parent do not see them.
  unsetenv(kChildMarker);
  unsetenv("LD_LIBRARY_PATH");
  std::filesystem::remove_all(dir);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the test failed in its child process (status " << status << ")";
  return false;
}

std::unique_ptr<FakeWindow> MakeRegistrationWindow(int64_t result) {
  return std::make_unique<FakeWindow>(kPeerClass, text::kRegistrationWindowTitle, result);
}

std::unique_ptr<FakeWindow> MakeNet110Window(int64_t result) {
  return std::make_unique<FakeWindow>(kPeerClass, text::kNet110WindowTitle, result);
}

std::unique_ptr<FakeWindow> MakeCitizenIdWindow(int64_t result) {
  return std::make_unique<FakeWindow>(kPeerClass, text::kCitizenIdWindowTitle, result);
}

}  // namespace ostrel::testing
