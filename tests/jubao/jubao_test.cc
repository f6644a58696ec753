// The Jubao bridge against fake Jubao modules, found by plain name through
// the library search path of a child process.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/relay/relay_fakes.h"
#include "jubao/jubao_real_name_opt.h"
#include "platform/debug_output.h"
#include "testing/temp_site.h"
#include "text/jubao_texts.h"
#include "versioncfg/version_config.h"

namespace ostrel {
namespace {

using testing::FakeModuleCalls;
using testing::RunInChildWithLibrary;
using testing::TempSite;

// The plain name under which the bridge looks for its module; each test installs a fake under this
// name.
constexpr char kModule[] = "jubaointerface.so";
// <?xml version="1.0" encoding="GB2312"?>, 39 characters.
constexpr char kHeader[] = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";

// Zero-fills the fixed field, then copies at most N bytes. A text of N bytes or more therefore
// leaves no terminator, and a longer text is cut at N.
template <size_t N>
void SetText(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N));
}

// A log-on event: cert_type 11 maps to usertype 1 and event_kind 1 maps to state 8881, as the
// mapping test shows.
ID_LOG_RECORD LogOnRecord() {
  ID_LOG_RECORD record{};
  SetText(record.card_number, "0000000123");
  SetText(record.user_name, "\xd5\xc5\xc8\xfd");  // 张三
  SetText(record.cert_number, "110101199001011234");
  SetText(record.machine_name, "PC01");
  record.cert_type = 11;
  record.event_kind = 1;
  return record;
}

// A site with the Jubao switch set as given, and the trace captured.
class JubaoTest : public ::testing::Test {
 protected:
  // Called after RunInChildWithLibrary, so the site, the config and the trace hook belong to the
  // process that goes on running the test.
  void SetUpSite(bool jubao_switch) {
    site_ = std::make_unique<TempSite>();
    VersionConfig config;
    config.mutable_record()->jubao = jubao_switch ? 1 : 0;
    // The mutex guards trace_ between this hook and trace(), which copies the lines under the same
    // lock.
    platform::SetDebugOutputHook([this](std::string_view line) {
      std::lock_guard<std::mutex> lock(mutex_);
      trace_.emplace_back(line);
    });
  }
  // Clears the hook so it can no longer reach this fixture's members after the fixture is
  // destroyed.
  void TearDown() override { platform::SetDebugOutputHook(nullptr); }

  std::vector<std::string> trace() {
    std::lock_guard<std::mutex> lock(mutex_);
    return trace_;
  }

  // The texts the fake module's sendmsg received.
  static std::vector<std::string> Sent() {
    // Keeps the first argument of each sendmsg call, or an empty text when that call recorded
    // none, in call order.
    std::vector<std::string> sent;
    for (const auto& call : FakeModuleCalls("jubao")) {
      if (call[0] == "sendmsg") sent.push_back(call.size() > 1 ? call[1] : "");
    }
    return sent;
  }

  std::unique_ptr<TempSite> site_;
  std::mutex mutex_;
  std::vector<std::string> trace_;
};

TEST_F(JubaoTest, SendsOneXmlLinePerEventAndUnloadsWithTheObject) {
  // The rest of the test runs only where this returns true.
  if (!RunInChildWithLibrary("fake_jubao.so", kModule)) return;
  SetUpSite(true);
  {
    CJubaoRealNameOpt jubao;
    ASSERT_TRUE(jubao.Initailize());
    ID_LOG_RECORD record = LogOnRecord();
    char error[256] = {};
    ASSERT_TRUE(
        jubao.SendMsg(text::kJubaoXmlHeader, text::kJubaoRootName, &record, error, sizeof(error)));
    EXPECT_STREQ(error, "");
    // While the object lives, the module stays loaded.
    EXPECT_NE(FakeModuleCalls("jubao").back()[0], "unload");
  }
  // The expected text is the header straight followed by one root element whose fields appear in
  // the order below.
  const std::string expected = std::string(kHeader) +
                               "<root><cardid>0000000123</cardid>"
                               "<cardnumber>110101199001011234</cardnumber>"
                               "<machinename>PC01</machinename><state>8881</state>"
                               "<username>\xd5\xc5\xc8\xfd</username><usertype>1</usertype></root>";
  // Exactly one sendmsg call for the one event.
  EXPECT_EQ(Sent(), std::vector<std::string>{expected});
  auto calls = FakeModuleCalls("jubao");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front()[0], "load");
  // The module is unloaded when the object goes out of scope at the end of the block.
  EXPECT_EQ(calls.back()[0], "unload");
  // A successful send leaves one trace line: "send -" followed by the whole text.
  EXPECT_EQ(trace(), std::vector<std::string>{"send -" + expected});
}

