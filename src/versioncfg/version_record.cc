/*
 * Sets up the record's start-up values and repairs fields that a loaded file left at zero.
 */
#include "versioncfg/version_record.h"

#include <cstring>

#include "text/versioncfg_texts.h"

namespace ostrel {

void SetVersionDefaults(VersionConfigRecord* record) {
  // Zeroing first means every field not set below, the tool bytes included, starts at 0.
  std::memset(record, 0, sizeof(*record));
  record->version_number = kVersionNumber;
  record->check_names = 1;
  record->check_documents = 1;
  std::strncpy(record->remote_ip_file_url, text::kDefaultRemoteIpFileUrl,
               sizeof(record->remote_ip_file_url) - 1);
  record->centre_failure_limit = 30;
  record->machine_report_interval = 900;
  record->initialised = 1;
  record->automatic_update = 1;
  record->warning_limit = 3;
  record->tool_752 = 1;
}

// Each repair acts only on zero, so any nonzero value from the file is kept.
void RepairVersionRecord(VersionConfigRecord* record) {
  if (record->version_number_copy == 0) record->version_number_copy = kVersionNumber;
  if (record->audit_port == 0) record->audit_port = kDefaultAuditPort;
  if (record->audit_ip == 0) record->audit_ip = kDefaultAuditIp;
}

}  // namespace ostrel
