// The scanner front of libostrel: one object drives one identity-document
// scanner SDK, loaded at run time from beside the host program, and names and
// keeps the scanned photos and registration images.
#ifndef OSTREL_SCAN_CERTIFICATE_H_
#define OSTREL_SCAN_CERTIFICATE_H_

#include <cstddef>

#include "export.h"

// An identity document as the host and the GScan SDK exchange it. Texts are
// GBK, zero-terminated and zero-padded.
struct tagIDCARD_ALL_NORMAL {
  char szName[40];
  char szSex[10];  // "男" or "女" where the library derives it
  char szNation[20];
  char szBirth[50];
  char szAddress[200];
  char szText1[50];
  char szText2[20];
  char szCertNo[40];  // also the second text of a driving licence
  char szText3[100];
};

static_assert(sizeof(tagIDCARD_ALL_NORMAL) == 530, "tagIDCARD_ALL_NORMAL is 530 bytes");
static_assert(offsetof(tagIDCARD_ALL_NORMAL, szSex) == 40, "tagIDCARD_ALL_NORMAL layout");
static_assert(offsetof(tagIDCARD_ALL_NORMAL, szNation) == 50, "tagIDCARD_ALL_NORMAL layout");
static_assert(offsetof(tagIDCARD_ALL_NORMAL, szBirth) == 70, "tagIDCARD_ALL_NORMAL layout");
static_assert(offsetof(tagIDCARD_ALL_NORMAL, szAddress) == 120, "tagIDCARD_ALL_NORMAL layout");
static_assert(offsetof(tagIDCARD_ALL_NORMAL, szText1) == 320, "tagIDCARD_ALL_NORMAL layout");
static_assert(offsetof(tagIDCARD_ALL_NORMAL, szText2) == 370, "tagIDCARD_ALL_NORMAL layout");
static_assert(offsetof(tagIDCARD_ALL_NORMAL, szCertNo) == 390, "tagIDCARD_ALL_NORMAL layout");
static_assert(offsetof(tagIDCARD_ALL_NORMAL, szText3) == 430, "tagIDCARD_ALL_NORMAL layout");

namespace ostrel::scan_sdk {

// The entry points of the SDKs as the scanner front calls them; 0 is success
// unless noted. Entries the front never calls are bound only to prove the
// SDK whole.
using Entry = int(OSTREL_STDCALL*)();
using FileEntry = int(OSTREL_STDCALL*)(const char* file, int flag);
using SplitEntry = int(OSTREL_STDCALL*)(const char* source, const char* folder, int* count);
using PictureEntry = int(OSTREL_STDCALL*)(int kind, const char* file);
using ColorPictureEntry = int(OSTREL_STDCALL*)(int kind, const char* file, const char* extra);
using DataEntry = int(OSTREL_STDCALL*)(int kind, const char* image, const char* extra1,
                                       const char* extra2, char* table);
using ChipEntry = int(OSTREL_STDCALL*)(char* path, char* table);
using TwoTextEntry = int(OSTREL_STDCALL*)(const char* first, const char* second);
using DriveCardEntry = int(OSTREL_STDCALL*)(const char* image, char** first, char** second);
using IdentifyEntry = int(OSTREL_STDCALL*)(char* text, tagIDCARD_ALL_NORMAL* record, int mode);
using MessageEntry = int(OSTREL_STDCALL*)(char* buffer, int size);
using DeviceSignEntry = int(OSTREL_STDCALL*)(char* first, int first_size, char* second,
                                             int second_size);
using PathEntry = int(OSTREL_STDCALL*)(const char* folder);

// "Scan.so", in the order the object keeps them.
struct TchEntries {
  Entry WT_SelectSource;
  Entry WT_ScanStart;
  FileEntry WT_ScanImageEx;
  Entry WT_ScanStartEx;
  Entry WT_ScanImage;
  SplitEntry WT_SpliteFile;
  Entry WT_RotateImageFile;
  Entry WT_ScanEnd;
  Entry WT_LoadScanLibrary;
  Entry WT_FreeScanLibrary;
};

// "IDRCore.so"; BmpToJpg may be missing.
struct IdiwayEntries {
  Entry Device_Open;
  Entry Device_Close;
  PictureEntry Get_IdcPic;
  PictureEntry Get_MiscPic;
  DataEntry Get_IdcData;
  DataEntry Get_MiscData;
  TwoTextEntry BmpToJpg;
  ColorPictureEntry Get_ColorPic;
  ChipEntry Get_TermbData;
};

// "IDRCheck.so": non-zero when the image is a copy.
struct CheckEntries {
  TwoTextEntry IDR_IsCopy;
};

// "WSOCR.so": WS_StartupOCR and WS_ProcessDriveCard give 1 on success.
struct OcrEntries {
  Entry WS_StartupOCR;
  Entry WS_CloseOCR;
  DriveCardEntry WS_ProcessDriveCard;
};

// "GScan_Qel.so": QelScanLoad gives non-zero when ready.
struct GScanEntries {
  Entry QelScanLoad;
  IdentifyEntry ScanIdentify;
  MessageEntry GetLastErrorMsg;
  Entry QelScanFree;
  DeviceSignEntry GetDeviceSign;
  PathEntry InputDllPath;
};

}  // namespace ostrel::scan_sdk

