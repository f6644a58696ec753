// The unactivated-card warning: a card that logs on without having been
// activated at the counter is reported to NET110 and shown to the operator;
// the warning that reaches the configured limit ends the host instead.
#include <atomic>
#include <cstdio>

#include "base/fixed_text.h"
#include "platform/socket.h"
#include "relay/host_exit.h"
#include "relay/new_log.h"
#include "relay/peer_windows.h"
#include "text/relay_texts.h"
#include "ui/ui.h"
#include "versioncfg/version_config.h"

namespace ostrel {

namespace {

std::atomic<uint32_t> g_warnings{0};

}  // namespace

void RunUnactivatedCardWarning(const ID_LOG_RECORD& record) {
  const uint32_t count = ++g_warnings;
  VersionConfig config;
  const uint32_t limit = config->warning_limit;
  if (limit != 0 && limit == count) EndHostAfterEvents(0);
  if (limit == 0) return;
  char warning[512];
  std::snprintf(warning, sizeof(warning), text::kUnactivatedCardWarning,
                FixedText(record.card_number).c_str(),
                platform::FormatIpv4(record.client_ip).c_str());
  SendNet110Message(0, record.client_ip, record.client_ip, warning);
  ui::ShowMessage(warning);
}

}  // namespace ostrel
