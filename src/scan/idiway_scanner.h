// The idiway back end: a chip reader and document camera with recognition
// ("IDRCore.so"), a copy check ("IDRCheck.so") and licence recognition
// ("WSOCR.so"), all in the host folder's "ScanLib/idiway".
#ifndef OSTREL_SCAN_IDIWAY_SCANNER_H_
#define OSTREL_SCAN_IDIWAY_SCANNER_H_

#include "ostrel/scan_certificate.h"
#include "scan/licence_ocr.h"
#include "scan/scanner_status.h"

namespace ostrel::scan {

// The object's slots this back end uses.
struct IdiwaySlots {
  scan_sdk::IdiwayEntries* core;
  scan_sdk::CheckEntries* check;
  scan_sdk::OcrEntries* ocr;
  void** core_module;
  void** check_module;
  void** ocr_module;
  int* ocr_started;
};

class IdiwayScanner {
 public:
  IdiwayScanner(const IdiwaySlots& slots, ScannerStatus status)
      : slots_(slots), status_(status), ocr_(slots.ocr, slots.ocr_module, slots.ocr_started) {}

  // Loads the core and opens the device with the host folder as the current
  // directory, then the optional copy check and licence engine.
  int Load();
  // Loads the licence engine alone, when it isn't yet.
  void LoadLicenceOcr() { ocr_.Load(); }
  // Lets go of all three; the last holder closes the device and engine.
  void Free();

  // The operations: ScanImage and ReadInfo need a loaded back end.
  int ScanImage(char* path, int kind, int color);
  int ReadInfo(char* path, tagIDCARD_ALL_NORMAL* record);
  int GetCertInfo(int kind, const char* image, tagIDCARD_ALL_NORMAL* record);
  int RecogniseLicence(unsigned int message_size, char* message, const char* image, char* first,
                       char* second) {
    return ocr_.Recognise(message_size, message, image, first, second);
  }
  int BmpToJpg(const char* source, const char* target);
  int IsCopy(const char* first, const char* second);

 private:
  bool BindCore();

  IdiwaySlots slots_;
  ScannerStatus status_;
  LicenceOcr ocr_;
};

}  // namespace ostrel::scan

#endif  // OSTREL_SCAN_IDIWAY_SCANNER_H_
