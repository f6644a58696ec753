// The exported scanner class: a thin shell over the back ends and photo
// files of src/scan. Its state lives in its own members, as hosts allocate
// it; what copies share is kept behind the module handles.
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "libostrel/guarded.h"
#include "ostrel/scan_certificate.h"
#include "platform/local_time.h"
#include "scan/gscan_scanner.h"
#include "scan/idiway_scanner.h"
#include "scan/photo_files.h"
#include "scan/shared_module.h"
#include "scan/tch_scanner.h"
#include "text/scan_texts.h"

namespace {

constexpr int kTch = 0;
constexpr int kIdiway = 1;
constexpr int kGScan = 2;

using ostrel::Guarded;

}  // namespace

// The back ends work on this object's members; each operation binds the one
// it needs for the length of the call.
#define SCAN_STATUS ostrel::scan::ScannerStatus(m_szLastError, &m_bLoaded)
#define TCH ostrel::scan::TchScanner(&m_tch, &m_hCoreLib, SCAN_STATUS)
#define IDIWAY                                                                            \
  ostrel::scan::IdiwayScanner(                                                            \
      {&m_core, &m_check, &m_ocr, &m_hCoreLib, &m_hCheckLib, &m_hOcrLib, &m_bOcrStarted}, \
      SCAN_STATUS)
#define GSCAN ostrel::scan::GScanScanner(&m_gscan, &m_hGScanLib, SCAN_STATUS)

CScanCertificate::CScanCertificate(int load, int scanner_type)
    : m_tch{},
      m_core{},
      m_check{},
      m_ocr{},
      m_hGScanLib(nullptr),
      m_gscan{},
      m_hCoreLib(nullptr),
      m_hCheckLib(nullptr),
      m_hOcrLib(nullptr),
      m_szLastError{},
      m_bLoaded(0),
      m_bOcrStarted(0),
      m_nScannerType(scanner_type) {
  // Hosts allocate the object themselves: exactly the members they know, in
  // their order, for 32- and 64-bit builds alike.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  constexpr size_t p = sizeof(void*);
  static_assert(offsetof(CScanCertificate, m_tch) == p);
  static_assert(offsetof(CScanCertificate, m_core) == 11 * p);
  static_assert(offsetof(CScanCertificate, m_check) == 20 * p);
  static_assert(offsetof(CScanCertificate, m_ocr) == 21 * p);
  static_assert(offsetof(CScanCertificate, m_hGScanLib) == 24 * p);
  static_assert(offsetof(CScanCertificate, m_gscan) == 25 * p);
  static_assert(offsetof(CScanCertificate, m_hCoreLib) == 31 * p);
  static_assert(offsetof(CScanCertificate, m_hCheckLib) == 32 * p);
  static_assert(offsetof(CScanCertificate, m_hOcrLib) == 33 * p);
  static_assert(offsetof(CScanCertificate, m_szLastError) == (p == 8 ? 272 : 136));
  static_assert(offsetof(CScanCertificate, m_bLoaded) == (p == 8 ? 472 : 336));
  static_assert(offsetof(CScanCertificate, m_bOcrStarted) == (p == 8 ? 476 : 340));
  static_assert(offsetof(CScanCertificate, m_nScannerType) == (p == 8 ? 480 : 344));
  static_assert(sizeof(CScanCertificate) == (p == 8 ? 488 : 348));
#pragma GCC diagnostic pop
  if (load == 0) return;
  Guarded(0, [&] {
    DeleteAllTempPhotoFile();
    switch (m_nScannerType) {
      case kTch:
        return LoadDllLibrary();
      case kIdiway:
        return LoadDingShiLibrary();
      case kGScan:
        return Load_GScan_Qel_Library();
      default:
        return 0;
    }
  });
}

CScanCertificate::CScanCertificate(const CScanCertificate& other)
    : m_tch(other.m_tch),
      m_core(other.m_core),
      m_check(other.m_check),
      m_ocr(other.m_ocr),
      m_hGScanLib(other.m_hGScanLib),
      m_gscan(other.m_gscan),
      m_hCoreLib(other.m_hCoreLib),
      m_hCheckLib(other.m_hCheckLib),
      m_hOcrLib(other.m_hOcrLib),
      m_bLoaded(other.m_bLoaded),
      m_bOcrStarted(other.m_bOcrStarted),
      m_nScannerType(other.m_nScannerType) {
  std::memcpy(m_szLastError, other.m_szLastError, sizeof m_szLastError);
  for (void* module : {m_hGScanLib, m_hCoreLib, m_hCheckLib, m_hOcrLib}) {
    ostrel::scan::SharedModule::Retain(module);
  }
}

CScanCertificate& CScanCertificate::operator=(const CScanCertificate& other) {
  if (this == &other) return *this;
  // Takes a share of the other's SDK; the copy leaves with this one's.
  CScanCertificate copy(other);
  std::swap(m_tch, copy.m_tch);
  std::swap(m_core, copy.m_core);
  std::swap(m_check, copy.m_check);
  std::swap(m_ocr, copy.m_ocr);
  std::swap(m_hGScanLib, copy.m_hGScanLib);
  std::swap(m_gscan, copy.m_gscan);
  std::swap(m_hCoreLib, copy.m_hCoreLib);
  std::swap(m_hCheckLib, copy.m_hCheckLib);
  std::swap(m_hOcrLib, copy.m_hOcrLib);
  std::swap(m_szLastError, copy.m_szLastError);
  std::swap(m_bLoaded, copy.m_bLoaded);
  std::swap(m_bOcrStarted, copy.m_bOcrStarted);
  std::swap(m_nScannerType, copy.m_nScannerType);
  return *this;
}

