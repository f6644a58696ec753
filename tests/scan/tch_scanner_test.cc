// The TCH back end on its fake "Scan.so": loading, photographing, splitting.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ostrel/scan_certificate.h"
#include "scan/scan_test_util.h"
#include "text/scan_texts.h"

namespace fs = std::filesystem;

namespace ostrel::testing {
namespace {

class TchScannerTest : public ScannerTest {
 protected:
  // Every test starts with the fake_tch module placed under the SDK name in the host folder.
  void SetUp() override { PlaceFakeSdk("fake_tch", kTchSdk); }
};

// FakeSdkCalls records load and unload events as well as entry points, while FakeSdkEntries
// records only the entry points. Loading passes the host's ScanLib/TCH/Scan folder to
// WT_LoadScanLibrary and leaves the working directory as it was. WT_ScanEnd and WT_FreeScanLibrary
// come only when the object is destroyed, followed by the unload.
TEST_F(TchScannerTest, LoadsInItsFolderAndEndsTheScannerOnceAtTheEnd) {
  const std::string before = CurrentDirectory();
  {
    CScanCertificate scanner(1, 0);
    EXPECT_STREQ(text::kScanCoreLoaded, scanner.GetLastErrorMsg());
    EXPECT_EQ(1, scanner.SelectScanner(nullptr));
    EXPECT_EQ(before, CurrentDirectory());
    EXPECT_EQ((Calls{"load", "WT_LoadScanLibrary\t" + Host("/ScanLib/TCH/Scan")}),
              FakeSdkCalls("Scan"));
  }
  EXPECT_EQ((Calls{"WT_LoadScanLibrary\t" + Host("/ScanLib/TCH/Scan"), "WT_ScanEnd",
                   "WT_FreeScanLibrary"}),
            FakeSdkEntries("Scan"));
  EXPECT_EQ("unload", FakeSdkCalls("Scan").back());
}

// There are three failure cases. With no module, nothing is called. The fake_tch_no_rotate module
// is loaded and unloaded at once. A nonzero WT_LoadScanLibrary result gives the core-load message.
// After any of them, SelectScanner and ScanImage return 0, and destruction adds no calls.
TEST_F(TchScannerTest, LoadFailuresReleaseAtOnce) {
  const struct {
    const char* fake;  // null: no module in place
    const char* script;
    const char* message;
    Calls calls;
  } cases[] = {
      {nullptr, "", text::kScanLibraryLoadFailed, {}},
      {"fake_tch_no_rotate", "", text::kScanLibraryLoadFailed, {"load", "unload"}},
      {"fake_tch",
       "WT_LoadScanLibrary=3\n",
       text::kScanCoreLoadFailed,
       {"load", "WT_LoadScanLibrary\t" + Host("/ScanLib/TCH/Scan"), "unload"}},
  };
  const std::string before = CurrentDirectory();
  for (const auto& c : cases) {
    // The module and the log are cleared first so each case's calls start empty.
    fs::remove(Host("/") + kTchSdk);
    fs::remove(site_.root() + "/fakes/Scan.log");
    if (c.fake != nullptr) PlaceFakeSdk(c.fake, kTchSdk);
    ScriptFakeSdk("Scan", c.script);
    {
      CScanCertificate scanner(1, 0);
      EXPECT_STREQ(c.message, scanner.GetLastErrorMsg());
      EXPECT_EQ(before, CurrentDirectory());
      EXPECT_EQ(c.calls, FakeSdkCalls("Scan"));
      EXPECT_EQ(0, scanner.SelectScanner(nullptr));
      EXPECT_STREQ(text::kScanNotLoaded, scanner.GetLastErrorMsg());
      char path[260] = "";
      EXPECT_EQ(0, scanner.ScanImage(path, 1, 0));
    }
    EXPECT_EQ(c.calls, FakeSdkCalls("Scan")) << "nothing more at the end";
  }
}

// The script makes WT_ScanImageEx write "jpeg bytes" to the path it receives. path starts as 260
// 'x' bytes with no terminator, so a success must write a complete terminated name. Here
// WT_ScanEnd follows the single scan while the object still exists.
TEST_F(TchScannerTest, PhotographsIntoATemporaryJpeg) {
  ScriptFakeSdk("Scan", "WT_ScanImageEx.write=jpeg bytes\n");
  CScanCertificate scanner(1, 0);
  char path[260];
  std::memset(path, 'x', sizeof path);
  ASSERT_EQ(1, scanner.ScanImage(path, 1, 0));
  EXPECT_STREQ(text::kScanDone, scanner.GetLastErrorMsg());
  EXPECT_EQ(Host("/temp"), fs::path(path).parent_path());
  EXPECT_EQ(".JPG", fs::path(path).extension());
  std::ifstream image(path);
  EXPECT_EQ("jpeg bytes", std::string(std::istreambuf_iterator<char>(image), {}));
  EXPECT_EQ((Calls{"WT_LoadScanLibrary\t" + Host("/ScanLib/TCH/Scan"), "WT_ScanStart",
                   std::string("WT_ScanImageEx\t") + path + "\t6", "WT_ScanEnd"}),
            FakeSdkEntries("Scan"));
}

// A negative scan result is formatted into the message, leaves path unchanged and still ends with
// WT_ScanEnd. A nonzero WT_ScanStart stops before WT_ScanImageEx, and no WT_ScanEnd is recorded
// while the object lives.
TEST_F(TchScannerTest, ScanFailuresAreTold) {
  {
    ScriptFakeSdk("Scan", "WT_ScanImageEx=-7\n");
    CScanCertificate scanner(1, 0);
    char path[260] = "kept";
    EXPECT_EQ(0, scanner.ScanImage(path, 1, 0));
    char expected[200];
    std::snprintf(expected, sizeof expected, text::kScanFailedWith, -7);
    EXPECT_STREQ(expected, scanner.GetLastErrorMsg());
    EXPECT_STREQ("kept", path);
    EXPECT_EQ("WT_ScanEnd", FakeSdkEntries("Scan").back()) << "ended whatever the scan gave";
  }
  fs::remove(site_.root() + "/fakes/Scan.log");
  ScriptFakeSdk("Scan", "WT_ScanStart=1\n");
  CScanCertificate scanner(1, 0);
  char path[260] = "kept";
  EXPECT_EQ(0, scanner.ScanImage(path, 1, 0));
  EXPECT_STREQ(text::kScanStartFailed, scanner.GetLastErrorMsg());
  EXPECT_EQ((Calls{"WT_LoadScanLibrary\t" + Host("/ScanLib/TCH/Scan"), "WT_ScanStart"}),
            FakeSdkEntries("Scan"));
}

// A plain file where host/temp belongs blocks the temporary name. The only entry reached is
// WT_LoadScanLibrary, so the scanner is never started.
TEST_F(TchScannerTest, NoTemporaryNameNoScan) {
  std::ofstream(Host("/temp")) << "a file where the folder belongs";
  CScanCertificate scanner(1, 0);
  char path[260] = "kept";
  EXPECT_EQ(0, scanner.ScanImage(path, 1, 0));
  EXPECT_STREQ(text::kScanNoTempName, scanner.GetLastErrorMsg());
  EXPECT_EQ(1u, FakeSdkEntries("Scan").size());
}

// Only a count of exactly one succeeds and writes the output name. Every other result leaves out
// as "kept". The name a.b.bmp becomes a.b_1.JPG, so only the last extension is dropped. The sheet,
// the temp folder and 0 are what reach WT_SpliteFile.
TEST_F(TchScannerTest, SplitSucceedsOnlyWithOneDocument) {
  const std::string sheet = site_.dir() + "/sheets/a.b.bmp";
  fs::create_directories(site_.dir() + "/sheets");
  std::ofstream(sheet) << "sheet";
  const struct {
    const char* script;
    int result;
    const char* message;
  } cases[] = {
      {"WT_SpliteFile.count=0\n", 0, text::kSplitNone},
      {"WT_SpliteFile.count=1\n", 1, text::kSplitDone},
      {"WT_SpliteFile.count=2\n", 0, text::kSplitSeveral},
      {"WT_SpliteFile=4\n", 0, text::kSplitFailed},
  };
  CScanCertificate scanner(1, 0);
  for (const auto& c : cases) {
    ScriptFakeSdk("Scan", c.script);
    char out[300] = "kept";
    EXPECT_EQ(c.result, scanner.SplitePhoto(const_cast<char*>(sheet.c_str()), out, sizeof out))
        << c.script;
    EXPECT_STREQ(c.message, scanner.GetLastErrorMsg());
    EXPECT_EQ(c.result == 1 ? Host("/temp/a.b_1.JPG") : "kept", std::string(out));
    EXPECT_EQ("WT_SpliteFile\t" + sheet + "\t" + Host("/temp") + "\t0",
              FakeSdkEntries("Scan").back());
  }
}

TEST_F(TchScannerTest, SplitWritesOnlyTheStatedSize) {
  CScanCertificate scanner(1, 0);
  const std::string sheet = site_.dir() + "/sheet";
  std::ofstream(sheet) << "sheet";
  char out[64];
  std::memset(out, '#', sizeof out);
  // A size of 10 gets the first 9 characters plus a terminator, and the 54 bytes after the stated
  // size keep their '#'.
  ASSERT_EQ(1, scanner.SplitePhoto(const_cast<char*>(sheet.c_str()), out, 10));
  EXPECT_EQ(Host("/temp/sheet_1.JPG").substr(0, 9), std::string(out));
  EXPECT_EQ(std::string(54, '#'), std::string(out + 10, 54));
  EXPECT_EQ(1, scanner.SplitePhoto(const_cast<char*>(sheet.c_str()), out, 0));
  EXPECT_EQ('/', out[0]);

  // A missing or null source fails before the SDK is called. The entries are the load plus only
  // the two splits that succeeded.
  char missing[] = "/nonexistent/sheet.bmp";
  EXPECT_EQ(0, scanner.SplitePhoto(missing, out, sizeof out));
  EXPECT_STREQ(text::kSplitNoSource, scanner.GetLastErrorMsg());
  EXPECT_EQ(0, scanner.SplitePhoto(nullptr, out, sizeof out));
  EXPECT_EQ(2, static_cast<int>(FakeSdkEntries("Scan").size()) - 1);
}

}  // namespace
}  // namespace ostrel::testing
