// A stand-in for the audit system's AuditInterface module. It logs every
// call, its loading and its unloading to <system root>/fakes/audit.log.
// UserLogon answers 100 + the certificate type and stores 7 behind its
// pointer; UserLogout answers 200 + the certificate type.
#include <string>

#include "fakes/relay/fake_module_log.h"

namespace {

void Log(const std::string& line) { ostrel::testing::AppendFakeModuleLog("audit", line); }

std::string Text(const char* text) { return text != nullptr ? text : "(null)"; }

__attribute__((constructor)) void Loaded() { Log("load"); }
__attribute__((destructor)) void Unloaded() { Log("unload"); }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void Init(const char* local_ip, int port) {
  Log("Init\t" + Text(local_ip) + "\t" + std::to_string(port));
}

__attribute__((visibility("default"))) int UserLogon(int cert_type, const char* cert_number,
                                                     const char* user_name,
                                                     const char* machine_name, int* value) {
  Log("UserLogon\t" + std::to_string(cert_type) + "\t" + Text(cert_number) + "\t" +
      Text(user_name) + "\t" + Text(machine_name) + "\t" + (value != nullptr ? "ptr" : "null"));
  if (value != nullptr) *value = 7;
  return 100 + cert_type;
}

__attribute__((visibility("default"))) int UserLogout(int cert_type, const char* cert_number,
                                                      const char* user_name,
                                                      const char* machine_name) {
  Log("UserLogout\t" + std::to_string(cert_type) + "\t" + Text(cert_number) + "\t" +
      Text(user_name) + "\t" + Text(machine_name));
  return 200 + cert_type;
}

#ifndef FAKE_WITHOUT_UNINIT
__attribute__((visibility("default"))) void UnInit() { Log("UnInit"); }
#endif

}  // extern "C"
