#include "scan/gscan_scanner.h"

#include <string>

#include "base/fixed_text.h"
#include "platform/env.h"
#include "scan/shared_module.h"
#include "text/scan_texts.h"

namespace ostrel::scan {

namespace {

constexpr char kGScanModule[] = "/GScan_Qel.so";
constexpr int kDeviceSignSize = 256;
constexpr int kSdkMessageSize = 200;

}  // namespace

int GScanScanner::Load() {
  status_.set_loaded(false);
  *module_ = SharedModule::Open(platform::HostDirectory() + kGScanModule);
  if (*module_ == nullptr) {
    status_.Say(text::kGScanLoadFailed);
    return 0;
  }
  scan_sdk::GScanEntries& e = *entries_;
  SharedModule::Bind(*module_, "QelScanLoad", &e.QelScanLoad);
  SharedModule::Bind(*module_, "ScanIdentify", &e.ScanIdentify);
  SharedModule::Bind(*module_, "QelScanFree", &e.QelScanFree);
  SharedModule::Bind(*module_, "GetLastErrorMsg", &e.GetLastErrorMsg);
  SharedModule::Bind(*module_, "GetDeviceSign", &e.GetDeviceSign);
  SharedModule::Bind(*module_, "InputDllPath", &e.InputDllPath);
  // The path set-up calls the last two as well, so they are needed too.
  if (!e.QelScanLoad || !e.ScanIdentify || !e.QelScanFree || !e.GetLastErrorMsg ||
      !e.GetDeviceSign || !e.InputDllPath) {
    status_.Say(text::kGScanEntriesMissing);
    return 0;
  }
  InitDllPath();
  if (e.QelScanLoad() == 0) {
    status_.Say(text::kGScanCoreFailed);
    return 0;
  }
  status_.set_loaded(true);
  return 1;
}

void GScanScanner::Free() {
  if (SharedModule::Drop(*module_)) {
    if (status_.loaded()) entries_->QelScanFree();
    SharedModule::Close(*module_);
  }
  *entries_ = {};
  *module_ = nullptr;
  status_.set_loaded(false);
}

void GScanScanner::InitDllPath() {
  if (entries_->GetDeviceSign == nullptr || entries_->InputDllPath == nullptr) return;
  char first[kDeviceSignSize] = {};
  char second[kDeviceSignSize] = {};
  entries_->GetDeviceSign(first, kDeviceSignSize, second, kDeviceSignSize);
  std::string path = platform::HostDirectory();
  const std::string device = FixedText(first, kDeviceSignSize);
  const std::string model = FixedText(second, kDeviceSignSize);
  if (!device.empty()) {
    path += "/scanlib/" + device;
    if (!model.empty()) path += "/" + model;
  }
  path += "/";
  entries_->InputDllPath(path.c_str());
}

int GScanScanner::ScanAndIdentify(char* text, tagIDCARD_ALL_NORMAL* record, int mode) {
  if (!status_.loaded() || entries_->ScanIdentify == nullptr) return 0;
  if (entries_->ScanIdentify(text, record, mode) != 0) {
    char message[kSdkMessageSize] = {};
    entries_->GetLastErrorMsg(message, kSdkMessageSize);
    status_.Say(FixedText(message, kSdkMessageSize));
    return 0;
  }
  Free();
  return 1;
}

}  // namespace ostrel::scan
