// Where scanned photos and registration images live, and their names: a
// private temporary folder for what the SDKs write, and a store by day and
// purpose under the host folder.
#ifndef OSTREL_SCAN_PHOTO_FILES_H_
#define OSTREL_SCAN_PHOTO_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace ostrel::scan {

// Callers' path buffers, terminator included.
inline constexpr size_t kPathSize = 260;

// Image kinds of the store.
inline constexpr unsigned char kUserImage = 1;
inline constexpr unsigned char kCertificateImage = 2;
inline constexpr unsigned char kFingerprintImage = 3;
inline constexpr unsigned char kDaylogImage = 4;

// Writes `path` into a kPathSize buffer; a path that doesn't fit gives an
// empty text and false, since a cut path names some other place.
bool CopyPath(const std::string& path, char* out);

// The TCH SDK's folder (not created).
std::string TchFolder();
// The temporary photo folder, created private to the owner when missing.
std::string PhotoTempFolder();
// The photo store, each level created when missing.
std::string PhotoStoreFolder();

// A fresh "PHO<unique>.tmp" in the temporary folder, named back with ".JPG"
// (or ".BMP"); the empty tmp file stays. Empty when none can be made.
std::string PhotoTempFileName(bool jpeg);

// store/YYYYMMDD/{Register|Daylog}/<prefix>_<id>_hhmmss.JPG in the local time
// of `time`, its folders created. Empty for an empty id or one that names
// another folder, a time that is not a positive 32-bit value, an unknown
// kind (after its folders are made) or a name longer than a path buffer.
std::string LocalImageName(unsigned char kind, const char* id, long time);

// Put an image into the store, replacing one of that name: readers see the
// old or the new image, never part of one.
bool SaveLocalImage(unsigned char kind, const char* source_file, const char* id, long time);
bool SaveLocalImage(unsigned char kind, const char* id, long time, const char* data,
                    unsigned long length);

// Seconds since 1970 of a local "YYYY-MM-DD hh:mm:ss" or "YYYY-MM-DD"; 0 when
// not a valid time or beyond a signed 32-bit value.
long StringToTime(const char* text);

// Removes the temporary photos last written more than a day before `now`.
void DeleteStaleTempPhotos(int64_t now);

}  // namespace ostrel::scan

#endif  // OSTREL_SCAN_PHOTO_FILES_H_
