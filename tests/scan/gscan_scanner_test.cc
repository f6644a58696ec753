// The GScan back end on its fake, and what every back end shares: objects
// that load nothing, and copies that share one loaded SDK.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ostrel/scan_certificate.h"
#include "scan/scan_test_util.h"
#include "text/scan_texts.h"

namespace fs = std::filesystem;

namespace ostrel::testing {
namespace {

class GScanScannerTest : public ScannerTest {
 protected:
  // Every test in this fixture first places the fake GScan SDK under the SDK's file name in the
  // host directory.
  void SetUp() override { PlaceFakeSdk("fake_gscan", kGScanSdk); }
};

TEST_F(GScanScannerTest, TellsTheSdkWhereItsDeviceLibrariesLie) {
  // The pair from GetDeviceSign picks the folder passed to InputDllPath: both parts give
  // /scanlib/<first>/<second>/, a first part alone gives /scanlib/<first>/, and with no first part
  // the host root "/" is used even when a second part is set.
  const struct {
    const char* script;
    std::string folder;
  } cases[] = {
      {"GetDeviceSign.first=dev\nGetDeviceSign.second=m1\n", "/scanlib/dev/m1/"},
      {"GetDeviceSign.first=dev\n", "/scanlib/dev/"},
      {"GetDeviceSign.second=m1\n", "/"},
      {"", "/"},
  };
  for (const auto& c : cases) {
    // Removing the fake's log before each case keeps earlier cases' calls out of the comparison.
    fs::remove(site_.root() + "/fakes/GScan_Qel.log");
    ScriptFakeSdk("GScan_Qel", c.script);
    CScanCertificate scanner(1, 2);
    // All three calls happen inside the constructor, in this order: GetDeviceSign with two
    // 256-byte buffers, InputDllPath, then QelScanLoad.
    EXPECT_EQ((Calls{"GetDeviceSign\t256\t256", "InputDllPath\t" + Host(c.folder), "QelScanLoad"}),
              FakeSdkEntries("GScan_Qel"));
  }
}

// One successful identification frees and unloads the SDK, so a second identification returns 0
// without reaching the SDK, and the call log stays as it was.
TEST_F(GScanScannerTest, ASuccessfulIdentificationReleasesTheSdk) {
  ScriptFakeSdk("GScan_Qel", "ScanIdentify.szName=WANG Wu\nScanIdentify.szCertNo=E1234\n");
  CScanCertificate scanner(1, 2);
  tagIDCARD_ALL_NORMAL record = {};
  char text[] = "host text";
  ASSERT_EQ(1, scanner._GScan_Qel_ScanAndIdentify(text, record, 7));
  EXPECT_STREQ("WANG Wu", record.szName);
  EXPECT_STREQ("E1234", record.szCertNo);
  const Calls after_first = FakeSdkCalls("GScan_Qel");
  // The caller's text and the trailing int reach ScanIdentify unchanged.
  EXPECT_EQ((Calls{"ScanIdentify\thost text\t7", "QelScanFree", "unload"}), Last(after_first, 3));
  EXPECT_EQ(0, scanner._GScan_Qel_ScanAndIdentify(text, record, 7));
  EXPECT_EQ(after_first, FakeSdkCalls("GScan_Qel")) << "no SDK call once released";
}

// A nonzero ScanIdentify result makes the call return 0, and the SDK's GetLastErrorMsg text, read
// into a 200-byte buffer, becomes the object's message.
TEST_F(GScanScannerTest, AFailedIdentificationCarriesTheSdksMessage) {
  ScriptFakeSdk("GScan_Qel", "ScanIdentify=5\nGetLastErrorMsg.text=no card\n");
  {
    CScanCertificate scanner(1, 2);
    tagIDCARD_ALL_NORMAL record = {};
    EXPECT_EQ(0, scanner._GScan_Qel_ScanAndIdentify(nullptr, record, 0));
    EXPECT_STREQ("no card", scanner.GetLastErrorMsg());
    EXPECT_EQ("GetLastErrorMsg\t200", FakeSdkEntries("GScan_Qel").back());

    ScriptFakeSdk("GScan_Qel", "ScanIdentify=5\nGetLastErrorMsg.fill=E\n");
    EXPECT_EQ(0, scanner._GScan_Qel_ScanAndIdentify(nullptr, record, 0));
    // A message that fills the SDK's buffer is kept to 199 characters.
    EXPECT_EQ(std::string(199, 'E'), scanner.GetLastErrorMsg());
  }
  // A failed identification does not release the SDK; only destroying the object at the end of the
  // block frees and unloads it.
  EXPECT_EQ((Calls{"QelScanFree", "unload"}), Last(FakeSdkCalls("GScan_Qel"), 2));
}

// Each load failure sets its own message, which stays set through a refused identification: no
// library in place (no calls at all), a library without InputDllPath (loaded and unloaded with
// nothing called), and QelScanLoad returning 0 after the calls before it, followed by an unload.
TEST_F(GScanScannerTest, LoadFailures) {
  const struct {
    const char* fake;  // null: none in place
    const char* script;
    const char* message;
    Calls calls;  // over the object's whole life
  } cases[] = {
      {nullptr, "", text::kGScanLoadFailed, {}},
      {"fake_gscan_no_inputdllpath", "", text::kGScanEntriesMissing, {"load", "unload"}},
      {"fake_gscan",
       "QelScanLoad=0\n",
       text::kGScanCoreFailed,
       {"load", "GetDeviceSign\t256\t256", "InputDllPath\t" + Host("/"), "QelScanLoad", "unload"}},
  };
  for (const auto& c : cases) {
    // Removing both the library and the log makes every case start with nothing in place.
    fs::remove(Host("/") + kGScanSdk);
    fs::remove(site_.root() + "/fakes/GScan_Qel.log");
    if (c.fake != nullptr) PlaceFakeSdk(c.fake, kGScanSdk);
    ScriptFakeSdk("GScan_Qel", c.script);
    {
      CScanCertificate scanner(1, 2);
      EXPECT_STREQ(c.message, scanner.GetLastErrorMsg());
      tagIDCARD_ALL_NORMAL record = {};
      EXPECT_EQ(0, scanner._GScan_Qel_ScanAndIdentify(nullptr, record, 0));
      EXPECT_STREQ(c.message, scanner.GetLastErrorMsg());
    }
    EXPECT_EQ(c.calls, FakeSdkCalls("GScan_Qel"));
  }
}

// Load flag 0 loads nothing whatever the type, and load 1 with type -1 loads nothing either; the
// message starts empty and becomes kScanNotLoaded once an operation is refused, every operation
// returns 0 except IDR_IsCopy's -1, and the path buffer is never written.
TEST_F(ScannerTest, ObjectsThatLoadNothingRefuseToScan) {
  PlaceFakeSdk("fake_tch", kTchSdk);
  PlaceIdiwayFakes();
  PlaceFakeSdk("fake_gscan", kGScanSdk);
  for (const auto& [load, type] :
       std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, -1}}) {
    {
      CScanCertificate scanner(load, type);
      EXPECT_STREQ("", scanner.GetLastErrorMsg());
      char path[260] = "kept";
      tagIDCARD_ALL_NORMAL record = {};
      EXPECT_EQ(0, scanner.SelectScanner(nullptr));
      EXPECT_STREQ(text::kScanNotLoaded, scanner.GetLastErrorMsg());
      EXPECT_EQ(0, scanner.ScanImage(path, 1, 0));
      EXPECT_EQ(0, scanner.ReadInfo(path, &record));
      EXPECT_EQ(0, scanner.SplitePhoto(path, path, sizeof path));
      EXPECT_STREQ(text::kScanNotLoaded, scanner.GetLastErrorMsg());
      EXPECT_EQ(0, scanner.GetCertInfo(1, path, &record));
      EXPECT_EQ(0, scanner.BmpToJpg(path, path));
      EXPECT_EQ(-1, scanner.IDR_IsCopy(path, path));
      EXPECT_EQ(0, scanner._GScan_Qel_ScanAndIdentify(path, record, 0));
      EXPECT_STREQ("kept", path);
    }
    // No fake module records any call, not even a load.
    for (const char* module : {"Scan", "IDRCore", "IDRCheck", "WSOCR", "GScan_Qel"}) {
      EXPECT_TRUE(FakeSdkCalls(module).empty()) << module;
    }
  }
}

