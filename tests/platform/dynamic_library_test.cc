// Loading plug-in modules at run time, with the fake modules built beside
// the tests.
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <fstream>

#include "fakes/relay/relay_fakes.h"
#include "testing/temp_site.h"

namespace ostrel::platform {
namespace {

using testing::FakeModuleCalls;
using testing::FakeModulePath;

// Symbol looks names up in the opened module only. A name that only the module's dependencies
// export comes back null, and so do an unknown name and a null name.
TEST(DynamicLibraryTest, FindsOnlyWhatTheModuleItselfExports) {
  testing::TempSite site;
  DynamicLibrary library;
  ASSERT_TRUE(library.Open(FakeModulePath("fake_jubao_no_sendmsg.so")).ok());
  EXPECT_NE(library.Symbol("setnetbarid"), nullptr);
  // The C library, which the module depends on, has a "sendmsg" of its own.
  EXPECT_EQ(library.Symbol("sendmsg"), nullptr);
  EXPECT_EQ(library.Symbol("no_such_entry"), nullptr);
  EXPECT_EQ(library.Symbol(nullptr), nullptr);
}

// The fake module records each load, call and unload, and FakeModuleCalls reads that record back,
// so the test can tell when unloading really happened.
TEST(DynamicLibraryTest, UnloadsOnCloseAndHandsOwnershipOn) {
  testing::TempSite site;
  DynamicLibrary moved_to;
  {
    DynamicLibrary library;
    ASSERT_TRUE(library.Open(FakeModulePath("fake_jubao.so")).ok());
    // Moving hands the loaded module to moved_to and leaves the source closed, so destroying the
    // source at the end of the block must not unload it.
    moved_to = std::move(library);
    EXPECT_FALSE(library.is_open());
  }
  // A single recorded call, the load, shows the module survived the destruction of the moved-from
  // object.
  ASSERT_EQ(FakeModuleCalls("jubao").size(), 1u);  // still loaded
  using SendMsg = int (*)(const char*);
  auto send = moved_to.Get<SendMsg>("sendmsg");
  ASSERT_NE(send, nullptr);
  EXPECT_EQ(send("hello"), 1);
  // Close unloads at once: afterwards Symbol returns null and the record ends with "unload".
  moved_to.Close();
  EXPECT_FALSE(moved_to.is_open());
  EXPECT_EQ(moved_to.Symbol("sendmsg"), nullptr);
  auto calls = FakeModuleCalls("jubao");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0][0], "load");
  EXPECT_EQ(calls[1], (std::vector<std::string>{"sendmsg", "hello"}));
  EXPECT_EQ(calls[2][0], "unload");
}

// Both failures name the path in the status text, and a failed Open leaves the object closed.
TEST(DynamicLibraryTest, MissingOrBrokenModulesDoNotLoadAndSayWhy) {
  testing::TempSite site;
  DynamicLibrary library;
  const Status missing = library.Open(site.host_dir() + "/missing.so");
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.ToString().find("missing.so"), std::string::npos) << missing.ToString();
  std::string broken = site.host_dir() + "/broken.so";
  std::ofstream(broken) << "not a module";
  const Status refused = library.Open(broken);
  EXPECT_FALSE(refused.ok());
  EXPECT_NE(refused.ToString().find("broken.so"), std::string::npos) << refused.ToString();
  EXPECT_FALSE(library.is_open());
  EXPECT_EQ(library.Symbol("sendmsg"), nullptr);
}

}  // namespace
}  // namespace ostrel::platform
