// "ipportconfig.ini": any bytes loaded as the file, or any record sealed and
// loaded, then every text read out into buffers of every small size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "centre/ipport_config.h"
#include "crypto/sealed_file.h"
#include "fuzz_site.h"

namespace {

using Getter = int (ostrel::CIpPortConfig::*)(char*, size_t) const;

// Each getter into a buffer with a guard byte behind it: the text must end
// inside the buffer and never touch the guard.
void ReadText(const ostrel::CIpPortConfig& config, Getter get) {
  for (size_t size : {size_t{1}, size_t{2}, size_t{8}, size_t{16}, size_t{17}, size_t{20},
                      size_t{36}, size_t{64}}) {
    std::vector<char> out(size + 1, 'Z');
    (config.*get)(out.data(), size);
    if (out[size] != 'Z' || std::memchr(out.data(), 0, size) == nullptr) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ostrel::fuzz::EnsureSite();
  return 0;
}

// The first byte chooses: bit 0 clear, the rest is the file as it lies on
// disk; set, the rest is the record, sealed first to get past the checksum.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool sealed = (data[0] & 1) != 0;
  ++data;
  --size;
  const std::string path = ostrel::CIpPortConfig::FilePath();
  if (sealed) {
    auto record = std::make_unique<ostrel::IPPORT_CONFIG>();
    std::memset(record.get(), 0, sizeof(*record));
    const size_t payload = offsetof(ostrel::IPPORT_CONFIG, crc);
    std::memcpy(record.get(), data, size < payload ? size : payload);
    if (!ostrel::SaveSealedFile(path, record.get(), payload).ok()) std::abort();
  } else {
    ostrel::fuzz::WriteInputFile(path, data, size);
  }

  ostrel::CIpPortConfig config;
  if (sealed && config.Load() != 1) std::abort();
  ReadText(config, &ostrel::CIpPortConfig::GetBarId);
  ReadText(config, &ostrel::CIpPortConfig::GetCenterHost);
  ReadText(config, &ostrel::CIpPortConfig::GetAuditIp);
  config.GetCenterPort();
  config.GetAuditPort();
  return 0;
}
