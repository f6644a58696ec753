// The version resource of a PE file, as the machine report reads the
// product's files.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pe_version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so that any read past it is caught.
  std::vector<uint8_t> file(data, data + size);
  ostrel::platform::PeVersionResource resource;
  ostrel::platform::ParsePeVersionResource(file, &resource);
  return 0;
}
