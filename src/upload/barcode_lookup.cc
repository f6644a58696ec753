/*
 * Looks up a card's barcode row, with the barcode database opened only when enrichment is on. It
 * is tried at its default location first, then at the registry's.
 */
#include "upload/barcode_lookup.h"

#include <cstring>
#include <string>

#include "versioncfg/version_config.h"

namespace ostrel {

BarcodeLookup::BarcodeLookup() : BarcodeLookup(VersionConfig()->barcode_enrichment != 0) {}

BarcodeLookup::BarcodeLookup(bool enrichment) {
  if (!enrichment) return;
  if (!database_.OpenDefault()) database_.OpenFromRegistry();
}

void BarcodeLookup::Find(const char* card_number, size_t size, BarcodeRow* row) {
  std::memset(row, 0, sizeof *row);
  // strnlen stops at the field's end, so a card number that fills its field with no terminator
  // still becomes a terminated string for the lookup.
  const std::string number(card_number, strnlen(card_number, size));
  FindBarcodeForCard(&database_, number.c_str(), row);
}

}  // namespace ostrel
