// One ID-log frame: any bytes decoded as a frame, and any record encoded and
// decoded again, which must give it back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "crypto/log_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using ostrel::kFrameChecksumSize;
  if (size >= kFrameChecksumSize) {
    // Exactly the frame's bytes, so that a read past them is caught.
    std::vector<uint8_t> frame(data, data + size);
    const size_t length = size - kFrameChecksumSize;
    std::vector<uint8_t> record(length + 1, 0xA5);
    const bool ok = ostrel::DecodeLogFrame(frame.data(), length, record.data());
    if (record[length] != 0xA5) std::abort();  // wrote past the record
    if (!ok) {
      for (size_t i = 0; i < length; ++i) {
        if (record[i] != 0) std::abort();  // a refused frame leaves no record behind
      }
    }
  }

  std::vector<uint8_t> frame(size + kFrameChecksumSize);
  ostrel::EncodeLogFrame(data, size, frame.data());
  std::vector<uint8_t> back(size);
  if (!ostrel::DecodeLogFrame(frame.data(), size, back.data())) std::abort();
  if (size > 0 && std::memcmp(back.data(), data, size) != 0) std::abort();
  return 0;
}
