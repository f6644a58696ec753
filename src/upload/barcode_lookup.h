// The barcode row that completes an uploaded record while the version
// configuration's barcode enrichment switch is on.
#ifndef OSTREL_UPLOAD_BARCODE_LOOKUP_H_
#define OSTREL_UPLOAD_BARCODE_LOOKUP_H_

#include <cstddef>
#include <cstdint>

#include "localdb/barcode_database.h"

namespace ostrel {

// One per upload run, on the run's thread.
class BarcodeLookup {
 public:
  // Opens "qelinfo.mdb" (host directory, else "DBPath") when the switch is
  // on; stays closed otherwise or when neither opens.
  BarcodeLookup();
  // Opens it when `enrichment` is on.
  explicit BarcodeLookup(bool enrichment);
  BarcodeLookup(const BarcodeLookup&) = delete;
  BarcodeLookup& operator=(const BarcodeLookup&) = delete;

  bool is_open() const { return database_.is_open(); }

  // The card's row from BarcodeInfo, else from BarcodeInfoUpload; all zero
  // when neither has one. `card_number` is a text field of `size` bytes,
  // terminated or not.
  void Find(const char* card_number, size_t size, BarcodeRow* row);

 private:
  BarcodeDatabase database_;
};

}  // namespace ostrel

#endif  // OSTREL_UPLOAD_BARCODE_LOOKUP_H_