// Back ends: 0 TCH document scanner, 1 idiway chip reader and camera, 2 GScan.
// Results are 1 for success and 0 for failure unless noted; a failed
// operation leaves its reason in GetLastErrorMsg(). Copies share the loaded
// SDK, which is released when the last of them goes.
class OSTREL_EXPORT CScanCertificate {
 public:
  // With `load` non-zero: removes stale temporary photos, then loads the
  // back end; a failed load is told only by the message and by every
  // operation failing. With `load` 0 the object serves the file operations.
  CScanCertificate(int load = 1, int scanner_type = 0);
  CScanCertificate(const CScanCertificate& other);
  CScanCertificate& operator=(const CScanCertificate& other);
  virtual ~CScanCertificate();

  char* GetLastErrorMsg();
  int SelectScanner(void* owner_window);
  // Photographs a document; its file's name into `path` (260 bytes).
  int ScanImage(char* path, int kind, int color);
  // Splits a scanned sheet; succeeds when exactly one document results.
  int SplitePhoto(char* source, char* out, int out_size);
  // Reads the chip of an identity card; `path` (260 bytes) may be rewritten.
  int ReadInfo(char* path, tagIDCARD_ALL_NORMAL* record);
  // Recognises a photographed document: kinds 1 and 2 identity cards, 5 a
  // passport, 99 a driving licence.
  int GetCertInfo(int kind, char* image, tagIDCARD_ALL_NORMAL* record);
  // The reason of a failure goes to `message` (at most message_size - 1
  // characters), not to the object.
  int ScanDriverLicense(unsigned int message_size, char* message, char* image, char* first,
                        char* second);
  int BmpToJpg(char* source, char* target);
  // 1 a copy, 0 not; -1 without "IDRCheck.so".
  int IDR_IsCopy(char* first, char* second);
  // A success releases the SDK: one identification per object.
  int _GScan_Qel_ScanAndIdentify(char* text, tagIDCARD_ALL_NORMAL& record, int mode);

  // Folders and names of photos; every `out` holds 260 bytes.
  void GetDllPath(char* out);
  void GetPhotoTempPath(char* out);
  void GetPhotoSavePath(char* out);
  int GetPhotoTempFileName(char* out, int jpeg);
  // Kinds: 1 "USR", 2 "CRT", 3 "ZW" (Register), 4 "LOG" (Daylog).
  int GetLocalImgFileName(char* out, unsigned char kind, const char* id, long time);
  int SaveLocalImg(unsigned char kind, const char* source_file, const char* id, long time);
  int SaveLocalImg(unsigned char kind, const char* id, long time, const char* data,
                   unsigned long length);
  // Seconds since 1970 of a local "YYYY-MM-DD hh:mm:ss" or "YYYY-MM-DD"; 0
  // when invalid or beyond a signed 32-bit value.
  long StringToTime(const char* text);

 private:
  int LoadDllLibrary();
  void FreeDllLibrary();
  int LoadDingShiLibrary();
  void FreeDingShiLibrary();
  void LoadDingShiDriverLicenseLibrary();
  int Load_GScan_Qel_Library();
  void Free_GScan_Qel_Library();
  void Init_GScan_Qel_DllPath();
  void DeleteAllTempPhotoFile();

  ostrel::scan_sdk::TchEntries m_tch;      // WT_SelectSource … WT_FreeScanLibrary
  ostrel::scan_sdk::IdiwayEntries m_core;  // Device_Open … Get_TermbData
  ostrel::scan_sdk::CheckEntries m_check;  // IDR_IsCopy
  ostrel::scan_sdk::OcrEntries m_ocr;      // WS_StartupOCR … WS_ProcessDriveCard
  void* m_hGScanLib;                       // the GScan SDK
  ostrel::scan_sdk::GScanEntries m_gscan;  // QelScanLoad … InputDllPath
  void* m_hCoreLib;                        // "Scan.so" or "IDRCore.so"
  void* m_hCheckLib;                       // "IDRCheck.so"
  void* m_hOcrLib;                         // "WSOCR.so"
  char m_szLastError[200];
  int m_bLoaded;      // 1 while the back end is loaded and started
  int m_bOcrStarted;  // what WS_StartupOCR last gave
  int m_nScannerType;
};

#endif  // OSTREL_SCAN_CERTIFICATE_H_
