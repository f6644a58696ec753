#include "scan/idiway_scanner.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "platform/directory.h"
#include "platform/env.h"
#include "scan/photo_files.h"
#include "scan/sdk_tables.h"
#include "scan/shared_module.h"
#include "text/scan_texts.h"

namespace ostrel::scan {

namespace {

constexpr char kSdkFolder[] = "/ScanLib/idiway/";
constexpr char kCoreModule[] = "IDRCore.so";
constexpr char kCheckModule[] = "IDRCheck.so";

constexpr int kChipReadAttempts = 20;
constexpr int kChipReadPauseMs = 300;

// Document kinds: cards photographed as identity cards, passports, and
// licences recognised by the licence engine.
bool IsIdentityCardKind(int kind) { return kind == 1 || kind == 2 || kind == 12 || kind == 99; }
constexpr int kPassport = 5;
constexpr int kDrivingLicence = 99;
constexpr unsigned int kLicenceMessageSize = 256;
constexpr size_t kLicenceTextSize = 256;

const char* TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

bool IdiwayScanner::BindCore() {
  scan_sdk::IdiwayEntries& e = *slots_.core;
  void* module = *slots_.core_module;
  SharedModule::Bind(module, "Device_Open", &e.Device_Open);
  SharedModule::Bind(module, "Device_Close", &e.Device_Close);
  SharedModule::Bind(module, "Get_IdcPic", &e.Get_IdcPic);
  SharedModule::Bind(module, "Get_MiscPic", &e.Get_MiscPic);
  SharedModule::Bind(module, "Get_IdcData", &e.Get_IdcData);
  SharedModule::Bind(module, "Get_MiscData", &e.Get_MiscData);
  SharedModule::Bind(module, "BmpToJpg", &e.BmpToJpg);
  SharedModule::Bind(module, "Get_ColorPic", &e.Get_ColorPic);
  SharedModule::Bind(module, "Get_TermbData", &e.Get_TermbData);
  return e.Device_Open && e.Device_Close && e.Get_IdcPic && e.Get_MiscPic && e.Get_IdcData &&
         e.Get_MiscData && e.Get_ColorPic && e.Get_TermbData;
}

int IdiwayScanner::Load() {
  status_.set_loaded(false);
  Free();
  const std::string host = platform::HostDirectory();
  const std::string folder = host + kSdkFolder;
  platform::CurrentDirectoryScope in_host(host);
  *slots_.core_module = SharedModule::Open(folder + kCoreModule);
  if (*slots_.core_module == nullptr || !BindCore()) {
    Free();
    status_.Say(text::kScanLibraryLoadFailed);
    return 0;
  }
  // A device that won't open keeps the core loaded until the object goes.
  if (slots_.core->Device_Open() != 0) {
    status_.Say(text::kScanStartFailed);
    return 0;
  }
  *slots_.check_module = SharedModule::Open(folder + kCheckModule);
  SharedModule::Bind(*slots_.check_module, "IDR_IsCopy", &slots_.check->IDR_IsCopy);
  ocr_.Load();
  status_.Say(text::kScanCoreLoaded);
  status_.set_loaded(true);
  return 1;
}

void IdiwayScanner::Free() {
  if (SharedModule::Drop(*slots_.core_module)) {
    if (status_.loaded()) slots_.core->Device_Close();
    SharedModule::Close(*slots_.core_module);
  }
  *slots_.core = {};
  *slots_.core_module = nullptr;
  if (SharedModule::Drop(*slots_.check_module)) SharedModule::Close(*slots_.check_module);
  *slots_.check = {};
  *slots_.check_module = nullptr;
  ocr_.Free();
  status_.set_loaded(false);
}

int IdiwayScanner::ScanImage(char* path, int kind, int color) {
  if (TemporaryScanTarget(&status_).empty()) return 0;
  // The camera writes straight to the caller's file, named as the buffer
  // holds it afterwards.
  const std::string target = path != nullptr ? FixedText(path, kPathSize - 1) : std::string();
  const scan_sdk::IdiwayEntries& e = *slots_.core;
  int result;
  if (!IsIdentityCardKind(kind)) {
    result = e.Get_MiscPic(kind, target.c_str());
  } else if (color == 0) {
    result = e.Get_IdcPic(kind, target.c_str());
  } else {
    result = e.Get_ColorPic(kind, target.c_str(), "");
  }
  return FinishScan(&status_, result, target, path);
}

int IdiwayScanner::ReadInfo(char* path, tagIDCARD_ALL_NORMAL* record) {
  char chip_path[kPathSize] = {};
  if (path != nullptr) CopyBounded(FixedText(path, kPathSize), chip_path, kPathSize);
  std::vector<char> table(kChipTableSize, 0);
  for (int attempt = 1;; ++attempt) {
    if (slots_.core->Get_TermbData(chip_path, table.data()) == 0) break;
    if (attempt == kChipReadAttempts) {
      status_.Say(text::kChipReadFailed);
      return 0;
    }
    platform::SleepMilliseconds(kChipReadPauseMs);
  }
  if (record != nullptr) RecordFromChipTable(table.data(), record);
  if (path != nullptr) CopyBounded(FixedText(chip_path, kPathSize), path, kPathSize);
  status_.Say(text::kChipReadDone);
  return 1;
}

int IdiwayScanner::GetCertInfo(int kind, const char* image, tagIDCARD_ALL_NORMAL* record) {
  const scan_sdk::IdiwayEntries& e = *slots_.core;
  image = TextOrEmpty(image);
  if (kind == 1 || kind == 2) {
    std::vector<char> table(kImageTableSize, 0);
    if (e.Get_IdcData == nullptr || e.Get_IdcData(kind, image, "", "", table.data()) != 0) {
      status_.Say(text::kRecognitionFailed);
      return 0;
    }
    if (record != nullptr) RecordFromImageTable(table.data(), record);
  } else if (kind == kDrivingLicence) {
    // The engine writes into buffers of our own; the record gets what fits.
    char message[kLicenceMessageSize] = {};
    char name[kLicenceTextSize] = {};
    char number[kLicenceTextSize] = {};
    if (RecogniseLicence(kLicenceMessageSize, message, image, name, number) == 0) {
      status_.Say(FixedText(message, ScannerStatus::kMessageSize - 1));
      return 0;
    }
    if (record != nullptr) {
      SetFixedText(record->szName, FixedText(name, kLicenceTextSize));
      SetFixedText(record->szCertNo, FixedText(number, kLicenceTextSize));
    }
  } else {
    std::vector<char> table(kMiscTableSize, 0);
    if (e.Get_MiscData == nullptr || e.Get_MiscData(kind, image, "", "", table.data()) != 0) {
      status_.Say(text::kRecognitionFailed);
      return 0;
    }
    if (kind == kPassport && record != nullptr) RecordFromPassportTable(table.data(), record);
  }
  status_.Say(text::kRecognitionDone);
  return 1;
}

int IdiwayScanner::BmpToJpg(const char* source, const char* target) {
  if (slots_.core->BmpToJpg == nullptr) return 0;
  return slots_.core->BmpToJpg(TextOrEmpty(source), TextOrEmpty(target)) == 0 ? 1 : 0;
}

int IdiwayScanner::IsCopy(const char* first, const char* second) {
  if (*slots_.check_module == nullptr || slots_.check->IDR_IsCopy == nullptr) return -1;
  // The SDK takes them the other way round.
  return slots_.check->IDR_IsCopy(TextOrEmpty(second), TextOrEmpty(first)) != 0 ? 1 : 0;
}

}  // namespace ostrel::scan