TEST_F(JubaoTest, SendsFieldsAsTheyStandAndWithinTheirFields) {
  if (!RunInChildWithLibrary("fake_jubao.so", kModule)) return;
  SetUpSite(true);
  ID_LOG_RECORD record = LogOnRecord();
  // Markup characters are sent unescaped, as the check below shows.
  SetText(record.user_name, "a<b>&c");
  // Texts that fill their fields with no terminator end at the field.
  SetText(record.card_number, std::string(30, '9'));
  SetText(record.machine_name, std::string(30, 'M'));
  // cert_type 14 and event_kind 2 map to usertype 12 and state 8883.
  record.cert_type = 14;
  record.event_kind = 2;
  CJubaoRealNameOpt jubao;
  char error[256] = {};
  // No Initailize call beforehand: SendMsg loads the module itself.
  ASSERT_TRUE(jubao.SendMsg(kHeader, "root", &record, error, sizeof(error)));  // initialises
  ASSERT_EQ(Sent().size(), 1u);
  const std::string sent = Sent()[0];
  EXPECT_NE(sent.find("<cardid>" + std::string(30, '9') + "</cardid>"), std::string::npos);
  EXPECT_NE(sent.find("<machinename>" + std::string(30, 'M') + "</machinename>"),
            std::string::npos);
  EXPECT_NE(sent.find("<username>a<b>&c</username>"), std::string::npos);
  EXPECT_NE(sent.find("<state>8883</state>"), std::string::npos);
  EXPECT_NE(sent.find("<usertype>12</usertype>"), std::string::npos);
}

TEST_F(JubaoTest, SwitchOffLoadsNothing) {
  if (!RunInChildWithLibrary("fake_jubao.so", kModule)) return;
  SetUpSite(false);
  CJubaoRealNameOpt jubao;
  // With the switch off, both the direct call and SendMsg's own attempt fail before loading
  // anything.
  EXPECT_FALSE(jubao.Initailize());
  ID_LOG_RECORD record = LogOnRecord();
  char error[256] = {};
  EXPECT_FALSE(jubao.SendMsg(kHeader, "root", &record, error, sizeof(error)));
  EXPECT_STREQ(error, "");
  EXPECT_TRUE(FakeModuleCalls("jubao").empty());
  // 配置没有打开
  const std::string line =
      "CJubaoRealNameOpt::Initailize\xc5\xe4\xd6\xc3\xc3\xbb\xd3\xd0\xb4\xf2\xbf\xaa";
  // The same line twice: once from Initailize and once from SendMsg's own attempt to initialise.
  EXPECT_EQ(trace(), (std::vector<std::string>{line, line}));
}

