// The TCH back end: a document scanner that photographs a sheet and splits
// it into single documents ("Scan.so" in the TCH folder).
#ifndef OSTREL_SCAN_TCH_SCANNER_H_
#define OSTREL_SCAN_TCH_SCANNER_H_

#include "ostrel/scan_certificate.h"
#include "scan/scanner_status.h"

namespace ostrel::scan {

class TchScanner {
 public:
  TchScanner(scan_sdk::TchEntries* entries, void** module, ScannerStatus status)
      : entries_(entries), module_(module), status_(status) {}

  // Loads and starts the SDK with the TCH folder as the current directory.
  int Load();
  // Lets go of the SDK; the last holder ends and frees the scanner first.
  void Free();

  // The operations of a loaded back end.
  int ScanImage(char* path);
  int Split(const char* source, char* out, int out_size);

 private:
  bool BindAll();

  scan_sdk::TchEntries* entries_;
  void** module_;
  ScannerStatus status_;
};

}  // namespace ostrel::scan

#endif  // OSTREL_SCAN_TCH_SCANNER_H_
