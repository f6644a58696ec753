/*
 * Runs one upload of the plain daily log with the older packet version and line format, in turn
 * with every other run, and repeats it on a fixed period. RunOnce connects and handshakes directly
 * rather than through OpeningHandshake, so nothing goes to the status log from here. The loop's
 * end then decides whether the centre's finish acknowledgement is awaited.
 */
#include "upload/older_upload.h"

#include "ostrel/id_log.h"
#include "upload/trigger_loop.h"
#include "upload/upload_line.h"
#include "upload/upload_turn.h"

namespace ostrel {
namespace {

// The older build never completes its lines from the barcode database.
constexpr UploadLineFormat kOlderLineFormat = {BuildOlderUploadLine, false, 0};

UploadRunResult RunOnce(const char* host, int port, const UploadObserver& observer,
                        const CentreTimeouts& timeouts) {
  UploadRunResult run;
  CCenterClient client(timeouts, kOlderPacketVersion);
  if (!client.Connect(host, port) || !client.RqHandShake() || !client.RcvHandShake()) {
    return run;
  }
  run.handshake = true;
  run.progress = RunUploadLoop(&client, kPlainDailyLog, host, port, observer, kOlderLineFormat);
  // && short-circuits, so RcvUpFinish is read only after a run that left no record and whose end
  // marker went out.
  run.finished = run.progress.end == UploadEnd::kNoneLeft && run.progress.end_marker_sent &&
                 client.RcvUpFinish() == 1;
  return run;
}

}  // namespace

UploadRunResult RunOlderUpload(const char* host, int port, const UploadObserver& observer,
                               const CentreTimeouts& timeouts) {
  UploadRunResult run;
  RunInTurn([&] { run = RunOnce(host, port, observer, timeouts); });
  return run;
}

void RunOlderUploadTriggerEvery(const StopSignal& stop, int64_t period_ms) {
  RunEveryPeriod(stop, period_ms, [](const char* host, int port, const UploadObserver& observer) {
    RunOlderUpload(host, port, observer);
  });
}

void RunOlderUploadTrigger(const StopSignal& stop) {
  RunOlderUploadTriggerEvery(stop, kOlderUploadTriggerPeriodMs);
}

}  // namespace ostrel
