#include "localdb/jet_header.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "crypto/rc4.h"
#include "testing/jet4_writer.h"

namespace ostrel {
namespace {

std::string HeaderOf(const std::string& password, double date = 44927.5) {
  testing::Jet4Writer w;
  w.SetPassword(password);
  w.SetCreationDate(date);
  w.AddTable("T", {{"a"}});
  return w.Build().substr(0, kJetPageSize);
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Rewrites the creation date inside the masked area, leaving the stored
// password bytes as they are.
std::string WithDate(std::string page, double date) {
  static const uint8_t kKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
  auto* area = reinterpret_cast<uint8_t*>(&page[0x18]);
  Rc4Crypt(kKey, 4, area, 128, area, 128);
  std::memcpy(&page[0x72], &date, sizeof date);
  Rc4Crypt(kKey, 4, area, 128, area, 128);
  return page;
}

TEST(JetHeaderTest, ReadsThePasswordUnderItsDateMask) {
  struct Case {
    const char* password;  // UTF-8
    double date;
  };
  const Case cases[] = {
      {"kvm5730", 38143.546523784724},
      {"12345678901234567890", 44927.5},  // the longest Jet takes
      {"\xE5\xAF\x86\xE7\xA0\x81", 1.0},  // 密码
      {"neg", -700.25},                   // before 1899-12-30
  };
  for (const Case& c : cases) {
    std::string page = HeaderOf(c.password, c.date);
    JetHeader header;
    ASSERT_TRUE(ParseJetHeader(Bytes(page), page.size(), &header)) << c.password;
    EXPECT_EQ(header.password, c.password);
    EXPECT_EQ(header.creation_date, c.date);
  }
}

TEST(JetHeaderTest, PasswordsCompareExactlyAndAsGbk) {
  JetHeader header;
  std::string page = HeaderOf("kvm5730");
  ASSERT_TRUE(ParseJetHeader(Bytes(page), page.size(), &header));
  EXPECT_TRUE(JetPasswordMatches(header, "kvm5730"));
  EXPECT_FALSE(JetPasswordMatches(header, "KVM5730"));
  EXPECT_FALSE(JetPasswordMatches(header, "kvm573"));
  EXPECT_FALSE(JetPasswordMatches(header, ""));

  page = HeaderOf("\xE5\xAF\x86\xE7\xA0\x81");  // 密码
  ASSERT_TRUE(ParseJetHeader(Bytes(page), page.size(), &header));
  EXPECT_TRUE(JetPasswordMatches(header, "\xC3\xDC\xC2\xEB"));  // 密码 in GBK

  // Jet opens a file without a password whatever the connection gives.
  page = HeaderOf("");
  ASSERT_TRUE(ParseJetHeader(Bytes(page), page.size(), &header));
  EXPECT_EQ(header.password, "");
  EXPECT_TRUE(JetPasswordMatches(header, "kvm5730"));
}

TEST(JetHeaderTest, RefusesWhatIsNoJet4Header) {
  const std::string good = HeaderOf("kvm5730");
  auto changed = [&good](size_t at, char c) {
    std::string s = good;
    s[at] = c;
    return s;
  };
  const std::string cases[] = {
      good.substr(0, 0x97),  // shorter than the masked area
      changed(0, 0x01),      // a data page
      changed(4, 's'),       // signature
      changed(0x14, 0x00),   // Jet 3
      changed(0x14, 0x02),   // Access 2007
      std::string(kJetPageSize, '\0'),
  };
  for (const std::string& page : cases) {
    JetHeader header;
    EXPECT_FALSE(ParseJetHeader(Bytes(page), page.size(), &header));
  }
  JetHeader header;
  EXPECT_FALSE(ParseJetHeader(nullptr, 4096, &header));
}

TEST(JetHeaderTest, DamagedCreationDatesAreHarmless) {
  const double dates[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          1e300,
                          -1e300,
                          2147483648.0};
  std::string page = HeaderOf("kvm5730");
  for (double date : dates) {
    std::string damaged = WithDate(page, date);
    JetHeader header;
    ASSERT_TRUE(ParseJetHeader(Bytes(damaged), damaged.size(), &header));
    EXPECT_FALSE(JetPasswordMatches(header, "kvm5730")) << date;
  }
}

// A few thousand mutated headers: the reader must neither crash nor read out
// of bounds (run under the address sanitizer), whatever it makes of them.
TEST(JetHeaderTest, SurvivesMutatedHeaders) {
  std::vector<std::string> seeds = {HeaderOf("kvm5730"), HeaderOf(""), HeaderOf("\xE5\xAF\x86")};
  std::mt19937 rng(20240611);
  for (int round = 0; round < 5000; ++round) {
    std::string page = seeds[round % seeds.size()];
    int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      size_t at = 0x10 + rng() % 0x90;  // around the signature, version and masked area
      page[at] = static_cast<char>(rng());
    }
    if (rng() % 4 == 0) page.resize(rng() % page.size());
    // A copy of exactly the right size, so that any over-read is caught.
    std::vector<uint8_t> bytes(page.begin(), page.end());
    JetHeader header;
    if (ParseJetHeader(bytes.data(), bytes.size(), &header)) {
      JetPasswordMatches(header, "kvm5730");
    }
  }
}

}  // namespace
}  // namespace ostrel
