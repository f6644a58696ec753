// What the fake scanner SDKs share. Each entry appends one line to
// <system root>/fakes/<module>.log (the entry's name and its arguments, tab
// separated, as the bytes received) and answers from the script
// <system root>/fakes/<module>.script, read at every call so a test may
// change it between calls. Script lines are KEY=VALUE:
//   <Entry>=r1,r2,...     results of the entry's 1st, 2nd, ... call; the last repeats
//   <Entry>.slotN=TEXT    text written at slot N of a result table
//   <Entry>.fill=C        the whole table (or path buffer) filled with C first, no terminator
//   <Entry>.write=TEXT    contents of the file the entry writes
//   <Entry>.<name>=TEXT   other outputs, named by each entry
#ifndef OSTREL_TESTS_FAKES_SCAN_FAKE_SDK_H_
#define OSTREL_TESTS_FAKES_SCAN_FAKE_SDK_H_

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "fakes/relay/fake_module_log.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace fake_sdk {

inline std::string Script(const std::string& key, const std::string& fallback = "") {
  const char* root = std::getenv("OSTREL_ROOT");
  if (root == nullptr) return fallback;
  std::ifstream in(std::string(root) + "/fakes/" + FAKE_MODULE + ".script", std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
  }
  return fallback;
}

inline bool Has(const std::string& key) { return Script(key, "\x01") != "\x01"; }

// The result of this call of `entry`: the script's list by call number.
inline int Result(const std::string& entry, int fallback) {
  static std::map<std::string, int> calls;
  const int n = calls[entry]++;
  const std::string list = Script(entry);
  if (list.empty()) return fallback;
  std::stringstream values(list);
  std::string value;
  int result = fallback;
  for (int i = 0; std::getline(values, value, ','); ++i) {
    result = std::atoi(value.c_str());
    if (i == n) break;
  }
  return result;
}

inline void Log(const std::string& line) {
  ostrel::testing::AppendFakeModuleLog(FAKE_MODULE, line);
}

inline std::string Text(const char* text) { return text != nullptr ? text : "(null)"; }

inline std::string CurrentDirectory() {
  char dir[4096];
  return getcwd(dir, sizeof dir) != nullptr ? dir : "?";
}

// Fills a result table of `size` bytes in `slot_size` slots as scripted.
inline void FillTable(const std::string& entry, char* table, size_t size, size_t slot_size) {
  const std::string fill = Script(entry + ".fill");
  if (!fill.empty()) std::memset(table, fill[0], size);
  for (size_t slot = 0; slot < size / slot_size; ++slot) {
    const std::string key = entry + ".slot" + std::to_string(slot);
    if (!Has(key)) continue;
    const std::string text = Script(key);
    std::memcpy(table + slot * slot_size, text.c_str(),
                text.size() < slot_size ? text.size() + 1 : slot_size);
  }
}

// Writes the scripted contents to `file`, when the script has any.
inline void WriteScripted(const std::string& entry, const char* file) {
  if (file == nullptr || !Has(entry + ".write")) return;
  std::ofstream(file, std::ios::binary) << Script(entry + ".write");
}

__attribute__((constructor)) inline void Loaded() { Log("load"); }
__attribute__((destructor)) inline void Unloaded() { Log("unload"); }

}  // namespace fake_sdk

#endif  // OSTREL_TESTS_FAKES_SCAN_FAKE_SDK_H_
