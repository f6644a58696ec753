// "notifyinfo.dat" in the host directory: the cafe's bar information as the
// hardware-audit server sent it, how many notices the operator acknowledged,
// then the centre's notices, oldest first. The hardware-audit client writes
// it, the notice watch reads it, from any thread or process.
#ifndef OSTREL_HWAUDIT_NOTICE_FILE_H_
#define OSTREL_HWAUDIT_NOTICE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/file.h"

namespace ostrel {

namespace platform {
class NamedMutex;
}  // namespace platform

#pragma pack(push, 1)

// Texts may fill their slots without a terminator: read them with FixedText.
struct BAR_INFO {
  char bar_id[21];
  char cafe_name[72];
  char centre_ip[16];   // dotted
  int32_t centre_port;  // little-endian, as the server sent it
};

struct NOTICE_RECORD {
  char publisher[60];
  char title[256];
  char time[21];
};

#pragma pack(pop)

static_assert(sizeof(BAR_INFO) == 113);
static_assert(offsetof(BAR_INFO, cafe_name) == 21);
static_assert(offsetof(BAR_INFO, centre_ip) == 93);
static_assert(offsetof(BAR_INFO, centre_port) == 109);
static_assert(sizeof(NOTICE_RECORD) == 337);
static_assert(offsetof(NOTICE_RECORD, title) == 60);
static_assert(offsetof(NOTICE_RECORD, time) == 316);

inline constexpr char kNoticeFileName[] = "notifyinfo.dat";
inline constexpr uint64_t kShownCountOffset = sizeof(BAR_INFO);
inline constexpr uint64_t kNoticeHeaderSize = sizeof(BAR_INFO) + 4;
// Held across processes while one object changes the file.
inline constexpr char kNoticeFileLockName[] = "QEL_OSTREL_NOTIFYINFO";

// Every operation gives 0 when the file is not open or an I/O error occurs.
// One object's operations take turns; objects of other threads and
// processes share the file.
class CNoticeFile {
 public:
  CNoticeFile();
  ~CNoticeFile();
  CNoticeFile(const CNoticeFile&) = delete;
  CNoticeFile& operator=(const CNoticeFile&) = delete;

  // The file in the host directory, or `path`. Opening for writing creates
  // a missing file, and gives one shorter than its header the missing zero
  // bytes; it never truncates.
  bool Open(bool for_writing, const std::string& path = "");
  bool is_open() const { return file_.is_open(); }
  void Close();

  int ReadBarInfo(BAR_INFO* info);
  int WriteBarInfo(const BAR_INFO& info);
  // The count of acknowledged notices; 0 when it cannot be read.
  uint32_t GetShownCount();
  int SetShownCount(uint32_t count);
  // Whole notices in the file.
  uint32_t GetCount();
  int ReadNotice(uint32_t index, NOTICE_RECORD* notice);
  // Appends after the last whole notice: a notice cut short by a writer
  // that died is overwritten rather than shifting every later one.
  int AppendNotice(const NOTICE_RECORD& notice);

  static std::string DefaultPath();

 private:
  // Writes under the cross-process lock.
  bool WriteLocked(uint64_t offset, const void* data, size_t size);

  std::mutex mu_;
  platform::File file_;
  bool writable_ = false;
  std::unique_ptr<platform::NamedMutex> lock_;
};

}  // namespace ostrel

#endif  // OSTREL_HWAUDIT_NOTICE_FILE_H_
