// The version data of the product's files: which file fills the
// card-interface slot and its flag, and what a file without data leaves.
#include "report/sibling_versions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "report_site.h"

namespace ostrel {
namespace {

using testing::kNorvexBuild;
using testing::kOstrelBuild;
using testing::kSaltrinBuild;
using testing::ReportSite;

// Siblings are placed in the listed order, and the card-interface slot ends with the build of the
// last of saltrin.dll, norvex.dll or ostrel.dll that has version data; norvex_read is set by
// norvex.dll, and a later ostrel.dll replaces the build but does not clear the flag.
TEST(SiblingVersionsTest, TheLastCardInterfaceFileReadFillsTheSlot) {
  // (fixture, sibling name) pairs in the host directory.
  using Files = std::vector<std::pair<std::string, std::string>>;
  // Each case gives a label for the trace, the (fixture, sibling name) files to place, and the
  // expected slot build and norvex flag.
  const struct {
    const char* what;
    Files files;
    int32_t card_interface;
    uint8_t norvex_read;
  } cases[] = {
      {"none", {}, 0, 0},
      {"saltrin only", {{"saltrin.dll", "saltrin.dll"}}, kSaltrinBuild, 0},
      {"norvex only", {{"norvex.dll", "norvex.dll"}}, kNorvexBuild, 1},
      {"both", {{"saltrin.dll", "saltrin.dll"}, {"norvex.dll", "norvex.dll"}}, kNorvexBuild, 1},
      {"ostrel.dll last keeps the flag",
       {{"norvex.dll", "norvex.dll"}, {"ostrel.dll", "ostrel.dll"}},
       kOstrelBuild,
       1},
      {"a file without data changes nothing",
       {{"saltrin.dll", "saltrin.dll"},
        {"no_translation.dll", "norvex.dll"},
        {"no_resource.dll", "ostrel.dll"}},
       kSaltrinBuild,
       0},
      {"a file that is not PE", {{"saltrin.rc.txt", "norvex.dll"}}, 0, 0},
  };
  // In the case "a file without data changes nothing", fixtures without version data placed under
  // the names norvex.dll and ostrel.dll leave saltrin's build and a zero flag, so a matching name
  // alone neither fills the slot nor sets the flag.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh site for each case, so no sibling from an earlier case is left in the host
    // directory.
    ReportSite site;
    for (const auto& [fixture, name] : c.files) {
      // A .txt fixture is not copied; instead a file that starts with "MZ" and holds nothing more
      // is written under the sibling name, and the case expects zeros for it.
      if (fixture.ends_with(".txt")) {
        std::ofstream(site.temp().host_dir() + "/" + name) << "MZ but nothing more";
      } else {
        site.AddSibling(fixture, name);
      }
    }
    const SiblingVersions versions = GatherSiblingVersions(site.temp().host_dir());
    EXPECT_EQ(versions.card_interface_build, c.card_interface);
    EXPECT_EQ(versions.norvex_read, c.norvex_read);
    // No case places a file named pellion.dll, so pellion_build stays 0 throughout.
    EXPECT_EQ(versions.pellion_build, 0);
  }
}

TEST(SiblingVersionsTest, EachFileKeepsItsBuildAndAVersionTextCutToItsSlot) {
  ReportSite site;
  site.AddSibling("qelkavenor.exe");
  site.AddSibling("pellion.dll");
  SiblingVersions versions = GatherSiblingVersions(site.temp().host_dir());
  // files[0] holds the qelkavenor.exe entry and files[4] the pellion.dll entry, as the two checks
  // show.
  EXPECT_EQ(versions.files[0].private_build, 100);
  EXPECT_STREQ(versions.files[0].version, "3.0.0.100");
  // "beta" is no number; "4.12.65535.7" is longer than the slot.
  EXPECT_EQ(versions.pellion_build, 0);
  // The version text is cut to its first nine characters, so "4.12.65535.7" is kept as
  // "4.12.6553".
  EXPECT_STREQ(versions.files[4].version, "4.12.6553");
  EXPECT_EQ(versions.card_interface_build, 0);

  // The pellion slot follows the file name, not the contents: saltrin.dll's data placed as
  // pellion.dll gives pellion_build saltrin's build, while the card-interface slot stays 0 because
  // no file under a card-interface name is present.
  site.AddSibling("saltrin.dll", "pellion.dll");
  versions = GatherSiblingVersions(site.temp().host_dir());
  EXPECT_EQ(versions.pellion_build, kSaltrinBuild);
  EXPECT_EQ(versions.card_interface_build, 0);
}

// ProcessSiblingVersions reads the host directory on its first call and gives back the same object
// afterwards, as the compared addresses show, so neither a replaced saltrin.dll nor a newly added
// norvex.dll is seen later.
TEST(SiblingVersionsTest, GatheredOncePerProcess) {
  ReportSite site;
  site.AddSibling("saltrin.dll");
  const SiblingVersions& first = ProcessSiblingVersions();
  EXPECT_EQ(first.card_interface_build, kSaltrinBuild);
  // A file replaced while the host runs keeps its old numbers.
  site.AddSibling("norvex.dll", "saltrin.dll");
  site.AddSibling("norvex.dll");
  const SiblingVersions& again = ProcessSiblingVersions();
  EXPECT_EQ(&again, &first);
  EXPECT_EQ(again.card_interface_build, kSaltrinBuild);
  EXPECT_EQ(again.norvex_read, 0);
}

}  // namespace
}  // namespace ostrel
