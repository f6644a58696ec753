/*
 * Sets up and reads the parts of an ID-log file: fresh headers for the two formats, frame sizes,
 * and the coding of one record into a frame and back, chosen by the header's version.
 * ReaderPointer picks the pointer that a reader of the given mode moves. AlignedPointer snaps that
 * pointer to a frame boundary, so DecodeFrame is handed whole frames.
 */
#include "idlog/log_file.h"

#include <bit>
#include <cstring>

#include "text/idlog_texts.h"

namespace ostrel {

// Headers are read and written as raw struct bytes, so the file layout matches only on a
// little-endian host.
static_assert(std::endian::native == std::endian::little, "log files are little-endian");

namespace {

constexpr uint64_t kPlainPrefixSize = 2;

}  // namespace

void InitHeader(ID_HEAD_LOG* head) {
  std::memset(head, 0, sizeof *head);
  std::memcpy(head->signature, text::kIdLogSignature, sizeof head->signature);
  head->upload_pointer = kIdLogHeaderSize;
  head->version = kIdLogVersionFramed;
  head->audit_pointer = kIdLogHeaderSize;
}

void InitOlderHeader(ID_HEAD_LOG* head) {
  InitHeader(head);
  head->version = kIdLogVersionPlain;
  // A zero audit pointer is read as 100 by AlignedPointer.
  head->audit_pointer = 0;
}

bool KnownVersion(uint32_t version) {
  return version == kIdLogVersionFramed || version == kIdLogVersionPlain;
}

uint64_t FrameSize(uint32_t version, uint64_t record_length) {
  return record_length + (version == kIdLogVersionFramed ? kFrameChecksumSize : kPlainPrefixSize);
}

uint32_t* ReaderPointer(ID_HEAD_LOG* head, unsigned int mode) {
  return mode == kUploadReader ? &head->upload_pointer : &head->audit_pointer;
}

uint32_t AlignedPointer(uint32_t pointer, uint64_t frame_size) {
  if (pointer < kIdLogHeaderSize) return kIdLogHeaderSize;
  // With a frame size of 10, pointer 127 gives 100 + 27 / 10 * 10 = 120.
  return static_cast<uint32_t>(kIdLogHeaderSize +
                               (pointer - kIdLogHeaderSize) / frame_size * frame_size);
}

bool ReadHeader(const platform::File& file, ID_HEAD_LOG* head) {
  return file.ReadAt(0, head, sizeof *head) == static_cast<int64_t>(sizeof *head);
}

void EncodeFrame(uint32_t version, const void* record, uint32_t length, uint8_t* frame) {
  if (version == kIdLogVersionFramed) {
    EncodeLogFrame(record, length, frame);
    return;
  }
  // The prefix must stay zero, since DecodeFrame rejects a plain frame whose first two bytes are
  // not zero.
  std::memset(frame, 0, kPlainPrefixSize);
  std::memcpy(frame + kPlainPrefixSize, record, length);
}

bool DecodeFrame(uint32_t version, const uint8_t* frame, uint32_t length, void* record) {
  if (version == kIdLogVersionFramed) return DecodeLogFrame(frame, length, record);
  // A plain frame has no checksum; its zero prefix is all that shows a
  // frame boundary that is not one.
  if (frame[0] != 0 || frame[1] != 0) {
    std::memset(record, 0, length);
    return false;
  }
  std::memcpy(record, frame + kPlainPrefixSize, length);
  return true;
}

}  // namespace ostrel
