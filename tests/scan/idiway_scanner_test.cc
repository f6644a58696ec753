// The idiway back end on its fakes: the chip read with its retries, the
// camera, recognition into the record, the licence engine, the copy check.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ostrel/scan_certificate.h"
#include "scan/scan_test_util.h"
#include "text/scan_texts.h"

namespace fs = std::filesystem;

namespace ostrel::testing {
namespace {

// Builds an expected message from the library's own template; text beyond 199 characters is cut.
std::string Formatted(const char* format, int value) {
  char text[200];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Every byte, padding included, is '?', so Unchanged can tell a record that no call wrote to.
tagIDCARD_ALL_NORMAL Marked() {
  tagIDCARD_ALL_NORMAL record;
  std::memset(&record, '?', sizeof record);
  return record;
}

// True only when no byte of the record differs from the '?' pattern.
bool Unchanged(const tagIDCARD_ALL_NORMAL& record) {
  const tagIDCARD_ALL_NORMAL marked = Marked();
  return std::memcmp(&record, &marked, sizeof record) == 0;
}

class IdiwayScannerTest : public ScannerTest {
 protected:
  void SetUp() override { PlaceIdiwayFakes(); }
};

// Load flag 1 with type 1 loads IDRCore, IDRCheck and WSOCR, opens the device in the host
// directory and starts the OCR engine, leaving the working directory as it was; destruction closes
// the device and the engine and unloads each module once.
TEST_F(IdiwayScannerTest, LoadsCoreCheckAndEngineAndReleasesEachOnce) {
  const std::string before = CurrentDirectory();
  {
    CScanCertificate scanner(1, 1);
    EXPECT_STREQ(text::kScanCoreLoaded, scanner.GetLastErrorMsg());
    EXPECT_EQ(before, CurrentDirectory());
    EXPECT_EQ((Calls{"load", "Device_Open\t" + site_.host_dir()}), FakeSdkCalls("IDRCore"));
    EXPECT_EQ((Calls{"load"}), FakeSdkCalls("IDRCheck"));
    EXPECT_EQ((Calls{"load", "WS_StartupOCR"}), FakeSdkCalls("WSOCR"));
  }
  EXPECT_EQ((Calls{"load", "Device_Open\t" + site_.host_dir(), "Device_Close", "unload"}),
            FakeSdkCalls("IDRCore"));
  EXPECT_EQ((Calls{"load", "unload"}), FakeSdkCalls("IDRCheck"));
  EXPECT_EQ((Calls{"load", "WS_StartupOCR", "WS_CloseOCR", "unload"}), FakeSdkCalls("WSOCR"));
}

TEST_F(IdiwayScannerTest, ADeviceThatWillNotOpenKeepsTheCoreUntilTheEnd) {
  // Device_Open returning 2 fails the start: IDRCheck is never loaded and operations are refused.
  ScriptFakeSdk("IDRCore", "Device_Open=2\n");
  const std::string before = CurrentDirectory();
  {
    CScanCertificate scanner(1, 1);
    EXPECT_STREQ(text::kScanStartFailed, scanner.GetLastErrorMsg());
    EXPECT_EQ(before, CurrentDirectory());
    EXPECT_EQ((Calls{"load", "Device_Open\t" + site_.host_dir()}), FakeSdkCalls("IDRCore"));
    EXPECT_TRUE(FakeSdkCalls("IDRCheck").empty());
    char path[260] = "";
    tagIDCARD_ALL_NORMAL record = Marked();
    EXPECT_EQ(0, scanner.ReadInfo(path, &record));
    EXPECT_STREQ(text::kScanNotLoaded, scanner.GetLastErrorMsg());
  }
  EXPECT_EQ("unload", FakeSdkCalls("IDRCore").back());
  // The entries, which leave out load and unload, hold only Device_Open, so the core is unloaded
  // without Device_Close.
  EXPECT_EQ(2u, FakeSdkEntries("IDRCore").size() + 1) << "no Device_Close";
}

// Only the core is required: without BmpToJpg in it and without IDRCheck and WSOCR the load still
// succeeds, BmpToJpg returns 0, IDR_IsCopy -1, and kind 99 fails with kLicenseLibraryMissing
// without touching the record.
TEST_F(IdiwayScannerTest, OptionalPartsMayBeMissing) {
  PlaceFakeSdk("fake_idr_core_no_bmptojpg", kIdrCoreSdk);
  fs::remove(Host("/") + kIdrCheckSdk);
  fs::remove(Host("/") + kWsOcrSdk);
  CScanCertificate scanner(1, 1);
  EXPECT_STREQ(text::kScanCoreLoaded, scanner.GetLastErrorMsg());
  char a[] = "a.bmp";
  char b[] = "b.jpg";
  EXPECT_EQ(0, scanner.BmpToJpg(a, b));
  EXPECT_EQ(-1, scanner.IDR_IsCopy(a, b));
  tagIDCARD_ALL_NORMAL record = Marked();
  EXPECT_EQ(0, scanner.GetCertInfo(99, a, &record));
  EXPECT_STREQ(text::kLicenseLibraryMissing, scanner.GetLastErrorMsg());
  EXPECT_TRUE(Unchanged(record));
}

// A core without Device_Open is unloaded at once, and IDRCheck is never loaded.
TEST_F(IdiwayScannerTest, ACoreWithoutARequiredEntryIsReleased) {
  PlaceFakeSdk("fake_idr_core_no_device_open", kIdrCoreSdk);
  CScanCertificate scanner(1, 1);
  EXPECT_STREQ(text::kScanLibraryLoadFailed, scanner.GetLastErrorMsg());
  EXPECT_EQ((Calls{"load", "unload"}), FakeSdkCalls("IDRCore"));
  EXPECT_TRUE(FakeSdkCalls("IDRCheck").empty());
}

// IDR_IsCopy hands its two texts to the SDK in reverse order and reports any nonzero result, -1
// included, as 1; BmpToJpg hands them over in order.
TEST_F(IdiwayScannerTest, ConvertsAndChecksCopiesWithTheTextsSwapped) {
  char a[] = "first";
  char b[] = "second";
  {
    CScanCertificate scanner(1, 1);
    const struct {
      const char* script;
      int result;
    } copies[] = {{"IDR_IsCopy=5\n", 1}, {"IDR_IsCopy=0\n", 0}, {"IDR_IsCopy=-1\n", 1}};
    for (const auto& c : copies) {
      ScriptFakeSdk("IDRCheck", c.script);
      EXPECT_EQ(c.result, scanner.IDR_IsCopy(a, b)) << c.script;
      EXPECT_EQ("IDR_IsCopy\tsecond\tfirst", FakeSdkEntries("IDRCheck").back());
    }
    // Successive BmpToJpg calls return 0 and then 9, and only the 0 gives 1.
    ScriptFakeSdk("IDRCore", "BmpToJpg=0,9\n");
    EXPECT_EQ(1, scanner.BmpToJpg(a, b));
    EXPECT_EQ(0, scanner.BmpToJpg(a, b));
    EXPECT_EQ("BmpToJpg\tfirst\tsecond", FakeSdkEntries("IDRCore").back());
  }
  // Without the IDR_IsCopy entry the check returns -1, as it does without the module.
  PlaceFakeSdk("fake_idr_check_no_iscopy", kIdrCheckSdk);
  CScanCertificate without_entry(1, 1);
  EXPECT_EQ(-1, without_entry.IDR_IsCopy(a, b));
}

// Get_TermbData fails four times and succeeds on the fifth; with a 300 ms wait after each failure
// the read takes at least 4 * 300 = 1200 ms and less than 1500 ms.
TEST_F(IdiwayScannerTest, ChipReadRetriesEvery300Milliseconds) {
  ScriptFakeSdk("IDRCore",
                "Get_TermbData=1,1,1,1,0\n"
                "Get_TermbData.slot0=ZHANG San\n"
                "Get_TermbData.slot1=M\n"
                "Get_TermbData.slot2=Han\n"
                "Get_TermbData.slot3=19900101\n"
                "Get_TermbData.slot4=1 Road\n"
                "Get_TermbData.slot5=110101199001010011\n"
                "Get_TermbData.slot6=Police\n"
                "Get_TermbData.slot7=20200101\n"
                "Get_TermbData.slot8=20300101\n"
                "Get_TermbData.path=/rewritten/photo.bmp\n");
  CScanCertificate scanner(1, 1);
  char path[260] = "/given/photo.bmp";
  tagIDCARD_ALL_NORMAL record = Marked();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(1, scanner.ReadInfo(path, &record));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(4 * 300));
  EXPECT_LT(waited, std::chrono::milliseconds(5 * 300));
  EXPECT_STREQ(text::kChipReadDone, scanner.GetLastErrorMsg());
  const Calls calls = FakeSdkEntries("IDRCore");
  // The first entry is the constructor's Device_Open, so the rest are the five reads, each given
  // the caller's path.
  EXPECT_EQ(Calls(5, "Get_TermbData\t/given/photo.bmp"), Calls(calls.begin() + 1, calls.end()));
  // The path the SDK rewrote is copied back into the caller's buffer; slots 0 to 8 go to name,
  // sex, nation, birth, address, number and the three texts.
  EXPECT_STREQ("/rewritten/photo.bmp", path);
  EXPECT_STREQ("ZHANG San", record.szName);
  EXPECT_STREQ("M", record.szSex);
  EXPECT_STREQ("Han", record.szNation);
  EXPECT_STREQ("19900101", record.szBirth);
  EXPECT_STREQ("1 Road", record.szAddress);
  EXPECT_STREQ("110101199001010011", record.szCertNo);
  EXPECT_STREQ("Police", record.szText1);
  EXPECT_STREQ("20200101", record.szText2);
  EXPECT_STREQ("20300101", record.szText3);
}

// Twenty failed reads, plus the Device_Open entry making 21, end with kChipReadFailed and leave
// both path and record untouched.
TEST_F(IdiwayScannerTest, ChipReadGivesUpAfterTwentyAttempts) {
  ScriptFakeSdk("IDRCore", "Get_TermbData=1\n");
  CScanCertificate scanner(1, 1);
  char path[260] = "kept";
  tagIDCARD_ALL_NORMAL record = Marked();
  EXPECT_EQ(0, scanner.ReadInfo(path, &record));
  EXPECT_STREQ(text::kChipReadFailed, scanner.GetLastErrorMsg());
  EXPECT_EQ(21u, FakeSdkEntries("IDRCore").size());
  EXPECT_STREQ("kept", path);
  EXPECT_TRUE(Unchanged(record));
}

// Unterminated SDK texts are cut inside their fields: the name to 39 characters, the third text to
// 99, and the address to the 128 characters of its slot. The unterminated 260-byte path reaches
// the SDK as its first 259 characters, and the rewritten path comes back as 259.
TEST_F(IdiwayScannerTest, UnterminatedSdkTextsStayInsideTheirFields) {
  // Every slot and the path buffer filled to the end without a terminator.
  ScriptFakeSdk("IDRCore",
                "Get_TermbData.fill=X\nGet_TermbData.pathfill=P\n"
                "Get_IdcData.fill=Y\nGet_MiscData.fill=Z\n");
  CScanCertificate scanner(1, 1);
  std::vector<char> path(260, 'Q');  // a path without a terminator, on the heap
  tagIDCARD_ALL_NORMAL record = Marked();
  ASSERT_EQ(1, scanner.ReadInfo(path.data(), &record));
  EXPECT_EQ(std::string(259, 'P'), std::string(path.data()));
  EXPECT_EQ(std::string(39, 'X'), record.szName);
  EXPECT_EQ(std::string(128, 'X'), record.szAddress);  // the slot's end
  EXPECT_EQ(std::string(99, 'X'), record.szText3);
  EXPECT_EQ("Get_TermbData\t" + std::string(259, 'Q'), FakeSdkEntries("IDRCore").back());

  char image[] = "card.jpg";
  ASSERT_EQ(1, scanner.GetCertInfo(1, image, &record));
  // Kind 1 fills the sex field with 9 characters of an unterminated slot.
  EXPECT_EQ(std::string(39, 'Y'), record.szName);
  EXPECT_EQ(std::string(9, 'Y'), record.szSex);
  ASSERT_EQ(1, scanner.GetCertInfo(5, image, &record));
  // Kind 5 joins two slots for the name before cutting it; the sex is empty because "ZZZ..." is
  // neither "F" nor "M", and the address keeps 199 characters.
  EXPECT_EQ(std::string(39, 'Z'), record.szName);  // two slots joined, then cut
  EXPECT_STREQ("", record.szSex);
  EXPECT_EQ(std::string(199, 'Z'), record.szAddress);
}

// Kinds 1, 2, 12 and 99 use Get_IdcPic with colour 0 and Get_ColorPic otherwise, which adds an
// empty last argument; kinds 3, 4 and 5 use Get_MiscPic whatever the colour. The caller's path is
// passed through and left as given.
TEST_F(IdiwayScannerTest, PhotographsToTheCallersFileByKind) {
  const struct {
    int kind;
    int color;
    std::string call;
  } cases[] = {
      {1, 0, "Get_IdcPic\t1\t"},   {2, 0, "Get_IdcPic\t2\t"},   {12, 0, "Get_IdcPic\t12\t"},
      {99, 0, "Get_IdcPic\t99\t"}, {1, 1, "Get_ColorPic\t1\t"}, {99, 2, "Get_ColorPic\t99\t"},
      {5, 0, "Get_MiscPic\t5\t"},  {5, 1, "Get_MiscPic\t5\t"},  {3, 0, "Get_MiscPic\t3\t"},
  };
  CScanCertificate scanner(1, 1);
  const std::string target = site_.dir() + "/card.jpg";
  for (const auto& c : cases) {
    char path[260];
    std::snprintf(path, sizeof path, "%s", target.c_str());
    ASSERT_EQ(1, scanner.ScanImage(path, c.kind, c.color));
    EXPECT_STREQ(text::kScanDone, scanner.GetLastErrorMsg());
    EXPECT_EQ(target, path);
    EXPECT_EQ(c.call + target + (c.call.starts_with("Get_Color") ? "\t" : ""),
              FakeSdkEntries("IDRCore").back());
  }
  // A path that fills its buffer names the file by its first 259 characters.
  std::vector<char> full(260, 'a');
  ASSERT_EQ(1, scanner.ScanImage(full.data(), 1, 0));
  EXPECT_EQ("Get_IdcPic\t1\t" + std::string(259, 'a'), FakeSdkEntries("IDRCore").back());
  EXPECT_EQ(std::string(259, 'a'), full.data());

  // A Get_MiscPic result of -2 fails the scan, and the message carries that code through
  // kScanFailedWith.
  ScriptFakeSdk("IDRCore", "Get_MiscPic=-2\n");
  char path[260] = "x.jpg";
  EXPECT_EQ(0, scanner.ScanImage(path, 4, 0));
  EXPECT_EQ(Formatted(text::kScanFailedWith, -2), scanner.GetLastErrorMsg());
}

// Identity cards map slot 1 to name, 2 to sex, 4 to nation, 3 to birth, 7 to address, 5, 6 and 9
// to the three texts and 8 to the number; slots 0 and 10 are not used.
TEST_F(IdiwayScannerTest, RecognisesIdentityCardsFromTheImageTable) {
  std::string script;
  for (int slot = 0; slot <= 10; ++slot) {
    script += "Get_IdcData.slot" + std::to_string(slot) + "=s" + std::to_string(slot) + "\n";
  }
  ScriptFakeSdk("IDRCore", script);
  CScanCertificate scanner(1, 1);
  char image[] = "/scans/card.jpg";
  tagIDCARD_ALL_NORMAL record = Marked();
  ASSERT_EQ(1, scanner.GetCertInfo(2, image, &record));
  EXPECT_STREQ(text::kRecognitionDone, scanner.GetLastErrorMsg());
  // Get_IdcData gets the kind, the image and two empty arguments.
  EXPECT_EQ("Get_IdcData\t2\t/scans/card.jpg\t\t", FakeSdkEntries("IDRCore").back());
  EXPECT_STREQ("s1", record.szName);
  EXPECT_STREQ("s2", record.szSex);
  EXPECT_STREQ("s4", record.szNation);
  EXPECT_STREQ("s3", record.szBirth);
  EXPECT_STREQ("s7", record.szAddress);
  EXPECT_STREQ("s5", record.szText1);
  EXPECT_STREQ("s6", record.szText2);
  EXPECT_STREQ("s8", record.szCertNo);
  EXPECT_STREQ("s9", record.szText3);

  // A nonzero Get_IdcData result fails recognition and leaves the record untouched.
  ScriptFakeSdk("IDRCore", "Get_IdcData=3\n");
  record = Marked();
  EXPECT_EQ(0, scanner.GetCertInfo(1, image, &record));
  EXPECT_STREQ(text::kRecognitionFailed, scanner.GetLastErrorMsg());
  EXPECT_TRUE(Unchanged(record));
}

TEST_F(IdiwayScannerTest, RecognisesPassports) {
  std::string slots;
  for (int slot = 0; slot <= 15; ++slot) {
    if (slot == 4 || slot == 5) continue;
    slots += "Get_MiscData.slot" + std::to_string(slot) + "=p" + std::to_string(slot) + "\n";
  }
  CScanCertificate scanner(1, 1);
  char image[] = "passport.jpg";

  // When slot 5 holds kOrdinaryPassport, the name joins slots 0 and 1, sex is slot 2, birth slot
  // 4, address slot 10, the first text is fixed at "0000-00-00", then slot 8, number slot 7, last
  // text slot 14, and nation is empty.
  ScriptFakeSdk("IDRCore", slots + "Get_MiscData.slot4=p4\nGet_MiscData.slot5=" +
                               text::kOrdinaryPassport + "\n");
  tagIDCARD_ALL_NORMAL record = Marked();
  ASSERT_EQ(1, scanner.GetCertInfo(5, image, &record));
  EXPECT_STREQ("p0p1", record.szName);
  EXPECT_STREQ("p2", record.szSex);
  EXPECT_STREQ("", record.szNation);
  EXPECT_STREQ("p4", record.szBirth);
  EXPECT_STREQ("p10", record.szAddress);
  EXPECT_STREQ("0000-00-00", record.szText1);
  EXPECT_STREQ("p8", record.szText2);
  EXPECT_STREQ("p7", record.szCertNo);
  EXPECT_STREQ("p14", record.szText3);

  const struct {
    const char* sex;
    const char* expected;
  } others[] = {{"F", text::kSexFemale}, {"M", text::kSexMale}, {"MF", ""}, {"", ""}};
  for (const auto& other : others) {
    ScriptFakeSdk("IDRCore",
                  slots + "Get_MiscData.slot4=" + other.sex + "\nGet_MiscData.slot5=P\n");
    record = Marked();
    ASSERT_EQ(1, scanner.GetCertInfo(5, image, &record));
    EXPECT_STREQ(other.expected, record.szSex) << other.sex;
    EXPECT_STREQ("p0p2", record.szName);
    EXPECT_STREQ("", record.szNation);
    EXPECT_STREQ("P", record.szBirth);
    EXPECT_STREQ("p10", record.szAddress);
    EXPECT_STREQ("p6", record.szText1);
    EXPECT_STREQ("p12", record.szText2);
    EXPECT_STREQ("p13", record.szCertNo);
    EXPECT_STREQ("p15", record.szText3);
  }

  // Kind 3 calls Get_MiscData and reports success, yet fills nothing.
  record = Marked();
  ASSERT_EQ(1, scanner.GetCertInfo(3, image, &record));
  EXPECT_STREQ(text::kRecognitionDone, scanner.GetLastErrorMsg());
  EXPECT_TRUE(Unchanged(record)) << "other kinds fill nothing";
  EXPECT_EQ("Get_MiscData\t3\tpassport.jpg\t\t", FakeSdkEntries("IDRCore").back());
}

// Kind 99 goes to WS_ProcessDriveCard with the image; the first text becomes the name and the
// second the number, cut from 60 to 39 characters, and no other byte of the record changes.
TEST_F(IdiwayScannerTest, RecognisesDrivingLicencesIntoNameAndNumber) {
  ScriptFakeSdk("WSOCR",
                "WS_ProcessDriveCard.first=LI Si\n"
                "WS_ProcessDriveCard.second=" +
                    std::string(60, '9') + "\n");
  CScanCertificate scanner(1, 1);
  char image[] = "licence.jpg";
  tagIDCARD_ALL_NORMAL record = Marked();
  ASSERT_EQ(1, scanner.GetCertInfo(99, image, &record));
  EXPECT_STREQ(text::kRecognitionDone, scanner.GetLastErrorMsg());
  EXPECT_STREQ("LI Si", record.szName);
  EXPECT_EQ(std::string(39, '9'), record.szCertNo);
  tagIDCARD_ALL_NORMAL rest = record;
  std::memset(rest.szName, '?', sizeof rest.szName);
  std::memset(rest.szCertNo, '?', sizeof rest.szCertNo);
  EXPECT_TRUE(Unchanged(rest)) << "only the name and the number";
  EXPECT_EQ("WS_ProcessDriveCard\tlicence.jpg", FakeSdkEntries("WSOCR").back());

  // A result of -4 fails recognition with kLicenseFailed carrying the code.
  ScriptFakeSdk("WSOCR", "WS_ProcessDriveCard=-4\n");
  EXPECT_EQ(0, scanner.GetCertInfo(99, image, &record));
  EXPECT_EQ(Formatted(text::kLicenseFailed, -4), scanner.GetLastErrorMsg());
}

TEST_F(IdiwayScannerTest, TheLicenceEngineIsStartedAgainUntilItRuns) {
  // Startup results come 0, -3, 1: the 0 at construction still leaves kScanCoreLoaded, the first
  // scan starts the engine again, gets -3 and fails, the second gets 1, and the third scan starts
  // nothing, making three startups in all.
  ScriptFakeSdk("WSOCR", "WS_StartupOCR=0,-3,1\n");
  CScanCertificate scanner(1, 1);
  EXPECT_STREQ(text::kScanCoreLoaded, scanner.GetLastErrorMsg());
  char image[] = "licence.jpg";
  char first[64] = "";
  char second[64] = "";
  char message[256];
  ASSERT_EQ(0, scanner.ScanDriverLicense(sizeof message, message, image, first, second));
  EXPECT_EQ(Formatted(text::kLicenseEngineFailed, -3), message);
  ASSERT_EQ(1, scanner.ScanDriverLicense(sizeof message, message, image, first, second));
  ASSERT_EQ(1, scanner.ScanDriverLicense(sizeof message, message, image, first, second));
  EXPECT_EQ((Calls{"WS_StartupOCR", "WS_StartupOCR", "WS_StartupOCR",
                   "WS_ProcessDriveCard\t" + std::string(image),
                   "WS_ProcessDriveCard\t" + std::string(image)}),
            FakeSdkEntries("WSOCR"));

  // Messages are cut to the buffer's size, which is all that is written.
  ScriptFakeSdk("WSOCR", "WS_ProcessDriveCard=123456\n");
  // Only as many bytes as the given size are written, terminator included: size 8 gives the
  // message's first 7 characters and leaves the bytes after them as they were; size 0 with a null
  // buffer writes nothing and still returns 0.
  char small[16];
  std::memset(small, '#', sizeof small);
  EXPECT_EQ(0, scanner.ScanDriverLicense(8, small, image, first, second));
  EXPECT_EQ(Formatted(text::kLicenseFailed, 123456).substr(0, 7), small);
  EXPECT_EQ(std::string(8, '#'), std::string(small + 8, 8));
  EXPECT_EQ(0, scanner.ScanDriverLicense(0, nullptr, image, first, second));
}

// A WSOCR without WS_CloseOCR is started at load but never used: scanning reports
// kLicenseLibraryMissing, and destruction unloads the module without closing the engine.
TEST_F(IdiwayScannerTest, ALicenceEngineWithoutItsCloseIsNotUsed) {
  PlaceFakeSdk("fake_wsocr_no_closeocr", kWsOcrSdk);
  {
    CScanCertificate scanner(1, 1);
    char image[] = "licence.jpg";
    char first[64];
    char second[64];
    char message[256];
    EXPECT_EQ(0, scanner.ScanDriverLicense(sizeof message, message, image, first, second));
    EXPECT_STREQ(text::kLicenseLibraryMissing, message);
  }
  EXPECT_EQ((Calls{"load", "WS_StartupOCR", "unload"}), FakeSdkCalls("WSOCR"));
}

}  // namespace
}  // namespace ostrel::testing
