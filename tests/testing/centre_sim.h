// centre-sim run as a process of its own: started with a script, on a given
// port or any free one, killed like a crashing centre, its log read line by
// line.
#ifndef OSTREL_TESTS_TESTING_CENTRE_SIM_H_
#define OSTREL_TESTS_TESTING_CENTRE_SIM_H_

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::testing {

class CentreSim {
 public:
  // Starts centre-sim with these arguments on `port` (0: any free one) and
  // waits until it listens.
  explicit CentreSim(const std::vector<std::string>& args = {}, uint16_t port = 0);
  // Another server program that logs the same way (its first line ends
  // with the port it listens on).
  CentreSim(const std::string& program, const std::vector<std::string>& args, uint16_t port);
  ~CentreSim();
  CentreSim(const CentreSim&) = delete;
  CentreSim& operator=(const CentreSim&) = delete;

  // 0 when it did not start.
  uint16_t port() const { return port_; }

  // Ends the process at once (SIGKILL), as a crash would; its log stays.
  void Kill();

  std::vector<std::string> Lines();
  // Waits until at least `count` lines contain `text`; false on time-out.
  bool WaitFor(const std::string& text, int count, int timeout_ms = 10000);
  // Waits for `count` lines that contain `text` and returns them (fewer on
  // time-out).
  std::vector<std::string> WaitForLines(const std::string& text, size_t count,
                                        int timeout_ms = 5000);
  // The first such line, or "" on time-out.
  std::string WaitForLine(const std::string& text, int timeout_ms = 5000);

 private:
  void ReadLog(int fd);
  int CountLocked(const std::string& text) const;

  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  bool ended_ = false;
  std::thread reader_;
};

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_TESTING_CENTRE_SIM_H_
