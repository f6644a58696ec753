// The header of an Access file, as read before libmdb sees the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "localdb/jet_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so that any read past it is caught.
  std::vector<uint8_t> page(data, data + size);
  ostrel::JetHeader header;
  if (ostrel::ParseJetHeader(page.data(), page.size(), &header)) {
    ostrel::JetPasswordMatches(header, "kvm5730");
  }
  return 0;
}
