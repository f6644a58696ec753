// The older build's start-up: its own version configuration, the
// hardware-audit server's address in the product key, workers in every host
// that loads it, and its worker table.
#include "libostrel/application.h"
#include "platform/registry.h"
#include "report/older_machine_report.h"
#include "text/startup_texts.h"
#include "ui/ui.h"
#include "upload/older_upload.h"
#include "versioncfg/older_version_config.h"

namespace ostrel {
namespace {

inline constexpr char kOlderMainMarkerName[] = "QEL_OSTREL_891383764";
inline constexpr char kAuditServerValue[] = "BroadBandServer";
inline constexpr char kAuditPortValue[] = "BroadBandPort";
inline constexpr char kDefaultAuditPortText[] = "8998";

const WorkerEntry kOlderWorkers[] = {
    {"upload-trigger", false, nullptr, RunOlderUploadTrigger},
    // Once per system, after those of every process.
    {"report-poster", true, nullptr, RunOlderReportPoster},
};

std::span<const WorkerEntry> OlderWorkers() { return kOlderWorkers; }

// The hardware-audit server's address lives in the product key; values
// not there yet are made with their defaults.
void CreateAuditServerValues() {
  platform::RegistryKey key;
  if (!key.Create(platform::RegistryHive::kLocalMachine, platform::kProductKey)) return;
  std::string value;
  if (!key.GetString(kAuditServerValue, &value)) key.SetString(kAuditServerValue, "");
  if (!key.GetString(kAuditPortValue, &value))
    key.SetString(kAuditPortValue, kDefaultAuditPortText);
}

bool OpenOlderConfig(VersionConfigRecord* record, std::unique_ptr<platform::ProcessMarker>*) {
  *record = OlderVersionConfig();
  if (record->initialised == 0) {
    ui::ShowMessage(text::kStartupRefused);
    return false;
  }
  CreateAuditServerValues();
  return true;
}

const BuildProfile kOlderProfile = {OpenOlderConfig, nullptr, kOlderMainMarkerName, OlderWorkers};

}  // namespace

const BuildProfile& OlderProfile() { return kOlderProfile; }

}  // namespace ostrel
