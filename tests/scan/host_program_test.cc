// A host program's view of the scanner front: built with nothing but the
// public header, linked with nothing but libostrel.so, driving the fake SDKs
// placed where a real installation keeps them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "scan_certificate.h"

namespace fs = std::filesystem;

namespace {

class ScanHostProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so the array must be writable and holds the
    // new directory's name afterwards.
    char dir[] = "/tmp/ostrel-scan-host-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    dir_ = dir;
    // Overwrite flag 1 replaces any directories an earlier test set in the environment.
    setenv("OSTREL_ROOT", (dir_ + "/root").c_str(), 1);
    setenv("OSTREL_HOST_DIR", (dir_ + "/host").c_str(), 1);
    // The fakes are copied to the paths under the host directory where the library looks for the
    // real SDKs.
    Place("fake_tch", "ScanLib/TCH/Scan/Scan.so");
    Place("fake_idr_core", "ScanLib/idiway/IDRCore.so");
    Place("fake_idr_check", "ScanLib/idiway/IDRCheck.so");
    Place("fake_wsocr", "ScanLib/idiway/WSOCR.so");
    Place("fake_gscan", "GScan_Qel.so");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // copy_file fails when the target exists; each test starts from a new directory made by mkdtemp.
  void Place(const std::string& fake, const std::string& place) {
    const fs::path target = dir_ + "/host/" + place;
    fs::create_directories(target.parent_path());
    fs::copy_file(std::string(OSTREL_SCAN_FAKES_DIR) + "/" + fake + ".so", target);
  }
  // The fakes read <module>.script from root/fakes, so a script written before the object is built
  // or the call made decides what the fake returns.
  void Script(const std::string& module, const std::string& script) {
    fs::create_directories(dir_ + "/root/fakes");
    std::ofstream(dir_ + "/root/fakes/" + module + ".script") << script;
  }

  std::string dir_;
};

// Hosts allocate the object by the header's layout, so its size must be 488 bytes with 64-bit
// pointers and 348 with 32-bit ones, and the record 530 bytes.
TEST_F(ScanHostProgramTest, TheObjectHasTheSizeHostsAllocate) {
  EXPECT_EQ(sizeof(void*) == 8 ? 488u : 348u, sizeof(CScanCertificate));
  EXPECT_EQ(530u, sizeof(tagIDCARD_ALL_NORMAL));
}

TEST_F(ScanHostProgramTest, ReadsAChipRecognisesAndChecksACopy) {
  Script("IDRCore", "Get_TermbData.slot0=ZHAO Liu\nGet_TermbData.slot5=110101199001010011\n");
  Script("IDRCheck", "IDR_IsCopy=1\n");
  CScanCertificate* scanner = new CScanCertificate(1, 1);
  CScanCertificate copy(*scanner);
  // The copy keeps its share of the reader after the original is deleted, so reading through it
  // still works.
  delete scanner;  // the copy still holds the reader
  char path[260] = "photo.bmp";
  tagIDCARD_ALL_NORMAL record;
  std::memset(&record, 0, sizeof record);
  ASSERT_EQ(1, copy.ReadInfo(path, &record));
  EXPECT_STREQ("ZHAO Liu", record.szName);
  EXPECT_STREQ("110101199001010011", record.szCertNo);
  char first[] = "a.jpg";
  char second[] = "b.jpg";
  EXPECT_EQ(1, copy.IDR_IsCopy(first, second));
  char image[260];
  std::strcpy(image, (dir_ + "/card.jpg").c_str());
  EXPECT_EQ(1, copy.ScanImage(image, 1, 0));
  EXPECT_EQ(1, copy.GetCertInfo(1, image, &record));
}

TEST_F(ScanHostProgramTest, ScansASheetAndIdentifies) {
  // ScanImage writes the name of a new file under host/temp into path.
  CScanCertificate tch;  // the defaults: load, TCH
  char path[260];
  ASSERT_EQ(1, tch.ScanImage(path, 1, 0)) << tch.GetLastErrorMsg();
  EXPECT_EQ(dir_ + "/host/temp", fs::path(path).parent_path());

  Script("GScan_Qel", "ScanIdentify.szName=QIAN Qi\n");
  CScanCertificate gscan(1, 2);
  tagIDCARD_ALL_NORMAL record;
  std::memset(&record, 0, sizeof record);
  char text[] = "";
  ASSERT_EQ(1, gscan._GScan_Qel_ScanAndIdentify(text, record, 0));
  EXPECT_STREQ("QIAN Qi", record.szName);
}

TEST_F(ScanHostProgramTest, NamesAndSavesImages) {
  CScanCertificate files(0, 0);
  // The parsed time, the kind and the number together name the saved image; GetLocalImgFileName
  // gives back a name whose file holds the four bytes saved and that begins with "USR_", the
  // number and "_". None of this needs a loaded SDK.
  const long time = files.StringToTime("2011-05-06 14:05:09");
  ASSERT_GT(time, 0);
  ASSERT_EQ(1, files.SaveLocalImg(1, "0012345678", time, "jpeg", 4));
  char name[260];
  ASSERT_EQ(1, files.GetLocalImgFileName(name, 1, "0012345678", time));
  EXPECT_EQ(4u, fs::file_size(name));
  EXPECT_EQ("USR_0012345678_", fs::path(name).filename().string().substr(0, 15));
}

}  // namespace
