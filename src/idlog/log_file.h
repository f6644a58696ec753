// One ID-log file: a 100-byte header, then frames back to back. Version 21
// frames are the record RC4-encrypted and its CRC-32 in clear (written last,
// so a frame cut short never checks); other versions hold two zero bytes and
// the plain record.
#ifndef OSTREL_IDLOG_LOG_FILE_H_
#define OSTREL_IDLOG_LOG_FILE_H_

#include <cstdint>
#include <string>

#include "ostrel/id_log.h"
#include "platform/file.h"

namespace ostrel {

// A new file's header: signature, version 21, both read pointers at 100.
void InitHeader(ID_HEAD_LOG* head);

uint64_t FrameSize(uint32_t version, uint64_t record_length);

// The read pointer that a reader of `mode` uses and advances.
uint32_t* ReaderPointer(ID_HEAD_LOG* head, unsigned int mode);

// A usable read pointer: 0 (and anything inside the header) reads as 100,
// and one off a frame boundary falls back to the start of its frame.
uint32_t AlignedPointer(uint32_t pointer, uint64_t frame_size);

// Exactly the first 100 bytes; false when the file is shorter.
bool ReadHeader(const platform::File& file, ID_HEAD_LOG* head);

// Appends one frame to a file of `size` bytes, the caller holding the log
// mutex. A file shorter than a header gets a new one; a torn last frame (a
// writer that died mid-append) is cut back first, so the new frame starts on
// a frame boundary. `head` receives the file's header.
bool AppendRecord(platform::File* file, const char* path, int64_t size, const void* record,
                  uint32_t length, ID_HEAD_LOG* head);

enum class FrameStatus {
  kNone,     // no whole frame at that offset (yet)
  kRecord,   // the record is in the buffer
  kDamaged,  // a whole frame whose checksum fails; buffer cleared
};

// The record of the frame at `at`.
FrameStatus ReadRecord(const platform::File& file, uint32_t version, uint64_t at, void* record,
                       uint32_t length);

// Copies the frame at `at` to "<path>.bad", unless an earlier reader already
// did, so that it can be looked at later.
bool CopyFrameAside(const platform::File& file, const std::string& path, uint64_t at,
                    uint64_t frame_size);

}  // namespace ostrel

#endif  // OSTREL_IDLOG_LOG_FILE_H_
