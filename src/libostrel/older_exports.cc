// The four C functions libostrel-legacy.so exports, over the older build's
// steps. As in the full build, a library that start-up left inert answers
// with its failure result, and nothing thrown below escapes to the host.
#include "base/library_state.h"
#include "centre/link_checks.h"
#include "ostrel/export.h"
#include "relay/older_new_log.h"
#include "report/machine_counts.h"
#include "upload/older_upload.h"

namespace {

template <typename Body>
int Guarded(int failure, Body body) {
  try {
    if (ostrel::LibraryRefused()) return failure;
    return body();
  } catch (...) {
    return failure;
  }
}

}  // namespace

extern "C" {

OSTREL_EXPORT int OSTREL_STDCALL QelUp(char* centre_host, int centre_port) {
  return Guarded(0, [&] { return ostrel::RunOlderUpload(centre_host, centre_port).result(); });
}

OSTREL_EXPORT int OSTREL_STDCALL QelVerifyBarID(const char* centre_host, int centre_port,
                                                const char* check_text) {
  return Guarded(0, [&] {
    return ostrel::VerifyBarId(centre_host, centre_port, check_text, {},
                               ostrel::kOlderPacketVersion);
  });
}

OSTREL_EXPORT int OSTREL_STDCALL QelWriteNewLog(const void* record) {
  if (record == nullptr) return 1;
  Guarded(1, [&] {
    ostrel::WriteOlderNewLog(record);
    return 1;
  });
  return 1;
}

OSTREL_EXPORT int OSTREL_STDCALL QelWriteMachineInfo(int machines, int online_clients,
                                                     int online_machines) {
  Guarded(1, [&] {
    return ostrel::WriteMachineCounts({machines, online_clients, online_machines});
  });
  return 1;
}

}  // extern "C"
