// A stand-in for the TCH document scanner's "Scan.so". Built in variants that
// each lack one entry (FAKE_WITHOUT_<NAME>).
#include <fstream>
#include <string>

#include "fakes/scan/fake_sdk.h"

using fake_sdk::Log;
using fake_sdk::Result;
using fake_sdk::Text;

// Only logs and answers 0; no script key changes its result.
FAKE_EXPORT int WT_SelectSource() {
  Log("WT_SelectSource");
  return 0;
}

FAKE_EXPORT int WT_ScanStart() {
  Log("WT_ScanStart");
  // Result counts calls per entry. With "WT_ScanStart=0,5" the first call returns 0 and every
  // later call returns 5, because the last value repeats.
  return Result("WT_ScanStart", 0);
}

FAKE_EXPORT int WT_ScanImageEx(const char* file, int mode) {
  Log("WT_ScanImageEx\t" + Text(file) + "\t" + std::to_string(mode));
  // The file is written before the result is chosen, so a scripted failure still leaves the file
  // when WT_ScanImageEx.write is set.
  fake_sdk::WriteScripted("WT_ScanImageEx", file);
  return Result("WT_ScanImageEx", 0);
}

FAKE_EXPORT int WT_ScanStartEx() {
  Log("WT_ScanStartEx");
  return 0;
}

FAKE_EXPORT int WT_ScanImage() {
  Log("WT_ScanImage");
  return 0;
}

// The documents found are "<base>_1.JPG", "<base>_2.JPG", ... in the folder.
FAKE_EXPORT int WT_SpliteFile(const char* source, const char* folder, int* count) {
  // The incoming *count is logged before it is overwritten, and `count` must not be null. It then
  // becomes WT_SpliteFile.count, or "1" when the key is unset; std::stoi throws on text that is
  // not a number.
  Log("WT_SpliteFile\t" + Text(source) + "\t" + Text(folder) + "\t" + std::to_string(*count));
  *count = std::stoi(fake_sdk::Script("WT_SpliteFile.count", "1"));
  return Result("WT_SpliteFile", 0);
}

#ifndef FAKE_WITHOUT_WT_ROTATEIMAGEFILE
FAKE_EXPORT int WT_RotateImageFile() {
  Log("WT_RotateImageFile");
  return 0;
}
#endif

FAKE_EXPORT int WT_ScanEnd() {
  Log("WT_ScanEnd");
  return 0;
}

FAKE_EXPORT int WT_LoadScanLibrary() {
  Log("WT_LoadScanLibrary\t" + fake_sdk::CurrentDirectory());
  return Result("WT_LoadScanLibrary", 0);
}

FAKE_EXPORT int WT_FreeScanLibrary() {
  Log("WT_FreeScanLibrary");
  return 0;
}
