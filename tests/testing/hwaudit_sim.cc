/*
 * Runs the hwaudit-sim program with CentreSim's process and log handling.
 */
#include "testing/hwaudit_sim.h"

namespace ostrel::testing {

HwAuditSim::HwAuditSim(const std::vector<std::string>& args, uint16_t port)
    : CentreSim(HWAUDIT_SIM_PATH, args, port) {}

}  // namespace ostrel::testing
