// What a back end reports through: the object's message for the operator and
// its loaded flag.
#ifndef OSTREL_SCAN_SCANNER_STATUS_H_
#define OSTREL_SCAN_SCANNER_STATUS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::scan {

class ScannerStatus {
 public:
  static constexpr size_t kMessageSize = 200;

  ScannerStatus(char* message, int* loaded) : message_(message), loaded_(loaded) {}

  void Say(std::string_view text);
  // `format` holds one %d.
  void SayNumber(const char* format, int value);

  bool loaded() const { return *loaded_ == 1; }
  void set_loaded(bool loaded) { *loaded_ = loaded ? 1 : 0; }

 private:
  char* message_;  // kMessageSize bytes
  int* loaded_;
};

// A fresh temporary ".JPG" name for an SDK to write; empty, with the
// message said, when none can be made.
std::string TemporaryScanTarget(ScannerStatus* status);

// The end of a scan: the SDK's result `result` told, or the target's name
// handed to the caller's path buffer. The operation's result.
int FinishScan(ScannerStatus* status, int result, const std::string& target, char* path);

}  // namespace ostrel::scan

#endif  // OSTREL_SCAN_SCANNER_STATUS_H_
