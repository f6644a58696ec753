// The notice watch: once a minute it fetches new notices from the
// hardware-audit server into the notice file and, while the file holds
// notices the operator has not acknowledged, shows the notice dialog.
#ifndef OSTREL_DIALOGS_NOTICE_WATCH_H_
#define OSTREL_DIALOGS_NOTICE_WATCH_H_

#include <cstdint>
#include <string>

#include "base/stop_signal.h"
#include "centre/tcp_socket.h"

namespace ostrel {

inline constexpr int64_t kNoticeWatchPeriodMs = 60000;

struct NoticeWatchOptions {
  int64_t period_ms = kNoticeWatchPeriodMs;
  int socket_timeout_ms = CTcpSocket::kTimeoutMs;
  std::string notice_path;  // empty: the host directory's
};

// One cycle: fetch, then the dialog when notices wait. True when it was
// shown.
bool RunNoticeCycle(const NoticeWatchOptions& options);

// The older build's cycle: fetched by the older client, the dialog shown
// whenever the count differs from the shown one.
bool RunOlderNoticeCycle(const NoticeWatchOptions& options);

// The worker, until `stop`.
void RunNoticeWatch(const StopSignal& stop);
void RunNoticeWatchWith(const StopSignal& stop, const NoticeWatchOptions& options);
void RunOlderNoticeWatch(const StopSignal& stop);

}  // namespace ostrel

#endif  // OSTREL_DIALOGS_NOTICE_WATCH_H_
