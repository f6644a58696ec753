#include "localdb/barcode_database.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "localdb/localdb_test_util.h"
#include "testing/database_fixtures.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

using testing::Slot;

using testing::FixtureSource;

class BarcodeDatabaseTest : public ::testing::TestWithParam<FixtureSource> {
 protected:
  void SetUp() override {
    path_ = site_.host_dir() + "/qelinfo.mdb";
    testing::SetFieldEncoding(0);  // process-wide: set for every test
    if (GetParam() == FixtureSource::kSharedFixture && !testing::SharedFixturesPresent()) {
      GTEST_SKIP() << "the shared Access fixtures (../shared/fixtures) are absent";
    }
  }

  bool Place(const testing::DatabaseOptions& options = {}) {
    return testing::PlaceBarcodeDatabase(GetParam(), path_, options);
  }

  testing::TempSite site_;
  std::string path_;
  BarcodeDatabase db_;
  BarcodeRow row_{};
};

INSTANTIATE_TEST_SUITE_P(Sources, BarcodeDatabaseTest,
                         ::testing::Values(FixtureSource::kOwnWriter,
                                           FixtureSource::kSharedFixture),
                         [](const auto& info) { return testing::FixtureSourceName(info.param); });

TEST_P(BarcodeDatabaseTest, FindsACardInBarcodeInfoBeforeBarcodeInfoUpload) {
  ASSERT_TRUE(Place());
  // Not opened yet: the lookup opens the database at the default place.
  ASSERT_EQ(FindBarcodeForCard(&db_, "123", &row_), kBarcodeInfoTable);
  EXPECT_EQ(Slot(row_.id_barcode), "BC-MAIN-0000000123");
  EXPECT_EQ(Slot(row_.id_name), "\xD5\xC5\xC8\xFD");  // 张三
  EXPECT_EQ(Slot(row_.id_cardkind), "11");
  EXPECT_EQ(Slot(row_.id_idcard), "110101199001011234");

  row_ = BarcodeRow{};
  ASSERT_EQ(db_.FindBarcodeRow("where id_num='0000000123'", kBarcodeInfoUploadTable, &row_), 1);
  EXPECT_EQ(Slot(row_.id_barcode), "BC-UPLOAD-0000000123");

  row_ = BarcodeRow{};
  ASSERT_EQ(FindBarcodeForCard(&db_, "0000000888", &row_), kBarcodeInfoUploadTable);
  EXPECT_EQ(Slot(row_.id_barcode), "BC-ONLY-UPLOAD-888");
  EXPECT_EQ(Slot(row_.id_name), "\xD6\xDC\xBE\xC5");  // 周九
  EXPECT_EQ(FindBarcodeForCard(&db_, "0000000999", &row_), 0);
}

TEST_P(BarcodeDatabaseTest, WritesOnlyItsFourSlotsEachCutBeforeTheNext) {
  ASSERT_TRUE(Place());
  std::memset(&row_, 0x5A, sizeof row_);
  ASSERT_EQ(FindBarcodeForCard(&db_, "777", &row_), kBarcodeInfoTable);
  EXPECT_EQ(Slot(row_.id_barcode), "B123456789C123456789D123456789");
  EXPECT_EQ(Slot(row_.id_cardkind), "90");
  const auto* bytes = reinterpret_cast<const unsigned char*>(&row_);
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(bytes[i], 0x5A) << i;
  // After 孙八 and its terminator the rest of the slot stays as supplied.
  EXPECT_EQ(bytes[offsetof(BarcodeRow, id_name) + 5], 0x5A);
  EXPECT_EQ(bytes[offsetof(BarcodeRow, id_cardkind) + 2], 0);
}

TEST_P(BarcodeDatabaseTest, EncodedDatabasesAreSearchedAndReadEncoded) {
  testing::DatabaseOptions options;
  options.encoded = true;
  ASSERT_TRUE(Place(options));
  testing::SetFieldEncoding(1);
  ASSERT_EQ(FindBarcodeForCard(&db_, "123", &row_), kBarcodeInfoTable);
  EXPECT_EQ(Slot(row_.id_barcode), "BC-MAIN-0000000123");
  EXPECT_EQ(Slot(row_.id_name), "\xD5\xC5\xC8\xFD");
  row_ = BarcodeRow{};
  ASSERT_EQ(FindBarcodeForCard(&db_, "888", &row_), kBarcodeInfoUploadTable);
  EXPECT_EQ(Slot(row_.id_idcard), "888888198808088888");

  // Without the switch the plain number matches nothing stored encoded.
  testing::SetFieldEncoding(0);
  EXPECT_EQ(FindBarcodeForCard(&db_, "123", &row_), 0);
}

TEST_P(BarcodeDatabaseTest, FailsCleanlyWithoutADatabaseOrWithAnotherKind) {
  EXPECT_EQ(FindBarcodeForCard(&db_, "123", &row_), 0);
  EXPECT_FALSE(db_.is_open());
  ASSERT_TRUE(Place());
  std::memset(&row_, 0x5A, sizeof row_);
  BarcodeRow before = row_;
  for (int kind : {8, 13, 16}) {
    EXPECT_EQ(db_.FindBarcodeRow("where id_num='0000000123'", kind, &row_), 0) << kind;
  }
  EXPECT_FALSE(db_.is_open()) << "another kind is refused before anything is opened";
  EXPECT_EQ(std::memcmp(&row_, &before, sizeof row_), 0);

  db_.Close();
  testing::DatabaseOptions options;
  options.password = "secret99";
  ASSERT_TRUE(testing::WriteBarcodeDatabase(path_, options));
  EXPECT_EQ(FindBarcodeForCard(&db_, "123", &row_), 0);
}

}  // namespace
}  // namespace ostrel
