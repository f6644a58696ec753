// The four C functions libostrel-legacy.so exports, over the older build's
// steps. As in the full build, a library that start-up left inert answers
// with its failure result, and nothing thrown below escapes to the host.
#include "centre/link_checks.h"
#include "libostrel/guarded.h"
#include "ostrel/export.h"
#include "relay/older_new_log.h"
#include "report/machine_counts.h"
#include "upload/older_upload.h"

using ostrel::GuardedExport;

extern "C" {

OSTREL_EXPORT int OSTREL_STDCALL QelUp(char* centre_host, int centre_port) {
  return GuardedExport(0,
                       [&] { return ostrel::RunOlderUpload(centre_host, centre_port).result(); });
}

OSTREL_EXPORT int OSTREL_STDCALL QelVerifyBarID(const char* centre_host, int centre_port,
                                                const char* check_text) {
  return GuardedExport(0, [&] {
    return ostrel::VerifyBarId(centre_host, centre_port, check_text, {},
                               ostrel::kOlderPacketVersion);
  });
}

OSTREL_EXPORT int OSTREL_STDCALL QelWriteNewLog(const void* record) {
  if (record == nullptr) return 1;
  GuardedExport(1, [&] {
    ostrel::WriteOlderNewLog(record);
    return 1;
  });
  return 1;
}

OSTREL_EXPORT int OSTREL_STDCALL QelWriteMachineInfo(int machines, int online_clients,
                                                     int online_machines) {
  GuardedExport(1, [&] {
    return ostrel::WriteMachineCounts({machines, online_clients, online_machines});
  });
  return 1;
}

}  // extern "C"
