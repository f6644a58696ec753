// centre-sim run as a process of its own, its log read line by line.
#ifndef OSTREL_TESTS_CENTRE_CENTRE_SIM_PROCESS_H_
#define OSTREL_TESTS_CENTRE_CENTRE_SIM_PROCESS_H_

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::testing {

class CentreSimProcess {
 public:
  // Starts centre-sim with these arguments and waits for its port.
  explicit CentreSimProcess(const std::vector<std::string>& args = {});
  ~CentreSimProcess();  // ends the process
  CentreSimProcess(const CentreSimProcess&) = delete;
  CentreSimProcess& operator=(const CentreSimProcess&) = delete;

  uint16_t port() const { return port_; }

  // Waits for `count` log lines that contain `text` and returns them (fewer
  // on time-out).
  std::vector<std::string> WaitForLines(const std::string& text, size_t count,
                                        int timeout_ms = 5000);
  // The first such line, or "" on time-out.
  std::string WaitForLine(const std::string& text, int timeout_ms = 5000);

 private:
  void ReadLog(int fd);

  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  bool ended_ = false;
  std::thread reader_;
};

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_CENTRE_CENTRE_SIM_PROCESS_H_
