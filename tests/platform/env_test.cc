/*
 * Checks the environment helpers: path joining, the root and host directories read from
 * environment variables, directory creation, whole-file reads, atomic replacement and unique file
 * creation. Each file-system test works inside a TempSite, and several checks use one helper to
 * observe another, such as PathExists after WriteFileAtomic.
 */
#include "platform/env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>

#include "testing/temp_site.h"

namespace ostrel::platform {
namespace {

namespace fs = std::filesystem;

// Trailing slashes of the directory and leading slashes of the name collapse to one separator. An
// empty directory yields the bare name, and a root "/" keeps its single slash.
TEST(JoinPathTest, PutsExactlyOneSlashBetweenTheParts) {
  struct Case {
    const char* dir;
    const char* name;
    const char* joined;
  };
  const Case cases[] = {
      {"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"a//", "/b", "a/b"},
      {"/", "b", "/b"},  {"", "b", "b"},     {"/x/y", "uplog/1.2.3.4-80", "/x/y/uplog/1.2.3.4-80"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JoinPath(c.dir, c.name), c.joined) << c.dir << " + " << c.name;
}

// SystemRoot is read afresh at every call. Unset and empty both fall back to the default, and a
// set value loses its trailing slash.
TEST(EnvTest, SystemRootFollowsTheEnvironmentAtEveryCall) {
  unsetenv("OSTREL_ROOT");
  EXPECT_EQ(SystemRoot(), "/var/lib/ostrel");
  setenv("OSTREL_ROOT", "", 1);
  EXPECT_EQ(SystemRoot(), "/var/lib/ostrel");
  setenv("OSTREL_ROOT", "/tmp/some/root/", 1);
  EXPECT_EQ(SystemRoot(), "/tmp/some/root");
}

// Without OSTREL_HOST_DIR the directory is that of the resolved /proc/self/exe. The executable
// name stays the test binary's even when the directory is overridden.
TEST(EnvTest, HostDirectoryIsTheExecutablesUnlessSet) {
  unsetenv("OSTREL_HOST_DIR");
  fs::path exe = fs::canonical("/proc/self/exe");
  EXPECT_EQ(HostDirectory(), exe.parent_path().string());
  EXPECT_EQ(HostExecutableName(), "platform_test");
  setenv("OSTREL_HOST_DIR", "/opt/cafe/", 1);
  EXPECT_EQ(HostDirectory(), "/opt/cafe");
  EXPECT_EQ(HostExecutableName(), "platform_test");
}

// Repeated separators and levels that already exist are no error. A path through a regular file
// fails, and IsDirectory tells a file from a folder.
TEST(EnvTest, CreateDirectoriesMakesEveryLevelOnce) {
  testing::TempSite site;
  std::string deep = site.root() + "/a/b//c/d";
  EXPECT_TRUE(CreateDirectories(deep));
  EXPECT_TRUE(IsDirectory(deep));
  EXPECT_TRUE(CreateDirectories(deep));  // already there
  EXPECT_TRUE(CreateDirectory(deep));

  ASSERT_TRUE(WriteFileAtomic(site.root() + "/file", "x").ok());
  EXPECT_FALSE(CreateDirectories(site.root() + "/file/sub"));
  EXPECT_FALSE(CreateDirectory(site.root() + "/file"));
  EXPECT_FALSE(IsDirectory(site.root() + "/file"));
  EXPECT_TRUE(PathExists(site.root() + "/file"));
  EXPECT_FALSE(PathExists(site.root() + "/nothing"));
}

// 100000 bytes with embedded zeros check a byte-exact round trip. The shorter second write must
// shrink the file, not leave old bytes behind.
TEST(EnvTest, WholeFilesAreReadAndReplacedLeavingNoTemporaries) {
  testing::TempSite site;
  std::string path = site.root() + "/data.bin";
  std::string contents;
  EXPECT_FALSE(ReadFile(path, &contents));
  EXPECT_FALSE(ReadFile(site.root(), &contents));  // a directory is no file

  std::string big(100000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(WriteFileAtomic(path, big).ok());
  ASSERT_TRUE(ReadFile(path, &contents));
  EXPECT_EQ(contents, big);
  ASSERT_TRUE(WriteFileAtomic(path, "short").ok());
  ASSERT_TRUE(ReadFile(path, &contents));
  EXPECT_EQ(contents, "short");

  // After a failed write into a missing folder only data.bin may remain, so neither write left a
  // temporary file.
  EXPECT_FALSE(WriteFileAtomic(site.root() + "/missing/data.bin", "x").ok());
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(site.root())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::set<std::string>{"data.bin"});

  EXPECT_TRUE(RemoveFile(path));
  EXPECT_FALSE(PathExists(path));
  EXPECT_FALSE(RemoveFile(path));
}

// All 200 names must differ, each file must be empty and sit in the given folder, and each name
// must be the prefix, one to four hex digits and ".tmp". A missing folder gives an empty path.
TEST(EnvTest, CreateUniqueFileMakesDistinctEmptyFiles) {
  testing::TempSite site;
  const std::regex name_form("PHO[0-9A-F]{1,4}\\.tmp");
  std::set<std::string> paths;
  for (int i = 0; i < 200; ++i) {
    std::string path = CreateUniqueFile(site.root(), "PHO");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(site.root()));
    EXPECT_TRUE(std::regex_match(fs::path(path).filename().string(), name_form)) << path;
    EXPECT_EQ(fs::file_size(path), 0u);
    paths.insert(path);
  }
  EXPECT_EQ(paths.size(), 200u);
  EXPECT_EQ(CreateUniqueFile(site.root() + "/missing", "PHO"), "");
}

}  // namespace
}  // namespace ostrel::platform
