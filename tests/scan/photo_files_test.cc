// The photo folders, the store's names, saving images and StringToTime,
// through the exported class as hosts use it (constructed without loading).
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "ostrel/scan_certificate.h"
#include "testing/temp_site.h"

namespace fs = std::filesystem;

namespace {

// 2011-05-06 14:05:09 at UTC+8.
constexpr long kMay6 = 1304661909;

// Each test gets a fresh site and a fresh CScanCertificate. Its first constructor argument is 0,
// so no scanner library is loaded; the cleanup test at the end shows that 1 is what triggers
// loading and the temp-folder cleanup.
class PhotoFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The local time of the names and texts below.
    setenv("TZ", "CST-8", 1);
    tzset();
  }
  std::string Host(const std::string& relative) const { return site_.host_dir() + relative; }

  ostrel::testing::TempSite site_;
  // Declared after site_, so it is constructed once the site exists and destroyed before the site
  // goes away.
  CScanCertificate files_{0, 0};
};

// Reads the whole file as raw bytes. A missing file reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each result is checked against local time at UTC+8. 1970-01-01 07:59:59 is one second before the
// epoch, so it reads as 0 rather than -1. 11:14:07 on 2038-01-19 is 2147483647, the largest signed
// 32-bit value, and one second later gives 0. Out-of-range fields, texts that are neither 10 nor
// 19 characters long, empty text and null all give 0. The separator positions are never checked,
// which is why the slash-and-dot form still reads as kMay6.
TEST_F(PhotoFilesTest, StringToTimeReadsLocalTimesWithinASigned32BitValue) {
  const struct {
    const char* text;
    long seconds;
  } cases[] = {
      {"2011-05-06 14:05:09", kMay6},
      {"2011-05-06", 1304611200},  // local midnight
      {"1970-01-01 07:59:59", 0},
      {"1970-01-01 08:00:01", 1},
      {"2038-01-19 11:14:07", 2147483647},
      {"2038-01-19 11:14:08", 0},  // beyond the 32-bit result
      {"2098-12-31 23:59:59", 0},
      {"2099-01-01 00:00:00", 0},
      {"2011-13-01 00:00:00", 0},
      {"2011-05-32 00:00:00", 0},
      {"2011-05-06 24:00:00", 0},
      {"2011-05-06 14:05:0", 0},       // 18 characters
      {"2011-05-06 14:05:090", 0},     // 20
      {"2011/05/06 14.05.09", kMay6},  // separators are not read
      {"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.seconds, files_.StringToTime(c.text)) << c.text;
  }
  EXPECT_EQ(0, files_.StringToTime(nullptr));
}

// A name is the host folder, then /data/photo/, then the local date, then a folder chosen by kind,
// then PREFIX_id_HHMMSS.JPG. Kinds 1 to 3 share Register and kind 4 uses Daylog. Naming also
// creates the parent folder, as the is_directory check shows.
TEST_F(PhotoFilesTest, LocalImageNamesByKindDayAndTime) {
  const struct {
    unsigned char kind;
    const char* name;
  } cases[] = {
      {1, "/data/photo/20110506/Register/USR_0012345678_140509.JPG"},
      {2, "/data/photo/20110506/Register/CRT_0012345678_140509.JPG"},
      {3, "/data/photo/20110506/Register/ZW_0012345678_140509.JPG"},
      {4, "/data/photo/20110506/Daylog/LOG_0012345678_140509.JPG"},
  };
  for (const auto& c : cases) {
    char out[260];
    ASSERT_EQ(1, files_.GetLocalImgFileName(out, c.kind, "0012345678", kMay6));
    EXPECT_EQ(Host(c.name), out);
    EXPECT_TRUE(fs::is_directory(fs::path(out).parent_path()));
  }
}

// Kind 5 returns 0, yet the dated Register folder exists afterwards and Daylog does not.
TEST_F(PhotoFilesTest, UnknownKindMakesItsFoldersAndFails) {
  char out[260] = "untouched";
  EXPECT_EQ(0, files_.GetLocalImgFileName(out, 5, "0012345678", kMay6));
  EXPECT_TRUE(fs::is_directory(Host("/data/photo/20110506/Register")));
  EXPECT_FALSE(fs::exists(Host("/data/photo/20110506/Daylog")));
}

// Empty or null ids, ids that are paths, and times of 0 or below are refused by both naming and
// saving. At the end the only entry under /data/photo is the one day folder. So no 1970 folder was
// made for the bad times, and no id reached outside.
TEST_F(PhotoFilesTest, BadIdsAndTimesCreateNothing) {
  const struct {
    const char* id;
    long time;
  } cases[] = {
      {"", kMay6},        {nullptr, kMay6}, {"0012345678", 0}, {"0012345678", -5},
      {"../../x", kMay6}, {"a/b", kMay6},   {"a\\b", kMay6},   {"/etc/passwd", kMay6},
  };
  for (const auto& c : cases) {
    char out[260];
    EXPECT_EQ(0, files_.GetLocalImgFileName(out, 1, c.id, c.time)) << (c.id ? c.id : "null");
    EXPECT_EQ(0, files_.SaveLocalImg(1, c.id, c.time, "jpeg", 4));
  }
  char out[260];
  EXPECT_EQ(0, files_.GetLocalImgFileName(nullptr, 1, "0012345678", kMay6));
  // ".." alone is accepted because it only becomes part of the file name, as the next line's
  // expected path shows.
  EXPECT_EQ(1, files_.GetLocalImgFileName(out, 1, "..", kMay6));  // a name, not a folder
  EXPECT_EQ(Host("/data/photo/20110506/Register/USR_.._140509.JPG"), out);
  EXPECT_EQ((std::vector<fs::path>{Host("/data/photo/20110506")}),
            std::vector<fs::path>(fs::directory_iterator(Host("/data/photo")), {}));
}

// The id is sized so the whole name is exactly 259 characters, which fits a 260-byte buffer with
// its terminator. One more character is refused by both calls. out is larger than 260 bytes, so an
// overlong result would still be visible to the test.
TEST_F(PhotoFilesTest, NamesLongerThanAPathBufferAreRefused) {
  const std::string fixed = Host("/data/photo/20110506/Register/USR_") + "_140509.JPG";
  ASSERT_LT(fixed.size(), 250u);
  char out[300];
  // 259 characters fit a 260-byte buffer with its terminator.
  const std::string fits(259 - fixed.size(), '7');
  ASSERT_EQ(1, files_.GetLocalImgFileName(out, 1, fits.c_str(), kMay6));
  EXPECT_EQ(259u, std::string(out).size());
  const std::string too_long(260 - fixed.size(), '7');
  EXPECT_EQ(0, files_.GetLocalImgFileName(out, 1, too_long.c_str(), kMay6));
  EXPECT_EQ(0, files_.SaveLocalImg(1, too_long.c_str(), kMay6, "jpeg", 4));
  EXPECT_EQ(1, files_.SaveLocalImg(1, fits.c_str(), kMay6, "jpeg", 4));
}

// The library folder is only named, never created. The photo folder is created. The temp folder is
// created with mode 0700.
TEST_F(PhotoFilesTest, FoldersOfTheHost) {
  char out[260];
  files_.GetDllPath(out);
  EXPECT_EQ(Host("/ScanLib/TCH/Scan"), out);
  EXPECT_FALSE(fs::exists(out));
  files_.GetPhotoSavePath(out);
  EXPECT_EQ(Host("/data/photo"), out);
  EXPECT_TRUE(fs::is_directory(out));
  files_.GetPhotoTempPath(out);
  EXPECT_EQ(Host("/temp"), out);
  struct stat st;
  ASSERT_EQ(0, stat(out, &st));
  EXPECT_EQ(0700u, st.st_mode & 0777) << "only the owner reads the scans";
}

// The host folder here is 240 characters deeper, so host plus "/data/photo" cannot fit in 259
// characters. The save path comes back empty instead of truncated, and naming fails outright.
TEST_F(PhotoFilesTest, FoldersThatDoNotFitAPathBufferAreNotCut) {
  const std::string deep = site_.host_dir() + "/" + std::string(240, 'd');
  fs::create_directories(deep);
  // files_ was constructed before this change, yet the calls below use the deep folder, so the
  // host folder is read from the environment at each call.
  setenv("OSTREL_HOST_DIR", deep.c_str(), 1);
  char out[260] = "untouched";
  files_.GetPhotoSavePath(out);
  EXPECT_STREQ("", out);
  EXPECT_EQ(0, files_.GetPhotoTempFileName(out, 1));
  EXPECT_EQ(0, files_.GetLocalImgFileName(out, 1, "0012345678", kMay6));
}

// Kind 0 gives a .BMP name and kind 1 a .JPG name, both PHO-prefixed in host/temp. Each call
// leaves an empty .tmp file with the same stem but does not create the image itself. Distinct
// stems show that the two calls did not reuse one name.
TEST_F(PhotoFilesTest, TemporaryPhotoNamesLeaveTheirTmpFile) {
  char bmp[260];
  char jpg[260];
  ASSERT_EQ(1, files_.GetPhotoTempFileName(bmp, 0));
  ASSERT_EQ(1, files_.GetPhotoTempFileName(jpg, 1));
  for (const fs::path& name : {fs::path(bmp), fs::path(jpg)}) {
    EXPECT_EQ(Host("/temp"), name.parent_path());
    EXPECT_EQ("PHO", name.filename().string().substr(0, 3));
    fs::path tmp = name;
    tmp.replace_extension(".tmp");
    EXPECT_TRUE(fs::exists(tmp));
    EXPECT_EQ(0u, fs::file_size(tmp));
    EXPECT_FALSE(fs::exists(name));
  }
  EXPECT_EQ(".BMP", fs::path(bmp).extension());
  EXPECT_EQ(".JPG", fs::path(jpg).extension());
  EXPECT_NE(fs::path(bmp).stem(), fs::path(jpg).stem());
}

// The second save is 9 bytes with an embedded NUL. Reading back exactly those 9 bytes shows the
// file is truncated and written by length, not as a C string. If the old file were merely
// overwritten, the tail of the 100000 'a's would remain. A single entry in the folder means no
// side file is left behind.
TEST_F(PhotoFilesTest, SavesBytesWholeReplacingAnOlderImage) {
  char name[260];
  ASSERT_EQ(1, files_.GetLocalImgFileName(name, 2, "0012345678", kMay6));
  const std::string first(100000, 'a');
  ASSERT_EQ(1, files_.SaveLocalImg(2, "0012345678", kMay6, first.data(), first.size()));
  EXPECT_EQ(first, ReadAll(name));
  const std::string second("\xff\xd8\0second", 9);
  ASSERT_EQ(1, files_.SaveLocalImg(2, "0012345678", kMay6, second.data(), second.size()));
  EXPECT_EQ(second, ReadAll(name));
  EXPECT_EQ(1u, std::distance(fs::directory_iterator(fs::path(name).parent_path()), {}));
}

// A zero length or null data is refused before any folder is made, so even /data does not exist
// afterwards.
TEST_F(PhotoFilesTest, NoBytesCreateNoFolder) {
  EXPECT_EQ(0, files_.SaveLocalImg(1, "0012345678", kMay6, "x", 0));
  EXPECT_EQ(0, files_.SaveLocalImg(1, "0012345678", kMay6, nullptr, 4));
  EXPECT_FALSE(fs::exists(Host("/data")));
}

// Only the first page is readable, and each length claims more than that, up to the largest
// unsigned long. Every save must return 0 without crashing. The Register folder must exist for
// is_empty to succeed, and it holds no partial file.
TEST_F(PhotoFilesTest, ALengthBeyondTheDataLeavesNoFile) {
  // The data ends at an unreadable page; the length claims far more.
  const long page = sysconf(_SC_PAGESIZE);
  void* block = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, block);
  ASSERT_EQ(0, mprotect(static_cast<char*>(block) + page, page, PROT_NONE));
  const char* data = static_cast<char*>(block);
  for (unsigned long length :
       {static_cast<unsigned long>(page) * 16, 0x7fffffffUL, 0xffffffffUL, ~0UL}) {
    EXPECT_EQ(0, files_.SaveLocalImg(1, "0012345678", kMay6, data, length)) << length;
  }
  munmap(block, 2 * page);
  EXPECT_TRUE(fs::is_empty(Host("/data/photo/20110506/Register")));
}