// The TCH object refuses ReadInfo, GetCertInfo, BmpToJpg and the GScan identification; the GScan
// object refuses the first three and also ScanImage and SplitePhoto.
TEST_F(ScannerTest, OperationsOfAnotherBackEndFail) {
  PlaceFakeSdk("fake_tch", kTchSdk);
  PlaceFakeSdk("fake_gscan", kGScanSdk);
  CScanCertificate tch(1, 0);
  CScanCertificate gscan(1, 2);
  char path[260] = "kept";
  tagIDCARD_ALL_NORMAL record = {};
  for (CScanCertificate* scanner : {&tch, &gscan}) {
    EXPECT_EQ(0, scanner->ReadInfo(path, &record));
    EXPECT_STREQ(text::kScanNotLoaded, scanner->GetLastErrorMsg());
    EXPECT_EQ(0, scanner->GetCertInfo(1, path, &record));
    EXPECT_EQ(0, scanner->BmpToJpg(path, path));
  }
  EXPECT_EQ(0, gscan.ScanImage(path, 1, 0));
  EXPECT_EQ(0, gscan.SplitePhoto(path, path, sizeof path));
  EXPECT_EQ(0, tch._GScan_Qel_ScanAndIdentify(path, record, 0));
  EXPECT_STREQ("kept", path);
}

