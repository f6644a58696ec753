// The idiway SDK's result tables: any bytes in them fill a record whose every
// field stays terminated inside itself; and any text read as a time gives a
// signed 32-bit value or 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "ostrel/scan_certificate.h"
#include "scan/photo_files.h"
#include "scan/sdk_tables.h"

namespace {

// Every field of the record ends with its terminator inside the field.
void CheckRecord(const tagIDCARD_ALL_NORMAL& r) {
  const struct {
    const char* field;
    size_t size;
  } fields[] = {
      {r.szName, sizeof r.szName},       {r.szSex, sizeof r.szSex},
      {r.szNation, sizeof r.szNation},   {r.szBirth, sizeof r.szBirth},
      {r.szAddress, sizeof r.szAddress}, {r.szText1, sizeof r.szText1},
      {r.szText2, sizeof r.szText2},     {r.szCertNo, sizeof r.szCertNo},
      {r.szText3, sizeof r.szText3},
  };
  for (const auto& f : fields) {
    if (std::memchr(f.field, '\0', f.size) == nullptr) std::abort();
  }
}

// A table of exactly `size` bytes, the input repeated over it.
std::vector<char> Table(const uint8_t* data, size_t length, size_t size) {
  std::vector<char> table(size, 0);
  for (size_t i = 0; length > 0 && i < size; ++i) table[i] = static_cast<char>(data[i % length]);
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tagIDCARD_ALL_NORMAL record;
  std::memset(&record, 0x5A, sizeof record);
  ostrel::scan::RecordFromChipTable(Table(data, size, ostrel::scan::kChipTableSize).data(),
                                    &record);
  CheckRecord(record);
  std::memset(&record, 0x5A, sizeof record);
  ostrel::scan::RecordFromImageTable(Table(data, size, ostrel::scan::kImageTableSize).data(),
                                     &record);
  CheckRecord(record);
  std::memset(&record, 0x5A, sizeof record);
  ostrel::scan::RecordFromPassportTable(Table(data, size, ostrel::scan::kMiscTableSize).data(),
                                        &record);
  if (record.szNation[0] != '\0') std::abort();  // passports name no nation
  CheckRecord(record);

  std::string_view rest = ostrel::fuzz::AsText(data, size);
  const std::string text(ostrel::fuzz::TakeField(&rest));
  const long seconds = ostrel::scan::StringToTime(text.c_str());
  if (seconds < 0 || seconds > INT32_MAX) std::abort();
  return 0;
}
