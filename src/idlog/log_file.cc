#include "idlog/log_file.h"

#include <bit>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/trace.h"
#include "crypto/log_frame.h"
#include "platform/env.h"
#include "text/idlog_texts.h"

namespace ostrel {

static_assert(std::endian::native == std::endian::little, "log files are little-endian");

namespace {

// Room for one frame; one of the usual record size takes no allocation.
class FrameBuffer {
 public:
  explicit FrameBuffer(uint64_t size) : size_(size) {
    if (size > sizeof small_) large_.resize(size);
  }
  uint8_t* data() { return large_.empty() ? small_ : large_.data(); }
  size_t size() const { return size_; }

 private:
  uint8_t small_[kIdLogRecordSize + kFrameChecksumSize];
  std::vector<uint8_t> large_;
  size_t size_;
};

}  // namespace

void InitHeader(ID_HEAD_LOG* head) {
  std::memset(head, 0, sizeof *head);
  std::memcpy(head->signature, text::kIdLogSignature, sizeof head->signature);
  head->upload_pointer = kIdLogHeaderSize;
  head->version = kIdLogVersionFramed;
  head->audit_pointer = kIdLogHeaderSize;
}

uint64_t FrameSize(uint32_t version, uint64_t record_length) {
  return record_length + (version == kIdLogVersionFramed ? kFrameChecksumSize : 2);
}

uint32_t* ReaderPointer(ID_HEAD_LOG* head, unsigned int mode) {
  return mode == kUploadReader ? &head->upload_pointer : &head->audit_pointer;
}

uint32_t AlignedPointer(uint32_t pointer, uint64_t frame_size) {
  if (pointer < kIdLogHeaderSize) return kIdLogHeaderSize;
  return static_cast<uint32_t>(kIdLogHeaderSize +
                               (pointer - kIdLogHeaderSize) / frame_size * frame_size);
}

bool ReadHeader(const platform::File& file, ID_HEAD_LOG* head) {
  return file.ReadAt(0, head, sizeof *head) == static_cast<int64_t>(sizeof *head);
}

bool AppendRecord(platform::File* file, const char* path, int64_t size, const void* record,
                  uint32_t length, ID_HEAD_LOG* head) {
  if (size < 0) return false;
  if (size < kIdLogHeaderSize) {
    // Nothing but (part of) a header: no record can be lost by starting over.
    InitHeader(head);
    if (!file->WriteAt(0, head, sizeof *head)) return false;
    size = kIdLogHeaderSize;
  } else if (!ReadHeader(*file, head)) {
    return false;
  }

  const uint64_t frame_size = FrameSize(head->version, length);
  uint64_t whole = kIdLogHeaderSize + (size - kIdLogHeaderSize) / frame_size * frame_size;
  // Only a version this store knows says how long its frames are; under a
  // damaged header, cutting could take a whole record.
  const bool known = head->version == kIdLogVersionFramed || head->version == kIdLogVersionPlain;
  if (!known) whole = size;
  if (whole != static_cast<uint64_t>(size)) {
    QelTrace(text::kTraceTornFrame, path, static_cast<long long>(size),
             static_cast<long long>(whole));
    if (!file->Truncate(whole)) return false;
  }

  FrameBuffer frame(frame_size);
  if (head->version == kIdLogVersionFramed) {
    EncodeLogFrame(record, length, frame.data());
  } else {
    std::memset(frame.data(), 0, 2);
    std::memcpy(frame.data() + 2, record, length);
  }
  return file->WriteAt(whole, frame.data(), frame.size());
}

FrameStatus ReadRecord(const platform::File& file, uint32_t version, uint64_t at, void* record,
                       uint32_t length) {
  FrameBuffer frame(FrameSize(version, length));
  // A file that ends before the frame does (a frame still being appended)
  // reads short.
  if (file.ReadAt(at, frame.data(), frame.size()) != static_cast<int64_t>(frame.size())) {
    return FrameStatus::kNone;
  }
  if (version != kIdLogVersionFramed) {
    std::memcpy(record, frame.data() + 2, length);
    return FrameStatus::kRecord;
  }
  return DecodeLogFrame(frame.data(), length, record) ? FrameStatus::kRecord
                                                      : FrameStatus::kDamaged;
}

bool CopyFrameAside(const platform::File& file, const std::string& path, uint64_t at,
                    uint64_t frame_size) {
  std::string frame(frame_size, '\0');
  if (file.ReadAt(at, frame.data(), frame.size()) != static_cast<int64_t>(frame.size())) {
    return false;
  }
  const std::string side = path + text::kBadFrameSuffix;
  std::string earlier;
  if (platform::ReadFile(side, &earlier)) {
    // The other reader of the file meets the same frame.
    for (size_t n = 0; n + frame_size <= earlier.size(); n += frame_size) {
      if (std::string_view(earlier).substr(n, frame_size) == frame) return true;
    }
  }
  platform::File out;
  if (!out.Open(side, platform::File::Mode::kOpenAlways)) return false;
  const int64_t end = out.Size();
  // A copy cut short by a crash is overwritten, keeping the side file whole.
  return end >= 0 && out.WriteAt(end - end % frame_size, frame.data(), frame.size());
}

}  // namespace ostrel