CScanCertificate::~CScanCertificate() {
  switch (m_nScannerType) {
    case kTch:
      FreeDllLibrary();
      break;
    case kIdiway:
      FreeDingShiLibrary();
      break;
    case kGScan:
      Free_GScan_Qel_Library();
      break;
  }
}

char* CScanCertificate::GetLastErrorMsg() { return m_szLastError; }

int CScanCertificate::SelectScanner(void* /*owner_window*/) {
  if (m_bLoaded == 1) return 1;
  SCAN_STATUS.Say(ostrel::text::kScanNotLoaded);
  return 0;
}

int CScanCertificate::ScanImage(char* path, int kind, int color) {
  return Guarded(0, [&] {
    if (m_bLoaded != 1 || (m_nScannerType != kTch && m_nScannerType != kIdiway)) {
      SCAN_STATUS.Say(ostrel::text::kScanNotLoaded);
      return 0;
    }
    return m_nScannerType == kTch ? TCH.ScanImage(path) : IDIWAY.ScanImage(path, kind, color);
  });
}

int CScanCertificate::SplitePhoto(char* source, char* out, int out_size) {
  return Guarded(0, [&] {
    if (m_bLoaded != 1 || m_nScannerType != kTch) {
      SCAN_STATUS.Say(ostrel::text::kScanNotLoaded);
      return 0;
    }
    return TCH.Split(source, out, out_size);
  });
}

int CScanCertificate::ReadInfo(char* path, tagIDCARD_ALL_NORMAL* record) {
  return Guarded(0, [&] {
    if (m_bLoaded != 1 || m_nScannerType != kIdiway) {
      SCAN_STATUS.Say(ostrel::text::kScanNotLoaded);
      return 0;
    }
    return IDIWAY.ReadInfo(path, record);
  });
}

int CScanCertificate::GetCertInfo(int kind, char* image, tagIDCARD_ALL_NORMAL* record) {
  return Guarded(0, [&] { return IDIWAY.GetCertInfo(kind, image, record); });
}

int CScanCertificate::ScanDriverLicense(unsigned int message_size, char* message, char* image,
                                        char* first, char* second) {
  return Guarded(
      0, [&] { return IDIWAY.RecogniseLicence(message_size, message, image, first, second); });
}

int CScanCertificate::BmpToJpg(char* source, char* target) {
  return Guarded(0, [&] { return IDIWAY.BmpToJpg(source, target); });
}

int CScanCertificate::IDR_IsCopy(char* first, char* second) {
  return Guarded(-1, [&] { return IDIWAY.IsCopy(first, second); });
}

int CScanCertificate::_GScan_Qel_ScanAndIdentify(char* text, tagIDCARD_ALL_NORMAL& record,
                                                 int mode) {
  return Guarded(
      0, [&] { return m_nScannerType == kGScan ? GSCAN.ScanAndIdentify(text, &record, mode) : 0; });
}

void CScanCertificate::GetDllPath(char* out) {
  Guarded(false, [&] { return ostrel::scan::CopyPath(ostrel::scan::TchFolder(), out); });
}

void CScanCertificate::GetPhotoTempPath(char* out) {
  Guarded(false, [&] { return ostrel::scan::CopyPath(ostrel::scan::PhotoTempFolder(), out); });
}

void CScanCertificate::GetPhotoSavePath(char* out) {
  Guarded(false, [&] { return ostrel::scan::CopyPath(ostrel::scan::PhotoStoreFolder(), out); });
}

int CScanCertificate::GetPhotoTempFileName(char* out, int jpeg) {
  return Guarded(0, [&] {
    if (out == nullptr) return 0;
    const std::string name = ostrel::scan::PhotoTempFileName(jpeg != 0);
    return !name.empty() && ostrel::scan::CopyPath(name, out) ? 1 : 0;
  });
}

int CScanCertificate::GetLocalImgFileName(char* out, unsigned char kind, const char* id,
                                          long time) {
  return Guarded(0, [&] {
    if (out == nullptr) return 0;
    const std::string name = ostrel::scan::LocalImageName(kind, id, time);
    return !name.empty() && ostrel::scan::CopyPath(name, out) ? 1 : 0;
  });
}

int CScanCertificate::SaveLocalImg(unsigned char kind, const char* source_file, const char* id,
                                   long time) {
  return Guarded(0,
                 [&] { return ostrel::scan::SaveLocalImage(kind, source_file, id, time) ? 1 : 0; });
}

int CScanCertificate::SaveLocalImg(unsigned char kind, const char* id, long time, const char* data,
                                   unsigned long length) {
  return Guarded(
      0, [&] { return ostrel::scan::SaveLocalImage(kind, id, time, data, length) ? 1 : 0; });
}

long CScanCertificate::StringToTime(const char* text) {
  return Guarded(0L, [&] { return ostrel::scan::StringToTime(text); });
}

int CScanCertificate::LoadDllLibrary() { return TCH.Load(); }

void CScanCertificate::FreeDllLibrary() { TCH.Free(); }

int CScanCertificate::LoadDingShiLibrary() { return IDIWAY.Load(); }

void CScanCertificate::FreeDingShiLibrary() { IDIWAY.Free(); }

void CScanCertificate::LoadDingShiDriverLicenseLibrary() { IDIWAY.LoadLicenceOcr(); }

int CScanCertificate::Load_GScan_Qel_Library() { return GSCAN.Load(); }

void CScanCertificate::Free_GScan_Qel_Library() { GSCAN.Free(); }

void CScanCertificate::Init_GScan_Qel_DllPath() { GSCAN.InitDllPath(); }

void CScanCertificate::DeleteAllTempPhotoFile() {
  ostrel::scan::DeleteStaleTempPhotos(ostrel::platform::NowSeconds());
}

#undef GSCAN
#undef IDIWAY
#undef TCH
#undef SCAN_STATUS
