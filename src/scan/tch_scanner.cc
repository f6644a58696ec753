/*
 * Drives the TCH scanning SDK through its entry table. Load binds and starts it, ScanImage
 * photographs a sheet into a fresh temporary JPEG, and Split cuts a sheet into documents in the
 * temporary folder. Free ends the scanner only for the last holder and only when it was loaded,
 * then clears this object's entries, handle and flag.
 */
#include "scan/tch_scanner.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/directory.h"
#include "platform/env.h"
#include "scan/photo_files.h"
#include "scan/shared_module.h"
#include "text/scan_texts.h"

namespace ostrel::scan {

namespace {

constexpr char kScanModule[] = "Scan.so";
// What WT_ScanImageEx is always asked for.
constexpr int kScanImageMode = 6;

}  // namespace

bool TchScanner::BindAll() {
  scan_sdk::TchEntries& e = *entries_;
  SharedModule::Bind(*module_, "WT_SelectSource", &e.WT_SelectSource);
  SharedModule::Bind(*module_, "WT_ScanStart", &e.WT_ScanStart);
  SharedModule::Bind(*module_, "WT_ScanImageEx", &e.WT_ScanImageEx);
  SharedModule::Bind(*module_, "WT_ScanStartEx", &e.WT_ScanStartEx);
  SharedModule::Bind(*module_, "WT_ScanImage", &e.WT_ScanImage);
  SharedModule::Bind(*module_, "WT_SpliteFile", &e.WT_SpliteFile);
  SharedModule::Bind(*module_, "WT_RotateImageFile", &e.WT_RotateImageFile);
  SharedModule::Bind(*module_, "WT_ScanEnd", &e.WT_ScanEnd);
  SharedModule::Bind(*module_, "WT_LoadScanLibrary", &e.WT_LoadScanLibrary);
  SharedModule::Bind(*module_, "WT_FreeScanLibrary", &e.WT_FreeScanLibrary);
  // Any entry that wasn't found fails the whole load.
  return e.WT_SelectSource && e.WT_ScanStart && e.WT_ScanImageEx && e.WT_ScanStartEx &&
         e.WT_ScanImage && e.WT_SpliteFile && e.WT_RotateImageFile && e.WT_ScanEnd &&
         e.WT_LoadScanLibrary && e.WT_FreeScanLibrary;
}

int TchScanner::Load() {
  // The flag is cleared before Free, so any handle this object held is let go without calling into
  // the SDK.
  status_.set_loaded(false);
  Free();
  const std::string folder = TchFolder();
  // The SDK finds its own files from the current directory.
  platform::CurrentDirectoryScope in_folder(folder);
  *module_ = SharedModule::Open(platform::JoinPath(folder, kScanModule));
  if (*module_ == nullptr || !BindAll()) {
    // The flag is still false here, so Free only drops the handle and never calls the end entries,
    // which may be unbound.
    Free();
    status_.Say(text::kScanLibraryLoadFailed);
    return 0;
  }
  if (entries_->WT_LoadScanLibrary() != 0) {
    Free();
    status_.Say(text::kScanCoreLoadFailed);
    return 0;
  }
  status_.Say(text::kScanCoreLoaded);
  status_.set_loaded(true);
  return 1;
}

void TchScanner::Free() {
  if (SharedModule::Drop(*module_)) {
    if (status_.loaded()) {
      entries_->WT_ScanEnd();
      entries_->WT_FreeScanLibrary();
    }
    SharedModule::Close(*module_);
  }
  *entries_ = {};
  *module_ = nullptr;
  status_.set_loaded(false);
}

int TchScanner::ScanImage(char* path) {
  const std::string target = TemporaryScanTarget(&status_);
  if (target.empty()) return 0;
  if (entries_->WT_ScanStart() != 0) {
    status_.Say(text::kScanStartFailed);
    return 0;
  }
  const int result = entries_->WT_ScanImageEx(target.c_str(), kScanImageMode);
  // The scan is ended whatever the image result, and only then is the result judged.
  entries_->WT_ScanEnd();
  return FinishScan(&status_, result, target, path);
}

int TchScanner::Split(const char* source, char* out, int out_size) {
  if (source == nullptr || !platform::PathExists(source)) {
    status_.Say(text::kSplitNoSource);
    return 0;
  }
  const std::string folder = PhotoTempFolder();
  int count = 0;
  if (entries_->WT_SpliteFile(source, folder.c_str(), &count) != 0) {
    status_.Say(text::kSplitFailed);
    return 0;
  }
  // Only exactly one document counts as success; none and several each get their own message.
  if (count == 0) {
    status_.Say(text::kSplitNone);
    return 0;
  }
  if (count != 1) {
    status_.Say(text::kSplitSeveral);
    return 0;
  }
  // The SDK names the one document after the sheet: "<base>_1.JPG".
  std::string base = source;
  // The base is the source's file name without folder or extension. "/a/sheet.JPG" gives "sheet",
  // so the output is "<temp>/sheet_1.JPG".
  const size_t slash = base.rfind('/');
  if (slash != std::string::npos) base.erase(0, slash + 1);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  status_.Say(text::kSplitDone);
  if (out != nullptr && out_size > 0) {
    // The buffer is zeroed first, and a longer name is cut to out_size - 1 characters.
    std::memset(out, 0, static_cast<size_t>(out_size));
    std::snprintf(out, static_cast<size_t>(out_size), "%s/%s_1.JPG", folder.c_str(), base.c_str());
  }
  return 1;
}

}  // namespace ostrel::scan
