// ostrel-tool card and barcode, run as the operator runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "localdb/localdb_test_util.h"
#include "platform/env.h"
#include "testing/database_fixtures.h"
#include "testing/temp_site.h"
#include "versioncfg/version_config.h"

namespace ostrel {
namespace {

using testing::FixtureSource;

// status stays -1 when popen fails or the tool does not exit normally.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

class LocalDbToolTest : public ::testing::TestWithParam<FixtureSource> {
 protected:
  void SetUp() override {
    if (GetParam() == FixtureSource::kSharedFixture && !testing::SharedFixturesPresent()) {
      GTEST_SKIP() << "the shared Access fixtures (../shared/fixtures) are absent";
    }
  }

  // Runs the built tool through the shell with args unquoted. Stdout is read through the pipe.
  // Stderr is sent to a file in the temporary site and read after pclose, once the process has
  // ended. An exit caused by a signal gives status -1.
  Result Tool(const std::string& args) {
    Result r;
    const std::string err_file = site_.dir() + "/stderr";
    FILE* p = popen((std::string(OSTREL_TOOL_PATH) + " " + args + " 2>" + err_file).c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    platform::ReadFile(err_file, &r.err);
    return r;
  }

  // The version configuration file that the tool's process loads.
  void SaveFieldEncoding(uint32_t on) {
    VersionConfig config;
    config.mutable_record()->field_encoding = on;
    ASSERT_TRUE(config.Save(DefaultVersionConfigPath().c_str()));
  }

  testing::TempSite site_;
};

// Every test runs twice, once with the file from the fixture writer and once with the shared
// Access fixture. When the shared fixtures are absent, SetUp skips that run.
INSTANTIATE_TEST_SUITE_P(Sources, LocalDbToolTest,
                         ::testing::Values(FixtureSource::kOwnWriter,
                                           FixtureSource::kSharedFixture),
                         [](const auto& info) { return testing::FixtureSourceName(info.param); });

// The tool's JSON line for card 0000000123, found in UserInfo. The TempUserInfo line below has no
// id_validtime, id_police or id_userinfokind.
constexpr char kFormalCard[] =
    "{\"table\":\"UserInfo\",\"id_num\":\"0000000123\",\"id_usernum\":\"U0000000123\","
    "\"id_name\":\"张三\",\"id_key\":\"123\",\"id_sex\":1,\"id_cardkind\":\"11\","
    "\"id_idcard\":\"110101199001011234\",\"id_workcompany\":\"测试科技有限公司\","
    "\"id_nationname\":\"汉\",\"id_born\":\"1990-01-01\",\"id_barname\":\"星光网吧\","
    "\"id_barid\":\"2006101012\",\"id_begintime\":\"2026-01-01 08:00:00\","
    "\"id_validtime\":\"2027-01-01\",\"id_police\":\"城关派出所\",\"id_userinfokind\":2}\n";

TEST_P(LocalDbToolTest, CardPrintsTheRowThePipelineGets) {
  // No DBPath is set here, so the tool has to find QELCard.mdb in the host directory.
  ASSERT_TRUE(testing::PlaceCardDatabase(GetParam(), site_.host_dir() + "/QELCard.mdb"));
  Result r = Tool("card 0000000123");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kFormalCard);

  // A short number is left-padded with zeros to ten digits, so 789 finds 0000000789. That card is
  // answered from TempUserInfo.
  r = Tool("card 789");  // padded to 0000000789
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"table\":\"TempUserInfo\",\"id_num\":\"0000000789\",\"id_usernum\":\"T0000000789\","
            "\"id_name\":\"王五\",\"id_key\":\"789\",\"id_sex\":1,\"id_cardkind\":\"90\","
            "\"id_idcard\":\"330103197707077777\",\"id_workcompany\":\"临时单位\","
            "\"id_nationname\":\"满\",\"id_born\":\"1977-07-07\",\"id_barname\":\"星光网吧\","
            "\"id_barid\":\"2006101012\",\"id_begintime\":\"2026-03-03 10:10:10\"}\n");

  // A miss exits with a nonzero status, prints nothing on stdout and reports "not found" on
  // stderr.
  r = Tool("card 0000000124");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("not found"), std::string::npos) << r.err;
}

TEST_P(LocalDbToolTest, CardDecodesAnEncodedDatabase) {
  testing::DatabaseOptions options;
  options.encoded = true;
  ASSERT_TRUE(testing::PlaceCardDatabase(GetParam(), site_.host_dir() + "/QELCard.mdb", options));
  // With field encoding switched on in the saved configuration, the encoded database yields the
  // same line as the plain one.
  SaveFieldEncoding(1);
  Result r = Tool("card 0000000123");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kFormalCard);
}

TEST_P(LocalDbToolTest, CardUsesDbPathAndFailsWithoutADatabase) {
  // With no database in reach, the tool exits nonzero and says it cannot open one.
  Result r = Tool("card 0000000123");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("cannot open"), std::string::npos) << r.err;

  const std::string dir = site_.dir() + "/db";
  ASSERT_TRUE(platform::CreateDirectory(dir));
  ASSERT_TRUE(testing::PlaceCardDatabase(GetParam(), dir + "/QELCard.mdb"));
  // DBPath under the product key directs the tool to this directory.
  ASSERT_TRUE(testing::SetDbPath(dir));
  r = Tool("card 0000000123");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kFormalCard);

  // Without a number argument, the tool exits with status 2.
  EXPECT_EQ(Tool("card").status, 2);
}

TEST_P(LocalDbToolTest, BarcodeLooksUpAsTheUploadDoes) {
  ASSERT_TRUE(testing::PlaceBarcodeDatabase(GetParam(), site_.host_dir() + "/qelinfo.mdb"));
  // The number 123 is padded as for cards and found in BarcodeInfo.
  Result r = Tool("barcode 123");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"table\":\"BarcodeInfo\",\"id_barcode\":\"BC-MAIN-0000000123\",\"id_name\":\"张三\","
            "\"id_cardkind\":\"11\",\"id_idcard\":\"110101199001011234\"}\n");
  // This number is answered from BarcodeInfoUpload.
  r = Tool("barcode 0000000888");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"table\":\"BarcodeInfoUpload\",\"id_barcode\":\"BC-ONLY-UPLOAD-888\","
            "\"id_name\":\"周九\",\"id_cardkind\":\"94\",\"id_idcard\":\"888888198808088888\"}\n");
  r = Tool("barcode 0000000999");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out, "");
}

TEST_P(LocalDbToolTest, BarcodeEncodesTheNumberWhenTheSwitchIsSet) {
  testing::DatabaseOptions options;
  options.encoded = true;
  ASSERT_TRUE(
      testing::PlaceBarcodeDatabase(GetParam(), site_.host_dir() + "/qelinfo.mdb", options));
  // With the switch off, the tool looks up the plain number, which the encoded database does not
  // store, so it misses. After SaveFieldEncoding(1), the same command finds the row, and the
  // output comes out decoded.
  EXPECT_NE(Tool("barcode 123").status, 0) << "the plain number is not stored";
  SaveFieldEncoding(1);
  Result r = Tool("barcode 123");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"table\":\"BarcodeInfo\",\"id_barcode\":\"BC-MAIN-0000000123\",\"id_name\":\"张三\","
            "\"id_cardkind\":\"11\",\"id_idcard\":\"110101199001011234\"}\n");
}

}  // namespace
}  // namespace ostrel