// This overload copies a source file to the image name, replacing the "older" text written there
// first. Success is any nonzero result. A missing source, a null source or kind 9 gives 0.
TEST_F(PhotoFilesTest, CopiesASourceFile) {
  const std::string source = site_.dir() + "/scan.jpg";
  std::ofstream(source, std::ios::binary) << std::string(5000, '\x5a');
  char name[260];
  ASSERT_EQ(1, files_.GetLocalImgFileName(name, 4, "0012345678", kMay6));
  std::ofstream(name) << "older";
  ASSERT_NE(0, files_.SaveLocalImg(4, source.c_str(), "0012345678", kMay6));
  EXPECT_EQ(ReadAll(source), ReadAll(name));
  EXPECT_EQ(0, files_.SaveLocalImg(4, (site_.dir() + "/missing.jpg").c_str(), "0012345678", kMay6));
  EXPECT_EQ(0, files_.SaveLocalImg(4, nullptr, "0012345678", kMay6));
  EXPECT_EQ(0, files_.SaveLocalImg(9, source.c_str(), "0012345678", kMay6));
}

// Only loading (first argument 1) removes files in host/temp that start with PHO and were written
// more than 24 hours ago, whatever their extension. A file 23 hours old, a future-dated file, a
// non-PHO file and a PHO-named folder all stay. The construction with first argument 0 removes
// nothing.
TEST_F(PhotoFilesTest, LoadingRemovesTemporaryPhotosOlderThanADay) {
  fs::create_directories(Host("/temp/PHOdir"));
  const auto now = fs::file_time_type::clock::now();
  const struct {
    const char* name;
    fs::file_time_type written;
    bool stays;
  } files[] = {
      {"PHO1A2B.tmp", now - std::chrono::hours(25), false},
      {"PHO1A2B.JPG", now - std::chrono::hours(24 * 30), false},
      {"PHO3C4D.tmp", now - std::chrono::hours(23), true},
      {"PHO5E6F.tmp", now + std::chrono::hours(48), true},
      {"IMG0001.tmp", now - std::chrono::hours(48), true},
  };
  for (const auto& f : files) {
    std::ofstream(Host("/temp/") + f.name) << "x";
    fs::last_write_time(Host("/temp/") + f.name, f.written);
  }
  fs::last_write_time(Host("/temp/PHOdir"), now - std::chrono::hours(48));
  { CScanCertificate not_loading(0, 3); }
  for (const auto& f : files) EXPECT_TRUE(fs::exists(Host("/temp/") + f.name)) << f.name;
  { CScanCertificate loading(1, 3); }  // loads nothing, yet cleans up
  for (const auto& f : files) EXPECT_EQ(f.stays, fs::exists(Host("/temp/") + f.name)) << f.name;
  EXPECT_TRUE(fs::is_directory(Host("/temp/PHOdir")));
}

}  // namespace
