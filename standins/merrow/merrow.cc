/*
 * Reads and writes the cafe settings as quoted strings in section Cafe of merrow.ini at the system
 * root, through the platform's profile calls. The constructor fixes the file's path once, so that
 * object does not follow a later change of the system root. Each getter reads the file afresh, and
 * each setter writes one key.
 */
#include "merrow/merrow.h"

#include <cstring>
#include <string_view>

#include "platform/env.h"
#include "platform/profile.h"

namespace {

constexpr char kSection[] = "Cafe";

std::string FilePath() {
  return ostrel::platform::JoinPath(ostrel::platform::SystemRoot(), "merrow.ini");
}

std::string Read(const char* path, const char* key) {
  return ostrel::platform::GetProfileString(path, kSection, key, "");
}

// Quoted, so that blanks and quotes at either end survive the profile
// reader; a line break would end the entry, so the text ends before it.
int Write(const char* path, const char* key, const char* value) {
  std::string_view text = value == nullptr ? "" : value;
  // find_first_of gives npos when the text has no line break, and substr then keeps the whole
  // text.
  text = text.substr(0, text.find_first_of("\r\n"));
  std::string quoted = "\"" + std::string(text) + "\"";
  return ostrel::platform::WriteProfileString(path, kSection, key, quoted) ? 1 : 0;
}

void CopyOut(const std::string& value, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return;
  // Copies what fits and keeps one byte for the terminator: a 6-byte value in a 4-byte buffer
  // gives 3 bytes and a NUL, while a 3-byte value fits whole.
  size_t n = value.size() < size ? value.size() : size - 1;
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
}

}  // namespace

CMerrowFile::CMerrowFile() {
  const std::string path = FilePath();
  path_ = new char[path.size() + 1];
  std::memcpy(path_, path.c_str(), path.size() + 1);
}

CMerrowFile::~CMerrowFile() { delete[] path_; }

int CMerrowFile::Init() {
  return ostrel::platform::CreateDirectories(ostrel::platform::SystemRoot()) ? 1 : 0;
}

void CMerrowFile::GetBarId(char* buffer, size_t size) const {
  CopyOut(Read(path_, "BarId"), buffer, size);
}

void CMerrowFile::GetHostIp(char* buffer, size_t size) const {
  CopyOut(Read(path_, "HostIp"), buffer, size);
}

std::string CMerrowFile::GetNBName() const { return Read(path_, "NBName"); }

int CMerrowFile::SetBarId(const char* bar_id) { return Write(path_, "BarId", bar_id); }

int CMerrowFile::SetAppendParam(const char* cafe_name) { return Write(path_, "NBName", cafe_name); }

int CMerrowFile::SetHostIp(const char* host) { return Write(path_, "HostIp", host); }

int CMerrowFile::SetHostPort(int port) {
  return Write(path_, "HostPort", std::to_string(port).c_str());
}
