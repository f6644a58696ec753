// A stand-in for the idiway "WSOCR.so", the driving-licence engine. Built in
// variants that each lack one entry (FAKE_WITHOUT_<NAME>).
#include <cstring>
#include <string>

#include "fakes/scan/fake_sdk.h"

using fake_sdk::Log;
using fake_sdk::Result;

FAKE_EXPORT int WS_StartupOCR() {
  Log("WS_StartupOCR");
  return Result("WS_StartupOCR", 1);
}

#ifndef FAKE_WITHOUT_WS_CLOSEOCR
FAKE_EXPORT int WS_CloseOCR() {
  Log("WS_CloseOCR");
  return 0;
}
#endif

// Writes the scripted texts "first" and "second" into the caller's buffers.
FAKE_EXPORT int WS_ProcessDriveCard(const char* image, char** first, char** second) {
  Log("WS_ProcessDriveCard\t" + fake_sdk::Text(image));
  const int result = Result("WS_ProcessDriveCard", 1);
  if (result == 1) {
    const std::string a = fake_sdk::Script("WS_ProcessDriveCard.first");
    const std::string b = fake_sdk::Script("WS_ProcessDriveCard.second");
    std::memcpy(*first, a.c_str(), a.size() + 1);
    std::memcpy(*second, b.c_str(), b.size() + 1);
  }
  return result;
}