// Copies and assignments share one loaded SDK: destroying the original and assigning an unloaded
// object each drop one share, and the SDK is closed and unloaded only when the last holder,
// assigned, lets go.
TEST_F(ScannerTest, CopiesShareTheSdkAndTheLastReleasesItOnce) {
  PlaceIdiwayFakes();
  auto* original = new CScanCertificate(1, 1);
  CScanCertificate copy(*original);
  CScanCertificate assigned(0, 0);
  assigned = copy;
  delete original;
  // Copying and assigning made no Device_Open call beyond the constructor's one.
  EXPECT_EQ((Calls{"Device_Open\t" + site_.host_dir()}), FakeSdkEntries("IDRCore"));
  char path[260] = "";
  tagIDCARD_ALL_NORMAL record = {};
  ASSERT_EQ(1, copy.ReadInfo(path, &record));
  {
    CScanCertificate inner(copy);
    // Assigning between two holders of the same SDK leaves it loaded; ReadInfo still works after
    // both inner objects are gone.
    inner = assigned;  // the same SDK: still shared
  }
  {
    CScanCertificate inner(assigned);
    // Assigning an unloaded object drops this object's share and makes it refuse to scan.
    inner = CScanCertificate(0, 0);  // lets go of its share
    EXPECT_EQ(0, inner.SelectScanner(nullptr));
  }
  // A copy captured by value into another thread holds its own share and reads through it.
  std::thread([copy]() mutable {
    char path[260] = "";
    tagIDCARD_ALL_NORMAL record = {};
    EXPECT_EQ(1, copy.ReadInfo(path, &record));
  }).join();
  ASSERT_EQ(1, assigned.ReadInfo(path, &record));
  // Self-assignment keeps the share; the following assignment then drops it, and assigned still
  // works afterwards.
  copy = copy;
  copy = CScanCertificate(0, 0);
  EXPECT_EQ(1, assigned.SelectScanner(nullptr));
  // On the idiway back end SelectScanner reaches the SDK as a Get_TermbData call with an empty
  // path.
  EXPECT_EQ("Get_TermbData\t", FakeSdkCalls("IDRCore").back());
  assigned = CScanCertificate(0, 0);
  EXPECT_EQ((Calls{"Device_Close", "unload"}), Last(FakeSdkCalls("IDRCore"), 2));
  // Each idiway module is unloaded exactly once, and the OCR engine is closed once.
  for (const char* module : {"IDRCore", "IDRCheck", "WSOCR"}) {
    EXPECT_EQ(1, Count(FakeSdkCalls(module), "unload")) << module;
  }
  EXPECT_EQ(1, Count(FakeSdkCalls("WSOCR"), "WS_CloseOCR"));
}

// A TCH loader and an idiway loader run 150 times each at once; the working directory ends as it
// began, each TCH load names the TCH folder, and each idiway load opens the device in the host
// directory.
TEST_F(ScannerTest, LoadersInTwoThreadsEachLoadInTheirOwnFolder) {
  PlaceFakeSdk("fake_tch", kTchSdk);
  PlaceIdiwayFakes();
  // With Device_Open returning 1 the idiway load stops right after opening the device.
  ScriptFakeSdk("IDRCore", "Device_Open=1\n");  // the idiway load stops early
  const std::string before = CurrentDirectory();
  constexpr int kLoads = 150;
  std::thread tch([] {
    for (int i = 0; i < kLoads; ++i) CScanCertificate scanner(1, 0);
  });
  for (int i = 0; i < kLoads; ++i) CScanCertificate scanner(1, 1);
  tch.join();
  EXPECT_EQ(before, CurrentDirectory());
  Calls tch_loads;
  for (const std::string& call : FakeSdkEntries("Scan")) {
    if (call.starts_with("WT_LoadScanLibrary")) tch_loads.push_back(call);
  }
  EXPECT_EQ(Calls(kLoads, "WT_LoadScanLibrary\t" + Host("/ScanLib/TCH/Scan")), tch_loads);
  EXPECT_EQ(Calls(kLoads, "Device_Open\t" + site_.host_dir()), FakeSdkEntries("IDRCore"));
}

}  // namespace
}  // namespace ostrel::testing
