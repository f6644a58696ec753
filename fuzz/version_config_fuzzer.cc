// "qelversion.cfg": any bytes loaded as the file, or any record sealed as the
// current or the older form and loaded, then every named field read out as
// the configuration tool shows it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "crypto/sealed_file.h"
#include "fuzz_site.h"
#include "versioncfg/version_config.h"
#include "versioncfg/version_fields.h"
#include "versioncfg/version_file.h"

namespace {

// A text without its terminator fills its field, and never reaches past it.
void ReadEveryField(const ostrel::VersionConfigRecord& record) {
  for (const ostrel::VersionField& field : ostrel::VersionFields()) {
    switch (field.kind) {
      case ostrel::FieldKind::kNumber:
      case ostrel::FieldKind::kIpv4:
        ostrel::BillingSystemName(ostrel::GetFieldNumber(record, field));
        break;
      case ostrel::FieldKind::kText:
        if (ostrel::GetFieldText(record, field).size() > field.size) std::abort();
        break;
      case ostrel::FieldKind::kIdTypes:
        for (size_t slot = 0; slot < ostrel::kIdTypeSlots; ++slot) {
          if (ostrel::GetFieldText(record, field, slot).size() > ostrel::kIdTypeSize) std::abort();
        }
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ostrel::fuzz::EnsureSite();
  return 0;
}

// The first byte chooses: bit 0 clear, the rest is the file as it lies on
// disk; set, the rest is a record sealed first (bit 1: the older form), so
// that the fuzzer reaches past the checksum.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  const std::string path = ostrel::fuzz::SiteHostDir() + "/fuzzed.cfg";
  const bool sealed = (mode & 1) != 0;
  if (sealed) {
    const size_t payload =
        (mode & 2) ? ostrel::kOlderVersionRecordSize : ostrel::kVersionPayloadSize;
    std::vector<uint8_t> record(payload + 4, 0);
    std::memcpy(record.data(), data, size < payload ? size : payload);
    if (!ostrel::SaveSealedFile(path, record.data(), payload).ok()) std::abort();
  } else {
    ostrel::fuzz::WriteInputFile(path, data, size);
  }

  ostrel::VersionConfigRecord record;
  std::memset(&record, 0, sizeof(record));
  const bool read = ostrel::ReadVersionFile(path, &record);
  if (sealed && !read) std::abort();
  ReadEveryField(record);

  // Through the shared block, which rewrites an older file in the current
  // form; the rewritten file must read back.
  ostrel::VersionConfig config;
  const bool loaded = config.Load(path.c_str());
  if (sealed && !loaded) std::abort();
  ReadEveryField(config.record());
  if (loaded && !ostrel::ReadVersionFile(path, &record)) std::abort();
  return 0;
}
