// hwaudit-sim run as a process of its own, like CentreSim.
#ifndef OSTREL_TESTS_TESTING_HWAUDIT_SIM_H_
#define OSTREL_TESTS_TESTING_HWAUDIT_SIM_H_

#include "testing/centre_sim.h"

namespace ostrel::testing {

class HwAuditSim : public CentreSim {
 public:
  explicit HwAuditSim(const std::vector<std::string>& args = {}, uint16_t port = 0);
};

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_TESTING_HWAUDIT_SIM_H_
