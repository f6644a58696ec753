// A private system root and host directory for one test, removed afterwards.
#ifndef OSTREL_TESTS_TESTING_TEMP_SITE_H_
#define OSTREL_TESTS_TESTING_TEMP_SITE_H_

#include <string>

namespace ostrel::testing {

class TempSite {
 public:
  // Creates <tmp>/ostrel-test-XXXXXX/{root,host} and points $OSTREL_ROOT and
  // $OSTREL_HOST_DIR at them (child processes inherit both).
  TempSite();
  ~TempSite();
  TempSite(const TempSite&) = delete;
  TempSite& operator=(const TempSite&) = delete;

  const std::string& dir() const { return dir_; }
  const std::string& root() const { return root_; }
  const std::string& host_dir() const { return host_dir_; }

 private:
  std::string dir_;
  std::string root_;
  std::string host_dir_;
};

// Full path of a file in the source tree's tests/ folder.
std::string TestSourcePath(const std::string& relative);

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_TESTING_TEMP_SITE_H_
