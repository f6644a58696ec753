/*
 * Writes operator messages into the object's fixed message buffer and wraps the start and end of a
 * scan around those messages.
 */
#include "scan/scanner_status.h"

#include <cstdio>

#include "base/fixed_text.h"
#include "scan/photo_files.h"
#include "text/scan_texts.h"

namespace ostrel::scan {

void ScannerStatus::Say(std::string_view text) { CopyBounded(text, message_, kMessageSize); }

void ScannerStatus::SayNumber(const char* format, int value) {
  std::snprintf(message_, kMessageSize, format, value);
}

std::string TemporaryScanTarget(ScannerStatus* status) {
  std::string target = PhotoTempFileName(true);
  if (target.empty()) status->Say(text::kScanNoTempName);
  return target;
}

int FinishScan(ScannerStatus* status, int result, const std::string& target, char* path) {
  if (result != 0) {
    // A nonzero SDK result is a failure: its number goes into the message and the caller's path is
    // left untouched.
    status->SayNumber(text::kScanFailedWith, result);
    return 0;
  }
  if (path != nullptr) CopyBounded(target, path, kPathSize);
  status->Say(text::kScanDone);
  return 1;
}

}  // namespace ostrel::scan
