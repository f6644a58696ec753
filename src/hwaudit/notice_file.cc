/*
 * Reads and writes the notice file, laid out as a BAR_INFO header, a four-byte little-endian shown
 * count right after it, then fixed-size NOTICE_RECORD entries. Each object's std::mutex serializes
 * its own calls. The named mutex, made again on every Open, guards writes and header reads across
 * objects and processes. Open comes first, and the reads and writes give 0 on a closed file.
 */
#include "hwaudit/notice_file.h"

#include "platform/env.h"
#include "platform/named_mutex.h"

namespace ostrel {
namespace {

uint32_t NoticesIn(int64_t length) {
  if (length <= static_cast<int64_t>(kNoticeHeaderSize)) return 0;
  // A partial trailing notice is dropped: with the 117-byte header, a length of 117 + 2*337 + 100
  // gives 2.
  return static_cast<uint32_t>((length - kNoticeHeaderSize) / sizeof(NOTICE_RECORD));
}

}  // namespace

CNoticeFile::CNoticeFile() = default;
CNoticeFile::~CNoticeFile() = default;

std::string CNoticeFile::DefaultPath() {
  return platform::JoinPath(platform::HostDirectory(), kNoticeFileName);
}

bool CNoticeFile::Open(bool for_writing, const std::string& path) {
  std::lock_guard<std::mutex> guard(mu_);
  // Reopening closes the previous file first, so one object can switch path or mode.
  file_.Close();
  const std::string name = path.empty() ? DefaultPath() : path;
  writable_ = for_writing;
  lock_ = std::make_unique<platform::NamedMutex>(kNoticeFileLockName);
  if (!for_writing) return file_.Open(name, platform::File::Mode::kRead);
  if (!file_.Open(name, platform::File::Mode::kOpenAlways)) return false;
  platform::NamedMutexLock held(lock_.get());
  const int64_t size = file_.Size();
  // A negative size, one that could not be read, leaves the file alone. Otherwise only the missing
  // tail is written, so a 50-byte file gets 67 zero bytes at offset 50.
  if (size >= 0 && size < static_cast<int64_t>(kNoticeHeaderSize)) {
    const char zeros[kNoticeHeaderSize] = {};
    file_.WriteAt(static_cast<uint64_t>(size), zeros, kNoticeHeaderSize - size);
  }
  return true;
}

void CNoticeFile::Close() {
  std::lock_guard<std::mutex> guard(mu_);
  file_.Close();
}

bool CNoticeFile::WriteLocked(uint64_t offset, const void* data, size_t size) {
  if (!file_.is_open() || !writable_) return false;
  platform::NamedMutexLock held(lock_.get());
  return file_.WriteAt(offset, data, size) && file_.Sync();
}

int CNoticeFile::ReadBarInfo(BAR_INFO* info) {
  std::lock_guard<std::mutex> guard(mu_);
  if (!file_.is_open()) return 0;
  // Never half of a rewrite.
  platform::NamedMutexLock held(lock_.get());
  return file_.ReadAt(0, info, sizeof *info) == static_cast<int64_t>(sizeof *info) ? 1 : 0;
}

int CNoticeFile::WriteBarInfo(const BAR_INFO& info) {
  std::lock_guard<std::mutex> guard(mu_);
  return WriteLocked(0, &info, sizeof info) ? 1 : 0;
}

uint32_t CNoticeFile::GetShownCount() {
  std::lock_guard<std::mutex> guard(mu_);
  uint8_t bytes[4];
  // This is read without the named lock, and a short read, as on a file still under 117 bytes,
  // gives 0.
  if (!file_.is_open() || file_.ReadAt(kShownCountOffset, bytes, 4) != 4) return 0;
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

int CNoticeFile::SetShownCount(uint32_t count) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                            static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
  std::lock_guard<std::mutex> guard(mu_);
  return WriteLocked(kShownCountOffset, bytes, 4) ? 1 : 0;
}

uint32_t CNoticeFile::GetCount() {
  std::lock_guard<std::mutex> guard(mu_);
  return file_.is_open() ? NoticesIn(file_.Size()) : 0;
}

int CNoticeFile::ReadNotice(uint32_t index, NOTICE_RECORD* notice) {
  std::lock_guard<std::mutex> guard(mu_);
  if (!file_.is_open()) return 0;
  // The index is widened before multiplying, so it cannot overflow 32 bits; an index past the last
  // whole notice reads short and gives 0.
  const uint64_t at = kNoticeHeaderSize + uint64_t{index} * sizeof *notice;
  return file_.ReadAt(at, notice, sizeof *notice) == static_cast<int64_t>(sizeof *notice) ? 1 : 0;
}

int CNoticeFile::AppendNotice(const NOTICE_RECORD& notice) {
  std::lock_guard<std::mutex> guard(mu_);
  if (!file_.is_open() || !writable_) return 0;
  // The end is found under the lock, so two appenders never share it.
  platform::NamedMutexLock held(lock_.get());
  const int64_t size = file_.Size();
  if (size < 0) return 0;
  const uint64_t at = kNoticeHeaderSize + uint64_t{NoticesIn(size)} * sizeof notice;
  return file_.WriteAt(at, &notice, sizeof notice) && file_.Sync() ? 1 : 0;
}

}  // namespace ostrel
