// A site for machine-report tests: its own system root and host directory,
// the product's files copied from the PE fixtures under their sibling names.
#ifndef OSTREL_TESTS_REPORT_REPORT_SITE_H_
#define OSTREL_TESTS_REPORT_REPORT_SITE_H_

#include <cstdint>
#include <string>

#include "testing/temp_site.h"

namespace ostrel::testing {

// The private builds the fixtures carry ("beta" for pellion.dll).
inline constexpr int32_t kSaltrinBuild = 17;
inline constexpr int32_t kNorvexBuild = 23;
inline constexpr int32_t kOstrelBuild = 29;

class ReportSite {
 public:
  // Copies the fixture `fixture` into the host directory as `name`.
  void AddSibling(const std::string& fixture, const std::string& name);
  void AddSibling(const std::string& name) { AddSibling(name, name); }

  // Points the address configuration at a centre; `bar_id` as given.
  static void SetAddress(const std::string& bar_id, const std::string& host, uint16_t port);

  const TempSite& temp() const { return site_; }

 private:
  TempSite site_;
};

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_REPORT_REPORT_SITE_H_
