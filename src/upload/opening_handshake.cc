#include "upload/opening_handshake.h"

#include <atomic>

#include "quillon/quillon.h"
#include "text/upload_texts.h"

namespace ostrel {
namespace {

// Failed opening handshakes since the last one written to the status log;
// shared by every thread of the process.
std::atomic<int> failures{0};

// Counts one failure; true when it is the one to log (the old count was
// above 3), which starts the count again.
bool CountFailure() {
  int old = failures.load();
  while (!failures.compare_exchange_weak(old, old > 3 ? 0 : old + 1)) {
  }
  return old > 3;
}

}  // namespace

int OpeningHandshake(CCenterClient* client, const char* host, int port) {
  const bool ok = client->Connect(host, port) && client->RqHandShake() && client->RcvHandShake();
  CQuillon status_log(text::kStatusLogFile);
  if (ok) {
    status_log.Write(kStatusCentreReached);
  } else if (CountFailure()) {
    status_log.Write(kStatusCentreUnreachable);
  }
  return ok ? 1 : 0;
}

}  // namespace ostrel
