/*
 * Builds a registration request stamped with the current time, sends it over a fresh client,
 * closes that client and returns SendRecord's result.
 */
#include "hwaudit/reg_info.h"

#include "hwaudit/audit_client.h"
#include "platform/local_time.h"

namespace ostrel {

int SendRegInfo(const RegInfo& info, char* message, int timeout_ms) {
  const HW_REG_RECORD record = BuildRegRecord(info, static_cast<uint32_t>(platform::NowSeconds()));
  CHwAuditClient client(timeout_ms);
  const int result = client.SendRecord(&record, sizeof record, message);
  client.Close();
  return result;
}

}  // namespace ostrel
