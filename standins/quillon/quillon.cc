/*
 * Appends dated status lines to a log file in the host directory. The constructor fixes the full
 * path once. An empty or null name leaves the path null, and every Write then returns false
 * without touching any file.
 */
#include "quillon/quillon.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/append_file.h"
#include "platform/env.h"
#include "platform/local_time.h"

CQuillon::CQuillon(const char* file_name) : path_(nullptr) {
  if (file_name == nullptr || *file_name == '\0') return;
  const std::string path = ostrel::platform::JoinPath(ostrel::platform::HostDirectory(), file_name);
  path_ = new char[path.size() + 1];
  std::memcpy(path_, path.c_str(), path.size() + 1);
}

CQuillon::~CQuillon() { delete[] path_; }

bool CQuillon::Write(unsigned char status) {
  if (path_ == nullptr) return false;
  const ostrel::platform::LocalTime t =
      ostrel::platform::ToLocalTime(ostrel::platform::NowSeconds());
  // For a four-digit year a line is at most 25 bytes (19 for the date and time, a space, up to 3
  // digits and CRLF), so 64 bytes never cut it.
  char line[64];
  const int n = std::snprintf(line, sizeof(line), "%04d-%02d-%02d %02d:%02d:%02d %u\r\n", t.year,
                              t.month, t.day, t.hour, t.minute, t.second, status);
  // One append of the whole line, so writers of several threads and
  // processes never mix their lines.
  ostrel::platform::AppendFile file;
  return file.Append(path_, std::string_view(line, static_cast<size_t>(n)));
}
