// The result tables the idiway SDK fills: texts in fixed slots, read at their
// offsets and only to the end of their slot, each copied into its record
// field cut to fit.
#ifndef OSTREL_SCAN_SDK_TABLES_H_
#define OSTREL_SCAN_SDK_TABLES_H_

#include <cstddef>

#include "ostrel/scan_certificate.h"

namespace ostrel::scan {

// Get_TermbData: nine slots of 128 bytes in a buffer of 8,960.
inline constexpr size_t kChipSlotSize = 128;
inline constexpr size_t kChipTableSize = 8960;
// Get_IdcData: slots of 256 bytes in 2,720; slots 1 to 9 are read.
inline constexpr size_t kImageSlotSize = 256;
inline constexpr size_t kImageTableSize = 2720;
// Get_MiscData: 256 slots of 272 bytes; slots 0 to 15 are read.
inline constexpr size_t kMiscSlotSize = 272;
inline constexpr size_t kMiscTableSize = 69632;

// Passports name their type in slot 5; an ordinary one has no issue date.
inline constexpr char kOrdinaryPassportDate[] = "0000-00-00";

void RecordFromChipTable(const char* table, tagIDCARD_ALL_NORMAL* record);
void RecordFromImageTable(const char* table, tagIDCARD_ALL_NORMAL* record);
void RecordFromPassportTable(const char* table, tagIDCARD_ALL_NORMAL* record);

}  // namespace ostrel::scan

#endif  // OSTREL_SCAN_SDK_TABLES_H_
