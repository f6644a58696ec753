// The GScan back end: the product's own scan-and-identify SDK
// ("GScan_Qel.so" in the host folder).
#ifndef OSTREL_SCAN_GSCAN_SCANNER_H_
#define OSTREL_SCAN_GSCAN_SCANNER_H_

#include "ostrel/scan_certificate.h"
#include "scan/scanner_status.h"

namespace ostrel::scan {

class GScanScanner {
 public:
  GScanScanner(scan_sdk::GScanEntries* entries, void** module, ScannerStatus status)
      : entries_(entries), module_(module), status_(status) {}

  // A load that stops after the module loaded keeps it until Free.
  int Load();
  // Lets go of the SDK; the last holder frees a loaded one first.
  void Free();
  // Tells the SDK where its device's own libraries lie.
  void InitDllPath();
  // One identification; a success lets go of the SDK.
  int ScanAndIdentify(char* text, tagIDCARD_ALL_NORMAL* record, int mode);

 private:
  scan_sdk::GScanEntries* entries_;
  void** module_;
  ScannerStatus status_;
};

}  // namespace ostrel::scan

#endif  // OSTREL_SCAN_GSCAN_SCANNER_H_
