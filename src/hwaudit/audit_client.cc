/*
 * Keeps one process-wide server target behind a mutex and talks to that server over a new TCP
 * connection for each exchange. Each CHwAuditClient call first reconnects to the target as it
 * stands at that moment and sends one request. SendRecord then reads a short text verdict.
 * QueryIdentity and QueryNotices read fixed-size records, which go into the cafe configuration and
 * the notice file.
 */
#include "hwaudit/audit_client.h"

#include <cstring>
#include <mutex>

#include "base/fixed_text.h"
#include "hwaudit/audit_records.h"
#include "hwaudit/notice_file.h"
#include "merrow/merrow.h"
#include "platform/debug_output.h"
#include "platform/local_time.h"
#include "platform/socket.h"
#include "text/hwaudit_texts.h"

namespace ostrel {
namespace {

// Plain storage: nothing to free when the library is unloaded.
std::mutex g_target_mu;
// Static storage, so the target starts with an empty address, port 0 and mode 0 until it is set or
// reset.
char g_target_ip[kAuditTargetIpSize];
int g_target_port = 0;
int g_target_mode = 0;

// Writes the result text into the caller's buffer, bounded by kAuditMessageSize, only when a
// buffer was given.
void Tell(char* message, const char* text) {
  if (message != nullptr) CopyBounded(text, message, kAuditMessageSize);
}

// Seconds cut to 32 bits, the width the requests carry.
uint32_t Now() { return static_cast<uint32_t>(platform::NowSeconds()); }

}  // namespace

AuditTarget CurrentAuditTarget() {
  std::lock_guard<std::mutex> lock(g_target_mu);
  return {g_target_ip, g_target_port, g_target_mode};
}

int SetAuditTarget(const char* ip, int port, int mode) {
  if (ip == nullptr || ip[0] == '\0' || port < 1) return 0;
  std::lock_guard<std::mutex> lock(g_target_mu);
  CopyBounded(ip, g_target_ip, sizeof g_target_ip);
  g_target_port = port;
  g_target_mode = mode;
  return 1;
}

int ResetAuditTarget() {
  std::lock_guard<std::mutex> lock(g_target_mu);
  g_target_ip[0] = '\0';
  g_target_port = 0;
  g_target_mode = 1;
  return 1;
}

CHwAuditClient::CHwAuditClient(int timeout_ms) : timeout_ms_(timeout_ms) {}

bool CHwAuditClient::Connect() {
  socket_.Close();
  const AuditTarget target = CurrentAuditTarget();
  if (socket_.ConnectTo(target.ip.c_str(), target.port) != 1) return false;
  // Only a time-out other than the default is applied; for the default the socket's own setting
  // stays.
  if (timeout_ms_ != CTcpSocket::kTimeoutMs) {
    platform::SetSocketTimeouts(socket_.socket(), timeout_ms_);
  }
  return true;
}

size_t CHwAuditClient::ReceiveFull(void* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    const int n = socket_.Recv(static_cast<char*>(buffer) + got, static_cast<int>(size - got));
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

int CHwAuditClient::SendRecord(const void* data, int length, char* message) {
  if (data == nullptr) {
    Tell(message, text::kHwEmptyData);
    return kAuditNoData;
  }
  if (!Connect()) {
    Tell(message, text::kHwConnectFailed);
    return kAuditConnectFailed;
  }
  const int sent = socket_.Send(data, length);
  if (sent <= 0) {
    socket_.Close();
    Tell(message, text::kHwSendFailed);
    return sent;
  }
  // One receive, as the server answers in one piece; the terminator stays
  // inside the buffer whatever arrives.
  char reply[100] = {};
  socket_.Recv(reply, sizeof reply - 1);
  // An empty reply gives 0, and any other text gives 2 unless it is exactly one of the three
  // words, so "OK" followed by a newline counts as refused.
  int result = reply[0] != '\0' ? kAuditRefused : 0;
  if (std::strcmp(reply, "OK") == 0) result = kAuditAccepted;
  if (std::strcmp(reply, "ACT") == 0) result = kAuditAct;
  if (std::strcmp(reply, "OFF") == 0) result = kAuditOff;
  Tell(message, result == kAuditAccepted || result == kAuditAct || result == kAuditOff
                    ? text::kHwSent
                    : text::kHwServerError);
  return result;
}

int CHwAuditClient::QueryIdentity(const std::string& notice_path) {
  if (!Connect()) return kAuditConnectFailed;
  uint8_t query[kAuditRequestSize];
  BuildIdentityQuery(query);
  const int sent = socket_.Send(query, sizeof query);
  if (sent <= 0) {
    socket_.Close();
    return sent;
  }
  // A reply the network split arrives whole; only the peer's close ends it
  // early.
  BAR_INFO reply{};
  const size_t got = ReceiveFull(&reply, sizeof reply);
  socket_.Close();
  if (got == 0) return 0;

  const std::string first = FixedText(reply.bar_id);
  const std::string cafe_name = FixedText(reply.cafe_name);
  if (first.empty() || cafe_name.empty()) return 0;
  // The first field's last 10 characters form the bar ID: "AB1234567890" gives "1234567890", while
  // 10 or fewer characters give an empty ID.
  const std::string bar_id = first.size() > 10 ? first.substr(first.size() - 10) : "";
  const std::string centre_ip = FixedText(reply.centre_ip);
  {
    // Scoped so the cafe object is done with before the notice file is opened.
    CMerrowFile cafe;
    cafe.Init();
    cafe.SetBarId(bar_id.c_str());
    cafe.SetAppendParam(cafe_name.c_str());
    cafe.SetHostIp(centre_ip.c_str());
    cafe.SetHostPort(reply.centre_port);
  }
  platform::DebugOutput(std::string(text::kHwCentreIpTrace) + centre_ip);

  CNoticeFile notices;
  // The whole reply is kept as the bar info that the notice dialog later reads for the viewer's
  // centre and bar ID.
  if (!notices.Open(true, notice_path)) return 0;
  return notices.WriteBarInfo(reply);
}

int CHwAuditClient::QueryNotices(const std::string& notice_path, NoticeQueryObserver* observer) {
  if (observer != nullptr) observer->Connecting(CurrentAuditTarget());
  if (!Connect()) {
    if (observer != nullptr) observer->ConnectFailed();
    return 0;
  }
  uint8_t query[kAuditRequestSize];
  BuildNoticeQuery(query, Now());
  if (socket_.Send(query, sizeof query) <= 0) {
    socket_.Close();
    return 0;
  }
  CNoticeFile notices;
  notices.Open(true, notice_path);
  int count = 0;
  NOTICE_RECORD notice;
  // Records may arrive in any pieces; one the peer cut short is dropped.
  size_t received = 0;
  // Every complete record is passed to the observer and counted in received. The returned count
  // includes only the records the file accepted, so it can fall below received divided by the
  // record size.
  while (ReceiveFull(&notice, sizeof notice) == sizeof notice) {
    received += sizeof notice;
    if (observer != nullptr) observer->Notice(notice);
    if (notices.AppendNotice(notice) == 1) ++count;
  }
  if (observer != nullptr) observer->Received(received);
  notices.Close();
  socket_.Close();
  return count;
}

}  // namespace ostrel
