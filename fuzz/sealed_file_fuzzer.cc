// Sealed files: any bytes loaded as a sealed record of their own length, and
// any payload sealed and loaded again, which must give it back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "crypto/sealed_file.h"
#include "fuzz_site.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ostrel::fuzz::EnsureSite();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = ostrel::fuzz::SiteHostDir() + "/sealed.bin";
  ostrel::fuzz::WriteInputFile(path, data, size);
  if (size > 4) {
    // One byte of margin: a load must never write past payload + checksum.
    std::vector<uint8_t> record(size + 1, 0xA5);
    ostrel::LoadSealedFile(path, record.data(), size - 4);
    if (record[size] != 0xA5) std::abort();
    // The wrong size never loads.
    if (ostrel::LoadSealedFile(path, record.data(), size - 3)) std::abort();
  }

  if (size == 0) return 0;
  std::vector<uint8_t> payload(data, data + size);
  payload.resize(size + 4);
  if (!ostrel::SaveSealedFile(path, payload.data(), size).ok()) std::abort();
  std::vector<uint8_t> back(size + 4);
  if (!ostrel::LoadSealedFile(path, back.data(), size)) std::abort();
  if (std::memcmp(back.data(), data, size) != 0) std::abort();
  return 0;
}
