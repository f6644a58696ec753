// A stand-in for the idiway "IDRCore.so": chip reader, camera and
// recognition. Built in variants that each lack one entry
// (FAKE_WITHOUT_<NAME>).
#include <cstring>
#include <string>

#include "fakes/scan/fake_sdk.h"

using fake_sdk::Log;
using fake_sdk::Result;
using fake_sdk::Text;

namespace {

std::string Kind(int kind) { return std::to_string(kind); }

}  // namespace

#ifndef FAKE_WITHOUT_DEVICE_OPEN
FAKE_EXPORT int Device_Open() {
  Log("Device_Open\t" + fake_sdk::CurrentDirectory());
  return Result("Device_Open", 0);
}
#endif

FAKE_EXPORT int Device_Close() {
  Log("Device_Close");
  return 0;
}

FAKE_EXPORT int Get_IdcPic(int kind, const char* file) {
  Log("Get_IdcPic\t" + Kind(kind) + "\t" + Text(file));
  fake_sdk::WriteScripted("Get_IdcPic", file);
  return Result("Get_IdcPic", 0);
}

FAKE_EXPORT int Get_MiscPic(int kind, const char* file) {
  Log("Get_MiscPic\t" + Kind(kind) + "\t" + Text(file));
  fake_sdk::WriteScripted("Get_MiscPic", file);
  return Result("Get_MiscPic", 0);
}

// The library promises tables of 2,720 bytes in 256-byte slots.
FAKE_EXPORT int Get_IdcData(int kind, const char* image, const char* a, const char* b,
                            char* table) {
  Log("Get_IdcData\t" + Kind(kind) + "\t" + Text(image) + "\t" + Text(a) + "\t" + Text(b));
  const int result = Result("Get_IdcData", 0);
  fake_sdk::FillTable("Get_IdcData", table, 2720, 256);
  return result;
}

// And of 69,632 bytes in 272-byte slots.
FAKE_EXPORT int Get_MiscData(int kind, const char* image, const char* a, const char* b,
                             char* table) {
  Log("Get_MiscData\t" + Kind(kind) + "\t" + Text(image) + "\t" + Text(a) + "\t" + Text(b));
  const int result = Result("Get_MiscData", 0);
  fake_sdk::FillTable("Get_MiscData", table, 69632, 272);
  return result;
}

#ifndef FAKE_WITHOUT_BMPTOJPG
FAKE_EXPORT int BmpToJpg(const char* source, const char* target) {
  Log("BmpToJpg\t" + Text(source) + "\t" + Text(target));
  return Result("BmpToJpg", 0);
}
#endif

FAKE_EXPORT int Get_ColorPic(int kind, const char* file, const char* extra) {
  Log("Get_ColorPic\t" + Kind(kind) + "\t" + Text(file) + "\t" + Text(extra));
  fake_sdk::WriteScripted("Get_ColorPic", file);
  return Result("Get_ColorPic", 0);
}

// A path buffer of 260 bytes and a table of 8,960 in 128-byte slots. The
// table is filled only by a successful read.
FAKE_EXPORT int Get_TermbData(char* path, char* table) {
  Log("Get_TermbData\t" + Text(path));
  const int result = Result("Get_TermbData", 0);
  if (result != 0) return result;
  fake_sdk::FillTable("Get_TermbData", table, 8960, 128);
  const std::string fill = fake_sdk::Script("Get_TermbData.pathfill");
  if (!fill.empty()) std::memset(path, fill[0], 260);
  if (fake_sdk::Has("Get_TermbData.path")) {
    const std::string rewritten = fake_sdk::Script("Get_TermbData.path");
    std::memcpy(path, rewritten.c_str(), rewritten.size() + 1);
  }
  return 0;
}
