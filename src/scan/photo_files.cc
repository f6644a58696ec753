/*
 * Builds the paths of scanned and stored photos under the host folder, creating folders as it
 * goes. LocalImageName checks the id and the time, forms the name and makes its folders; both
 * SaveLocalImage forms rely on it and then replace the file atomically. Temporary names come from
 * a created unique file, which DeleteStaleTempPhotos later removes by age.
 */
#include "scan/photo_files.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "base/time_text.h"
#include "platform/directory.h"
#include "platform/env.h"
#include "platform/local_time.h"

namespace ostrel::scan {

namespace {

constexpr char kTempPhotoPrefix[] = "PHO";
// "PHO" and up to four hex digits, then ".tmp".
constexpr size_t kLongestTempName = sizeof("/PHOFFFF.tmp") - 1;
constexpr int64_t kTempPhotoLifetime = 86400;
// The largest block the original's 32-bit length could describe.
constexpr unsigned long kLargestImage = 0xFFFFFFFFul;

struct ImageKind {
  unsigned char kind;
  const char* folder;
  const char* prefix;
};

constexpr ImageKind kImageKinds[] = {
    {kUserImage, "Register", "USR"},
    {kCertificateImage, "Register", "CRT"},
    {kFingerprintImage, "Register", "ZW"},
    {kDaylogImage, "Daylog", "LOG"},
};

const ImageKind* FindKind(unsigned char kind) {
  for (const ImageKind& known : kImageKinds) {
    if (known.kind == kind) return &known;
  }
  return nullptr;
}

// An id is a part of a file name: it may not lead out of its folder.
bool IsFileNamePart(std::string_view id) {
  return !id.empty() && id.find_first_of("/\\") == std::string_view::npos;
}

}  // namespace

bool CopyPath(const std::string& path, char* out) {
  if (out == nullptr) return false;
  // A 259-character path fits with its terminator; one of 260 or more leaves the buffer empty
  // rather than cut.
  if (path.size() >= kPathSize) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

std::string TchFolder() { return platform::HostDirectory() + "/ScanLib/TCH/Scan"; }

std::string PhotoTempFolder() {
  const std::string folder = platform::HostDirectory() + "/temp";
  if (!platform::IsDirectory(folder)) platform::CreatePrivateDirectory(folder);
  return folder;
}

std::string PhotoStoreFolder() {
  const std::string folder = platform::HostDirectory() + "/data/photo";
  platform::CreateDirectories(folder);
  return folder;
}

std::string PhotoTempFileName(bool jpeg) {
  const std::string folder = PhotoTempFolder();
  // This check runs before any file is made. The longest name adds 12 characters, so a
  // 247-character folder passes (259) and a 248-character one fails (260).
  if (folder.size() + kLongestTempName >= kPathSize) return std::string();
  std::string name = platform::CreateUniqueFile(folder, kTempPhotoPrefix);
  if (name.empty()) return name;
  // Swapping the four-character ".tmp" for ".JPG" or ".BMP" keeps the length the check above
  // allowed.
  name.resize(name.rfind('.'));
  name += jpeg ? ".JPG" : ".BMP";
  return name;
}

std::string LocalImageName(unsigned char kind, const char* id, long time) {
  if (id == nullptr || !IsFileNamePart(id) || time <= 0 ||
      time > std::numeric_limits<int32_t>::max()) {
    return std::string();
  }
  const platform::LocalTime local = platform::ToLocalTime(time);
  const ImageKind* known = FindKind(kind);
  char day[16];
  std::snprintf(day, sizeof day, "/%04d%02d%02d", local.year, local.month, local.day);
  char clock[16];
  std::snprintf(clock, sizeof clock, "_%02d%02d%02d.JPG", local.hour, local.minute, local.second);

  const std::string store = PhotoStoreFolder();
  const std::string day_folder = store + day;
  const std::string folder = day_folder + (kind == kDaylogImage ? "/Daylog" : "/Register");
  const std::string name =
      known == nullptr ? std::string() : folder + "/" + known->prefix + "_" + id + clock;
  // The length is checked before any folder is made, so an overlong name leaves nothing behind. An
  // unknown kind gives an empty name, which passes this check and still gets its folders.
  if (name.size() >= kPathSize) return std::string();
  // The folders are made one level per call, the day folder first.
  platform::CreateDirectory(day_folder);
  platform::CreateDirectory(folder);
  return name;
}

bool SaveLocalImage(unsigned char kind, const char* source_file, const char* id, long time) {
  if (source_file == nullptr) return false;
  const std::string name = LocalImageName(kind, id, time);
  std::string image;
  // An empty name stops before the source is read. Otherwise the whole image is held in memory and
  // written in one replacement.
  return !name.empty() && platform::ReadFile(source_file, &image) &&
         platform::WriteFileAtomic(name, image).ok();
}

bool SaveLocalImage(unsigned char kind, const char* id, long time, const char* data,
                    unsigned long length) {
  // Zero length, null data or a length over the 32-bit limit fail before any name or folder is
  // made.
  if (length == 0 || data == nullptr || length > kLargestImage) return false;
  const std::string name = LocalImageName(kind, id, time);
  return !name.empty() && platform::WriteFileAtomic(name, std::string_view(data, length)).ok();
}

long StringToTime(const char* text) {
  if (text == nullptr) return 0;
  // Reading stops after 20 characters. Exactly 19 characters is a full time, and exactly 10 is a
  // date: "YYYY-MM-DD" becomes "YYYY-MM-DD 00:00:00".
  const size_t length = strnlen(text, 20);
  std::string full;
  if (length == 19) {
    full.assign(text, 19);
  } else if (length == 10) {
    full.assign(text, 10);
    full += " 00:00:00";
  } else {
    return 0;
  }
  const long seconds = ParseTimeText(full.c_str(), 19);
  // A parsed value beyond the signed 32-bit range gives 0, the same as an invalid time.
  return seconds <= std::numeric_limits<int32_t>::max() ? seconds : 0;
}

void DeleteStaleTempPhotos(int64_t now) {
  const std::string folder = platform::HostDirectory() + "/temp";
  std::vector<platform::DirectoryEntry> entries;
  if (!platform::ListDirectory(folder, kTempPhotoPrefix, &entries)) return;
  for (const platform::DirectoryEntry& entry : entries) {
    // Only files strictly older than a day are removed, and directories never are. A file written
    // 86401 seconds before now goes; one written 86400 seconds before stays.
    if (!entry.is_directory && entry.modified_seconds < now - kTempPhotoLifetime) {
      platform::RemoveFile(folder + "/" + entry.name);
    }
  }
}

}  // namespace ostrel::scan