TEST_F(JubaoTest, IncompleteModuleIsNeverCalled) {
  struct Case {
    const char* module;
    const char* flags;
  };
  // Each fake module lacks one export. The flags text is how the bridge traces which exports it
  // found, 1 for found and 0 for missing.
  const Case cases[] = {
      {"fake_jubao_no_savejpeg.so", "sendmsg:1 setnetbarid:1  realnamecbregister:1,savejpeg:0"},
      {"fake_jubao_no_sendmsg.so", "sendmsg:0 setnetbarid:1  realnamecbregister:1,savejpeg:1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    // A module that cannot be installed in a child is skipped, not failed.
    if (!RunInChildWithLibrary(c.module, kModule)) continue;
    SetUpSite(true);
    {
      CJubaoRealNameOpt jubao;
      EXPECT_FALSE(jubao.Initailize());
      ID_LOG_RECORD record = LogOnRecord();
      char error[256] = {};
      EXPECT_FALSE(jubao.SendMsg(kHeader, "root", &record, error, sizeof(error)));
      EXPECT_STREQ(error, "");
    }
    EXPECT_TRUE(Sent().empty());
    const std::string line = std::string("CJubaoRealNameOpt::Initailize,") + c.flags;
    // Two trace lines, one from each initialisation attempt.
    EXPECT_EQ(trace(), (std::vector<std::string>{line, line}));
    // The module stayed loaded across the retry and was unloaded once.
    auto calls = FakeModuleCalls("jubao");
    // Only one load and one unload, so SendMsg's retry did not load the module a second time.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0][0], "load");
    EXPECT_EQ(calls[1][0], "unload");
  }
}

TEST_F(JubaoTest, MissingModuleFailsWithoutATraceLine) {
  if (!RunInChildWithLibrary("", kModule)) return;
  SetUpSite(true);
  CJubaoRealNameOpt jubao;
  EXPECT_FALSE(jubao.Initailize());
  ID_LOG_RECORD record = LogOnRecord();
  char error[256] = {};
  EXPECT_FALSE(jubao.SendMsg(kHeader, "root", &record, error, sizeof(error)));
  // A module that is not found leaves no trace line, unlike one that is found but incomplete.
  EXPECT_TRUE(trace().empty());
}

// A null header or a null root name fails before anything is sent and writes the error text into
// the caller's buffer.
TEST_F(JubaoTest, MissingArgumentsAreReportedInTheErrorBuffer) {
  if (!RunInChildWithLibrary("fake_jubao.so", kModule)) return;
  SetUpSite(true);
  CJubaoRealNameOpt jubao;
  ASSERT_TRUE(jubao.Initailize());
  ID_LOG_RECORD record = LogOnRecord();
  const std::string bad_arguments = "\xb2\xce\xca\xfd\xb4\xed\xce\xf3";  // 参数错误
  char error[256] = {};
  EXPECT_FALSE(jubao.SendMsg(nullptr, "root", &record, error, sizeof(error)));
  EXPECT_EQ(std::string(error), bad_arguments);
  std::memset(error, 0, sizeof(error));
  EXPECT_FALSE(jubao.SendMsg(kHeader, nullptr, &record, error, sizeof(error)));
  EXPECT_EQ(std::string(error), bad_arguments);
  // At most size - 1 bytes go into a small buffer.
  char small[5];
  std::memset(small, 'x', sizeof(small));
  // The buffer starts filled with 'x' and has no terminator, so the std::string read below depends
  // on SendMsg writing one.
  EXPECT_FALSE(jubao.SendMsg(kHeader, nullptr, &record, small, sizeof(small)));
  // A buffer of 5 holds 4 bytes of the 8-byte text plus its terminator.
  EXPECT_EQ(std::string(small), bad_arguments.substr(0, 4));
  EXPECT_TRUE(Sent().empty());
}

TEST(JubaoMappingTest, CertTypesAndStates) {
  TempSite site;
  std::vector<std::string> trace;
  platform::SetDebugOutputHook([&](std::string_view line) { trace.emplace_back(line); });
  // Each pair is a code and the Jubao type expected for it. Codes 14 and 0 have no mapping of
  // their own and fall back to 12.
  const std::pair<int, int> cert_types[] = {{11, 1}, {94, 2},  {90, 3},  {92, 4},  {95, 5},
                                            {91, 9}, {93, 10}, {96, 11}, {14, 12}, {0, 12}};
  for (auto [code, type] : cert_types) EXPECT_EQ(CJubaoRealNameOpt::GetCertType(code), type);
  // Events 1, 0 and 2 map to 8881, 8882 and 8883. An unknown event, 3, maps to 0.
  const std::pair<int, int> states[] = {{1, 8881}, {0, 8882}, {2, 8883}, {3, 0}};
  for (auto [event, state] : states) EXPECT_EQ(CJubaoRealNameOpt::GetOnMachState(event), state);
  platform::SetDebugOutputHook(nullptr);
  // 其他证件类型 and 无法识别的上下机类型
  EXPECT_EQ(trace,
            (std::vector<std::string>{
                "CJubaoRealNameOpt::GetCertType\xc6\xe4\xcb\xfb\xd6\xa4\xbc\xfe\xc0\xe0\xd0\xcd"
                "14",
                "CJubaoRealNameOpt::GetCertType\xc6\xe4\xcb\xfb\xd6\xa4\xbc\xfe\xc0\xe0\xd0\xcd"
                "0",
                "CJubaoRealNameOpt::GetOnMachState\xce\xde\xb7\xa8\xca\xb6\xb1\xf0\xb5\xc4\xc9\xcf"
                "\xcf\xc2\xbb\xfa\xc0\xe0\xd0\xcd"
                "3"}));
}

}  // namespace
}  // namespace ostrel
