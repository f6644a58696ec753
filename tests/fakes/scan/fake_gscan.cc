// A stand-in for the product's "GScan_Qel.so". Built in variants that each
// lack one entry (FAKE_WITHOUT_<NAME>).
#include <cstring>
#include <string>

#include "fakes/scan/fake_sdk.h"
#include "ostrel/scan_certificate.h"

using fake_sdk::Log;
using fake_sdk::Result;
using fake_sdk::Text;

namespace {

// The field changes only when the key is scripted. strncpy writes up to N bytes, so a text of N or
// more characters leaves the field without a terminator.
template <size_t N>
void Put(char (&field)[N], const std::string& key) {
  if (!fake_sdk::Has(key)) return;
  const std::string text = fake_sdk::Script(key);
  std::strncpy(field, text.c_str(), N);
}

}  // namespace

FAKE_EXPORT int QelScanLoad() {
  Log("QelScanLoad");
  return Result("QelScanLoad", 1);
}

// Writes the scripted fields "ScanIdentify.szName" and "ScanIdentify.szCertNo".
FAKE_EXPORT int ScanIdentify(char* text, tagIDCARD_ALL_NORMAL* record, int mode) {
  // The logged line records the text and the mode the caller passed.
  Log("ScanIdentify\t" + Text(text) + "\t" + std::to_string(mode));
  const int result = Result("ScanIdentify", 0);
  // The record's name and number are filled only when the scripted result is 0.
  if (result == 0) {
    Put(record->szName, "ScanIdentify.szName");
    Put(record->szCertNo, "ScanIdentify.szCertNo");
  }
  return result;
}

FAKE_EXPORT int GetLastErrorMsg(char* buffer, int size) {
  Log("GetLastErrorMsg\t" + std::to_string(size));
  // A scripted fill sets all `size` bytes to its first character with no terminator. Otherwise the
  // scripted text is copied, bounded by `size`.
  const std::string fill = fake_sdk::Script("GetLastErrorMsg.fill");
  if (!fill.empty()) {
    std::memset(buffer, fill[0], static_cast<size_t>(size));
  } else {
    std::strncpy(buffer, fake_sdk::Script("GetLastErrorMsg.text").c_str(),
                 static_cast<size_t>(size));
  }
  return 0;
}

FAKE_EXPORT int QelScanFree() {
  Log("QelScanFree");
  return 0;
}

// Each scripted value goes into its own buffer, each bounded by the size given for it.
FAKE_EXPORT int GetDeviceSign(char* first, int first_size, char* second, int second_size) {
  Log("GetDeviceSign\t" + std::to_string(first_size) + "\t" + std::to_string(second_size));
  std::strncpy(first, fake_sdk::Script("GetDeviceSign.first").c_str(),
               static_cast<size_t>(first_size));
  std::strncpy(second, fake_sdk::Script("GetDeviceSign.second").c_str(),
               static_cast<size_t>(second_size));
  return 0;
}

#ifndef FAKE_WITHOUT_INPUTDLLPATH
// Variants built with FAKE_WITHOUT_INPUTDLLPATH have no such entry, so a caller has to cope with
// its absence.
FAKE_EXPORT int InputDllPath(const char* folder) {
  Log("InputDllPath\t" + Text(folder));
  return 0;
}
#endif
