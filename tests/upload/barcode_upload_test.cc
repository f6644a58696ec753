// Uploads that complete each record from the barcode database "qelinfo.mdb".
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "ostrel/ostrel.h"
#include "platform/registry.h"
#include "testing/centre_sim.h"
#include "testing/jet4_writer.h"
#include "upload_site.h"
#include "versioncfg/version_config.h"

namespace ostrel {
namespace {

using testing::CentreSim;
using testing::JetValue;
using testing::ReceivedLines;
using testing::UploadSite;

// Each byte becomes two upper-case hex digits, high nibble first. For example, "BC" becomes
// "4243", and byte 0xCC becomes "CC".
std::string Hex(const std::string& text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// BarcodeInfo has cards 1 and 123; BarcodeInfoUpload has 1 (again) and 2.
// With `encoded` every text is stored as the field codec stores it.
void WriteBarcodeDatabase(const std::string& path, bool encoded) {
  testing::Jet4Writer w;
  w.SetPassword("kvm5730");
  // Both tables have the same five columns.
  const std::vector<testing::JetColumn> columns = {
      {"id_num"}, {"id_barcode"}, {"id_name"}, {"id_cardkind"}, {"id_idcard"}};
  w.AddTable("BarcodeInfo", columns);
  w.AddTable("BarcodeInfoUpload", columns);
  // In encoded mode every column is stored as hex, "11" included.
  auto text = [&](const std::string& t) -> JetValue { return encoded ? Hex(t) : t; };
  auto row = [&](const char* table, const std::string& card, const std::string& tag) {
    ASSERT_TRUE(w.AddRow(table, {text(card), text("BC-" + tag), text("Name " + tag), text("11"),
                                 text("ID-" + tag)}));
  };
  row("BarcodeInfo", UploadSite::CardNumber(1), "info-1");
  // The card is stored ten digits long, zero-padded, so the upload of card "123" can find it only
  // through padding.
  row("BarcodeInfo", "0000000123", "info-123");
  // Card 1 is in both tables. The tests expect its BarcodeInfo row, "info-1", to be the one used.
  row("BarcodeInfoUpload", UploadSite::CardNumber(1), "upload-1");
  row("BarcodeInfoUpload", UploadSite::CardNumber(2), "upload-2");
  ASSERT_TRUE(w.WriteFile(path));
}

// The four barcode fields of a logged line, joined with "|".
std::string BarcodeFields(const std::string& log_line) {
  // The four quoted fields must appear in this order. The regex is static, so it is compiled once.
  static const std::regex fields(
      R"re(barcode="([^"]*)" barcode-name="([^"]*)" barcode-kind="([^"]*)" barcode-id="([^"]*)")re");
  std::smatch m;
  // "(none)" marks a line with no barcode fields at all, unlike "|||", which marks fields present
  // but empty.
  if (!std::regex_search(log_line, m, fields)) return "(none)";
  return std::string(m[1]) + "|" + std::string(m[2]) + "|" + std::string(m[3]) + "|" +
         std::string(m[4]);
}

class BarcodeUploadTest : public ::testing::Test {
 protected:
  // This sets the barcode enrichment switch and the field encoding in the version configuration,
  // which the following upload is expected to use.
  void SetSwitches(uint8_t enrichment, uint32_t encoding) {
    VersionConfig config;
    config.mutable_record()->barcode_enrichment = enrichment;
    config.mutable_record()->field_encoding = encoding;
  }

  // Records of cards 1, 2, 3 and "123", uploaded; the lines the centre got.
  std::vector<testing::ReceivedLine> Upload() {
    UploadSite::AppendRecords(1, 3);
    // Record 4's card field is zeroed whole before "123" is written, so no digits of the original
    // card follow it.
    ID_LOG_RECORD short_card = UploadSite::MakeRecord(4);
    std::memset(short_card.card_number, 0, sizeof short_card.card_number);
    std::memcpy(short_card.card_number, "123", 3);
    UploadSite::AppendRecord(short_card);
    // Each upload gets a fresh centre on its own port.
    CentreSim sim;
    char host[] = "127.0.0.1";
    EXPECT_EQ(QelUp(host, sim.port()), 1);
    // The test waits for one closed connection, so every line of the upload is logged before the
    // lines are read.
    EXPECT_TRUE(sim.WaitFor("] closed", 1));
    return ReceivedLines(sim.Lines());
  }

  UploadSite site_;
  // Members are initialised in declaration order, so site_ exists before this uses site_.temp().
  const std::string db_ = site_.temp().host_dir() + "/qelinfo.mdb";
};

TEST_F(BarcodeUploadTest, EachLineCarriesItsCardsBarcodeRow) {
  WriteBarcodeDatabase(db_, false);
  SetSwitches(1, 0);
  const auto lines = Upload();
  ASSERT_EQ(lines.size(), 4u);
  // With enrichment on, each line has 24 fields, four more than the 20 of an unenriched line.
  for (const auto& l : lines) EXPECT_EQ(l.fields, 24) << l.log_line;
  EXPECT_EQ(BarcodeFields(lines[0].log_line), "BC-info-1|Name info-1|11|ID-info-1");
  // Card 2 exists only in BarcodeInfoUpload, so that table is searched too. Card 3 is in neither
  // table, so its fields come out empty.
  EXPECT_EQ(BarcodeFields(lines[1].log_line), "BC-upload-2|Name upload-2|11|ID-upload-2");
  EXPECT_EQ(BarcodeFields(lines[2].log_line), "|||");
  // A short card number is looked up padded with zeros, and sent as it is.
  EXPECT_EQ(BarcodeFields(lines[3].log_line), "BC-info-123|Name info-123|11|ID-info-123");
  EXPECT_EQ(lines[3].card, "123");
}

TEST_F(BarcodeUploadTest, AnEncodedDatabaseIsSearchedAndReadEncoded) {
  WriteBarcodeDatabase(db_, true);
  SetSwitches(1, 1);
  const auto lines = Upload();
  ASSERT_EQ(lines.size(), 4u);
  // Searching and reading decode the hex, so the logged fields are the plain texts.
  EXPECT_EQ(BarcodeFields(lines[0].log_line), "BC-info-1|Name info-1|11|ID-info-1");
  EXPECT_EQ(BarcodeFields(lines[3].log_line), "BC-info-123|Name info-123|11|ID-info-123");
}

TEST_F(BarcodeUploadTest, TheDatabaseIsAlsoFoundThroughDbPath) {
  // The database is placed outside the host directory, so it can be found only through the
  // registry.
  const std::string elsewhere = site_.temp().dir() + "/databases";
  std::filesystem::create_directories(elsewhere);
  WriteBarcodeDatabase(elsewhere + "/qelinfo.mdb", false);
  platform::RegistryKey key;
  ASSERT_TRUE(key.Create(platform::RegistryHive::kLocalMachine, platform::kProductKey));
  // The database is located through DBPath under the product key.
  ASSERT_TRUE(key.SetString("DBPath", elsewhere));
  SetSwitches(1, 0);
  const auto lines = Upload();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(BarcodeFields(lines[0].log_line), "BC-info-1|Name info-1|11|ID-info-1");
}

TEST_F(BarcodeUploadTest, WithoutTheDatabaseOrTheSwitchLinesHaveTwentyFields) {
  SetSwitches(1, 0);  // switched on, but there is no database
  // With the switch on but no database, lines still go out, with 20 fields.
  for (const auto& l : Upload()) EXPECT_EQ(l.fields, 20) << l.log_line;
  WriteBarcodeDatabase(db_, false);
  SetSwitches(0, 0);
  // The four earlier records were already sent, so record 10 is the only new one.
  UploadSite::AppendRecords(10, 1);
  CentreSim sim;
  char host[] = "127.0.0.1";
  EXPECT_EQ(QelUp(host, sim.port()), 1);
  ASSERT_TRUE(sim.WaitFor("] closed", 1));
  const auto lines = ReceivedLines(sim.Lines());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].fields, 20);
}

}  // namespace
}  // namespace ostrel
