// The older build's start-up: its own version configuration, the
// hardware-audit server's address in the product key, workers in every host
// that loads it, and its worker table.
#include "dialogs/notice_watch.h"
#include "dialogs/older_audit_ip_dlg.h"
#include "hwaudit/older_audit.h"
#include "libostrel/application.h"
#include "platform/process_exit.h"
#include "relay/sicent_relay.h"
#include "report/older_machine_report.h"
#include "text/startup_texts.h"
#include "ui/ui.h"
#include "upload/older_upload.h"
#include "versioncfg/older_version_config.h"

namespace ostrel {
namespace {

inline constexpr char kOlderMainMarkerName[] = "QEL_OSTREL_891383764";

bool HardwareAuditServer(const VersionConfigRecord& config) {
  return config.hardware_audit_mode == 1;
}

const WorkerEntry kOlderWorkers[] = {
    {"upload-trigger", false, nullptr, RunOlderUploadTrigger},
    {"hwaudit-queue", false, HardwareAuditServer, RunOlderAuditQueue},
    // Once per system, after those of every process.
    {"sicent-relay", true, nullptr, RunOlderSicentRelay},
    {"report-poster", true, nullptr, RunOlderReportPoster},
    {"notice-watch", true, HardwareAuditServer, RunOlderNoticeWatch},
};

std::span<const WorkerEntry> OlderWorkers() { return kOlderWorkers; }

bool OpenOlderConfig(VersionConfigRecord* record, std::unique_ptr<platform::ProcessMarker>*) {
  *record = OlderVersionConfig();
  if (record->initialised == 0) {
    ui::ShowMessage(text::kStartupRefused);
    return false;
  }
  // The hardware-audit server's address lives in the product key.
  if (record->hardware_audit_mode != 1) {
    LoadOlderAuditTarget();
  } else if (!SettleOlderAuditServer()) {
    platform::EndProcessNow(0);
  }
  return true;
}

const BuildProfile kOlderProfile = {OpenOlderConfig, nullptr, kOlderMainMarkerName, OlderWorkers};

}  // namespace

const BuildProfile& OlderProfile() { return kOlderProfile; }

}  // namespace ostrel
