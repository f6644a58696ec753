// One ID-log file: a 100-byte header, then frames back to back. Version 21
// frames are the record RC4-encrypted and its CRC-32 in clear (written last,
// so a frame cut short never checks); version 20 frames hold two zero bytes
// and the plain record. No other version is written by any build, so a file
// that names another has a damaged header.
#ifndef OSTREL_IDLOG_LOG_FILE_H_
#define OSTREL_IDLOG_LOG_FILE_H_

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "crypto/log_frame.h"
#include "ostrel/id_log.h"
#include "platform/file.h"

namespace ostrel {

// Records longer than this can't be framed (the cipher counts in int).
inline constexpr uint64_t kMaxRecordLength = INT32_MAX - 8;
inline bool ValidRecordLength(uint64_t length) { return length > 0 && length <= kMaxRecordLength; }

// A new file's header: signature, version 21, both read pointers at 100.
void InitHeader(ID_HEAD_LOG* head);
// The older build's: version 20, the upload pointer at 100 and no
// hardware-audit pointer (0, which readers take as 100).
void InitOlderHeader(ID_HEAD_LOG* head);

// True for the versions that say how the frames look (20 and 21).
bool KnownVersion(uint32_t version);

// The frame size of a known version.
uint64_t FrameSize(uint32_t version, uint64_t record_length);

// The read pointer that a reader of `mode` uses and advances.
uint32_t* ReaderPointer(ID_HEAD_LOG* head, unsigned int mode);

// A usable read pointer: 0 (and anything inside the header) reads as 100,
// and one off a frame boundary falls back to the start of its frame.
uint32_t AlignedPointer(uint32_t pointer, uint64_t frame_size);

// Exactly the first 100 bytes; false when the file is shorter.
bool ReadHeader(const platform::File& file, ID_HEAD_LOG* head);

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

// The frame of `record` in a file of a known `version`, FrameSize bytes.
void EncodeFrame(uint32_t version, const void* record, uint32_t length, uint8_t* frame);

// The record of a whole frame; false (record cleared) when the frame is
// damaged: a checksum that fails, or a plain frame whose two leading bytes,
// always zero, are not.
bool DecodeFrame(uint32_t version, const uint8_t* frame, uint32_t length, void* record);

}  // namespace ostrel

#endif  // OSTREL_IDLOG_LOG_FILE_H_
