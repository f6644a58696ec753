/*
 * Loads the audit interface library from the host directory and calls its Init with the local IPv4
 * text and a fixed port. It then reports one ID_LOG_RECORD as a logon or logout and writes the
 * call's result to debug output.
 */
#include "relay/audit_interface_bridge.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/fixed_text.h"
#include "base/host_paths.h"
#include "ostrel/export.h"
#include "platform/debug_output.h"
#include "platform/dynamic_library.h"
#include "platform/socket.h"
#include "text/relay_texts.h"
#include "versioncfg/version_config.h"

namespace ostrel {

namespace {

using InitFunction = void(OSTREL_STDCALL*)(const char* local_ip, int port);
using UserLogonFunction = int(OSTREL_STDCALL*)(int cert_type, const char* cert_number,
                                               const char* user_name, const char* machine_name,
                                               int32_t* value);
using UserLogoutFunction = int(OSTREL_STDCALL*)(int cert_type, const char* cert_number,
                                                const char* user_name, const char* machine_name);
using UnInitFunction = void(OSTREL_STDCALL*)();

// snprintf cuts the line to 63 characters plus a NUL.
void DebugResult(const char* format, int result) {
  char line[64];
  std::snprintf(line, sizeof(line), format, result);
  platform::DebugOutput(line);
}

}  // namespace

// A slash is added only when missing, so "/opt/host" and "/opt/host/" give the same path.
std::string AuditInterfacePath(const std::string& host_dir) {
  std::string path = host_dir;
  if (path.empty() || path.back() != '/') path += '/';
  return path + text::kAuditInterfaceModule;
}

std::string LocalIpText() {
  uint32_t address = 0;
  if (!platform::LocalIpv4Address(&address)) return std::string();
  // The text lives in a 17-byte buffer.
  return platform::FormatIpv4(address).substr(0, 16);
}

void RunAuditInterfaceBridge(const ID_LOG_RECORD& record, const StopSignal& stop) {
  VersionConfig config;
  char host_dir[kMaxPath];
  GetHostDirectory(host_dir);
  const std::string path = AuditInterfacePath(host_dir);
  const std::string local_ip = LocalIpText();

  // Unloading the library must not meet a bridge that is about to load one.
  if (stop.raised()) return;
  platform::DynamicLibrary library;
  // A library that fails to open, or that lacks Init, ends the bridge with no call made.
  if (!library.Open(path).ok()) return;
  auto uninit = library.Get<UnInitFunction>("UnInit");
  auto init = library.Get<InitFunction>("Init");
  if (init == nullptr) return;
  init(local_ip.c_str(), kAuditInterfacePort);

  const std::string cert_number = FixedText(record.cert_number);
  const std::string user_name = FixedText(record.user_name);
  const std::string machine_name = FixedText(record.machine_name);
  // event_kind 1 is a logon; any other value is sent as a logout.
  if (record.event_kind == 1) {
    if (auto logon = library.Get<UserLogonFunction>("UserLogon")) {
      // value receives an output of UserLogon that is not used; only the return code is reported.
      int32_t value = 0;
      DebugResult(text::kUserLogonResult, logon(record.cert_type, cert_number.c_str(),
                                                user_name.c_str(), machine_name.c_str(), &value));
    }
  } else if (auto logout = library.Get<UserLogoutFunction>("UserLogout")) {
    DebugResult(text::kUserLogoutResult, logout(record.cert_type, cert_number.c_str(),
                                                user_name.c_str(), machine_name.c_str()));
  }
  // UnInit runs after either branch, including when the logon or logout export is missing.
  if (uninit != nullptr) uninit();
}

}  // namespace ostrel
