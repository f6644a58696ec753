/*
 * Copies texts from the SDK's fixed-slot result tables into a certificate record, taking each
 * field from the slot that kind of table keeps it in. Passports also pick one of two layouts by
 * the type text in slot 5.
 */
#include "scan/sdk_tables.h"

#include <string>
#include <string_view>

#include "base/fixed_text.h"
#include "text/scan_texts.h"

namespace ostrel::scan {

namespace {

// Slot `n` of a table of `slot_size`-byte slots, read to its end at most.
class SlotTable {
 public:
  SlotTable(const char* table, size_t slot_size) : table_(table), slot_size_(slot_size) {}
  // Slot n starts at n times the slot size: chip slot 5 is at byte 640, and passport slot 15 is at
  // byte 4080.
  std::string operator[](size_t n) const { return FixedText(table_ + n * slot_size_, slot_size_); }

 private:
  const char* table_;
  size_t slot_size_;
};

// Where each field of the record comes from, by slot number.
struct SlotMap {
  int name, sex, nation, birth, address, text1, text2, cert_no, text3;
};

void FillRecord(const SlotTable& slots, const SlotMap& map, tagIDCARD_ALL_NORMAL* record) {
  SetFixedText(record->szName, slots[map.name]);
  SetFixedText(record->szSex, slots[map.sex]);
  SetFixedText(record->szNation, slots[map.nation]);
  SetFixedText(record->szBirth, slots[map.birth]);
  SetFixedText(record->szAddress, slots[map.address]);
  SetFixedText(record->szText1, slots[map.text1]);
  SetFixedText(record->szText2, slots[map.text2]);
  SetFixedText(record->szCertNo, slots[map.cert_no]);
  SetFixedText(record->szText3, slots[map.text3]);
}

}  // namespace

void RecordFromChipTable(const char* table, tagIDCARD_ALL_NORMAL* record) {
  // In the chip order the certificate number is slot 5, and the two extra texts are slots 6 and 7.
  FillRecord(SlotTable(table, kChipSlotSize), {0, 1, 2, 3, 4, 6, 7, 5, 8}, record);
}

void RecordFromImageTable(const char* table, tagIDCARD_ALL_NORMAL* record) {
  // The image table's slot 0 is never read; the fields from name to the second extra text come
  // from slots 1 to 7, in their own order.
  FillRecord(SlotTable(table, kImageSlotSize), {1, 2, 4, 3, 7, 5, 6, 8, 9}, record);
}

void RecordFromPassportTable(const char* table, tagIDCARD_ALL_NORMAL* record) {
  const SlotTable slots(table, kMiscSlotSize);
  // Only the first 255 characters of the type take part in the comparison.
  const std::string type = slots[5].substr(0, 255);
  if (type == text::kOrdinaryPassport) {
    SetFixedText(record->szName, slots[0] + slots[1]);
    SetFixedText(record->szSex, slots[2]);
    SetFixedText(record->szBirth, slots[4]);
    SetFixedText(record->szText1, kOrdinaryPassportDate);
    SetFixedText(record->szText2, slots[8]);
    SetFixedText(record->szCertNo, slots[7]);
    SetFixedText(record->szText3, slots[14]);
  } else {
    // Other passports give sex as a letter: "M" and "F" become the record's texts, and anything
    // else leaves the field empty.
    const std::string sex = slots[4];
    SetFixedText(record->szName, slots[0] + slots[2]);
    SetFixedText(record->szSex, sex == "M" ? text::kSexMale : sex == "F" ? text::kSexFemale : "");
    SetFixedText(record->szBirth, slots[5]);
    SetFixedText(record->szText1, slots[6]);
    SetFixedText(record->szText2, slots[12]);
    SetFixedText(record->szCertNo, slots[13]);
    SetFixedText(record->szText3, slots[15]);
  }
  // Both layouts leave nation empty and take the address from slot 10.
  SetFixedText(record->szNation, "");
  SetFixedText(record->szAddress, slots[10]);
}

}  // namespace ostrel::scan
