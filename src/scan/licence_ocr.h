// The driving-licence recognition engine of the idiway back end ("WSOCR.so"
// beside "IDRCore.so"). Optional: without it the rest of the back end works.
#ifndef OSTREL_SCAN_LICENCE_OCR_H_
#define OSTREL_SCAN_LICENCE_OCR_H_

#include "ostrel/scan_certificate.h"

namespace ostrel::scan {

class LicenceOcr {
 public:
  LicenceOcr(scan_sdk::OcrEntries* entries, void** module, int* started)
      : entries_(entries), module_(module), started_(started) {}

  // Loads the engine when it isn't yet and starts it; failures stay silent.
  void Load();
  // Lets go of the engine; the last holder closes a started engine first.
  void Free();

  // Recognises a licence into `first` and `second`. On failure the reason
  // goes into `message`, cut to message_size - 1 characters.
  int Recognise(unsigned int message_size, char* message, const char* image, char* first,
                char* second);

 private:
  scan_sdk::OcrEntries* entries_;
  void** module_;
  int* started_;  // what WS_StartupOCR last gave; 1 is running
};

}  // namespace ostrel::scan

#endif  // OSTREL_SCAN_LICENCE_OCR_H_
