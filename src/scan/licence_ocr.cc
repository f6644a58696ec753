/*
 * Loads, starts, runs and releases the licence engine through a shared module and an entry table
 * that the owning object keeps. Load must come before Recognise. Whichever holder calls Free has
 * its table, handle and started state cleared.
 */
#include "scan/licence_ocr.h"

#include <cstdio>

#include "platform/env.h"
#include "scan/shared_module.h"
#include "text/scan_texts.h"

namespace ostrel::scan {

namespace {

constexpr char kOcrModule[] = "/ScanLib/idiway/WSOCR.so";
constexpr int kOcrRunning = 1;
constexpr int kRecognised = 1;

// `format` holds at most one %d.
void Tell(char* message, unsigned int size, const char* format, int value = 0) {
  // Nothing is written for a null buffer or a zero size, so callers may pass either.
  if (message != nullptr && size > 0) std::snprintf(message, size, format, value);
}

}  // namespace

void LicenceOcr::Load() {
  // A handle that is already set means this object holds the engine, so a second Load keeps a
  // single holder.
  if (*module_ != nullptr) return;
  *module_ = SharedModule::Open(platform::HostDirectory() + kOcrModule);
  if (*module_ == nullptr) return;
  SharedModule::Bind(*module_, "WS_StartupOCR", &entries_->WS_StartupOCR);
  SharedModule::Bind(*module_, "WS_CloseOCR", &entries_->WS_CloseOCR);
  SharedModule::Bind(*module_, "WS_ProcessDriveCard", &entries_->WS_ProcessDriveCard);
  // Startup runs only when its entry was found. Its result is kept, and Recognise starts the
  // engine again whenever that result isn't 1.
  if (entries_->WS_StartupOCR != nullptr) *started_ = entries_->WS_StartupOCR();
}

void LicenceOcr::Free() {
  if (SharedModule::Drop(*module_)) {
    if (*started_ == kOcrRunning && entries_->WS_CloseOCR != nullptr) entries_->WS_CloseOCR();
    SharedModule::Close(*module_);
  }
  *entries_ = {};
  *module_ = nullptr;
  *started_ = 0;
}

int LicenceOcr::Recognise(unsigned int message_size, char* message, const char* image, char* first,
                          char* second) {
  if (entries_->WS_ProcessDriveCard == nullptr || entries_->WS_StartupOCR == nullptr ||
      entries_->WS_CloseOCR == nullptr) {
    Tell(message, message_size, text::kLicenseLibraryMissing);
    return 0;
  }
  if (*started_ != kOcrRunning) {
    *started_ = entries_->WS_StartupOCR();
    if (*started_ != kOcrRunning) {
      Tell(message, message_size, text::kLicenseEngineFailed, *started_);
      return 0;
    }
  }
  const int result = entries_->WS_ProcessDriveCard(image, &first, &second);
  if (result != kRecognised) {
    Tell(message, message_size, text::kLicenseFailed, result);
    return 0;
  }
  return 1;
}

}  // namespace ostrel::scan
