/*
 * Lets a test set up, script and read back the fake scanner SDKs. PlaceFakeSdk copies a built fake
 * module under OSTREL_HOST_DIR to the place the host loads the library from. ScriptFakeSdk writes
 * the KEY=VALUE script under OSTREL_ROOT/fakes, which the fake rereads at every call. FakeSdkCalls
 * and FakeSdkEntries read back the log the fake appends to in that same folder. Tests and fakes
 * meet only through these files and the two environment variables.
 */
#include "fakes/scan/scan_fakes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace ostrel::testing {

namespace {

// An unset variable gives an empty string instead of a null pointer, so the paths below are still
// built.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

void PlaceFakeSdk(const std::string& fake, const std::string& place) {
  const std::filesystem::path target = std::filesystem::path(Env("OSTREL_HOST_DIR")) / place;
  std::filesystem::create_directories(target.parent_path());
  // A new file, never the one a process may have loaded.
  std::error_code error;
  // The old file is removed before copying, so the target gets a new file and a process that
  // already loaded the old one never sees its bytes change; a failed removal, such as a missing
  // target, is not checked.
  std::filesystem::remove(target, error);
  std::filesystem::copy_file(std::string(OSTREL_SCAN_FAKES_DIR) + "/" + fake + ".so", target,
                             std::filesystem::copy_options::overwrite_existing, error);
  // Only the copy is judged, because copy_file sets or clears `error` itself.
  ASSERT_FALSE(error) << fake << ": " << error.message();
}

void PlaceIdiwayFakes() {
  PlaceFakeSdk("fake_idr_core", kIdrCoreSdk);
  PlaceFakeSdk("fake_idr_check", kIdrCheckSdk);
  PlaceFakeSdk("fake_wsocr", kWsOcrSdk);
}

void ScriptFakeSdk(const std::string& module, const std::string& script) {
  const std::filesystem::path dir = std::filesystem::path(Env("OSTREL_ROOT")) / "fakes";
  std::filesystem::create_directories(dir);
  // trunc replaces the whole script. The fake rereads it at each call, so a test may rescript
  // between two calls.
  std::ofstream(dir / (module + ".script"), std::ios::binary | std::ios::trunc) << script;
}

std::vector<std::string> FakeSdkCalls(const std::string& module) {
  std::ifstream in(Env("OSTREL_ROOT") + "/fakes/" + module + ".log", std::ios::binary);
  std::vector<std::string> calls;
  // A missing log gives an empty list, not a failure.
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  return calls;
}

std::vector<std::string> FakeSdkEntries(const std::string& module) {
  std::vector<std::string> entries;
  for (const std::string& call : FakeSdkCalls(module)) {
    if (call != "load" && call != "unload") entries.push_back(call);
  }
  return entries;
}

}  // namespace ostrel::testing
