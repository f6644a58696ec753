// The notice dialog and the notice watch through the scripted view, over a
// real notice file, with the real stand-in viewer and hwaudit-sim.
#include "dialogs/notice_dlg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "base/fixed_text.h"
#include "dialogs/dialog_text.h"
#include "dialogs/notice_watch.h"
#include "hwaudit/audit_client.h"
#include "hwaudit/notice_file.h"
#include "platform/env.h"
#include "testing/hwaudit_sim.h"
#include "testing/scripted_view.h"
#include "testing/temp_site.h"
#include "text/dialogs_notice_texts.h"

namespace ostrel {
namespace {

// Record i has title "title<i>", publisher "pub<i>", and every byte of its time slot set to the
// digit for i, so i must stay within 0..9.
NOTICE_RECORD Notice(int i) {
  NOTICE_RECORD n{};
  SetFixedText(n.title, "title" + std::to_string(i));
  SetFixedText(n.publisher, "pub" + std::to_string(i));
  // A time that fills its slot without a terminator.
  std::memset(n.time, '0' + i, sizeof n.time);
  return n;
}

// The dialog line expected for Notice(i): kNoticeEntry filled with an empty first field, the
// title, the publisher and the time as 21 copies of the digit. For i=2 that is title2, pub2 and
// twenty-one '2's.
std::string Entry(int i) {
  return PrintfText(text::kNoticeEntry, "", ("title" + std::to_string(i)).c_str(),
                    ("pub" + std::to_string(i)).c_str(), std::string(21, '0' + i).c_str());
}

// A file that is missing or unreadable gives an empty string, because the failed stream yields no
// characters.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class NoticeDialogTest : public ::testing::Test {
 protected:
  // Each dialog in the test runs through view_. Clearing the view in the destructor keeps a later
  // test from reaching this fixture's view after it is gone.
  NoticeDialogTest() { ui::SetView(&view_); }
  ~NoticeDialogTest() override { ui::SetView(nullptr); }

  // A file with bar information, `count` notices and `shown` acknowledged.
  void MakeFile(int count, uint32_t shown, const char* centre_ip = "10.1.1.1", int port = 5000) {
    CNoticeFile file;
    ASSERT_TRUE(file.Open(true));
    BAR_INFO info{};
    SetFixedText(info.bar_id, "4401060001");
    SetFixedText(info.centre_ip, centre_ip);
    info.centre_port = port;
    ASSERT_EQ(1, file.WriteBarInfo(info));
    for (int i = 1; i <= count; ++i) ASSERT_EQ(1, file.AppendNotice(Notice(i)));
    ASSERT_EQ(1, file.SetShownCount(shown));
  }

  // Reads the acknowledged count back through a fresh read-only open. Whether the open succeeded
  // is not checked.
  static uint32_t Shown() {
    CNoticeFile file;
    file.Open(false);
    return file.GetShownCount();
  }

  // The dialog starts the viewer from the site's host directory under kNoticeViewerName. Setting
  // mode 0755 makes the copy executable.
  void InstallViewer() {
    const std::string path = platform::JoinPath(site_.host_dir(), kNoticeViewerName);
    std::filesystem::copy_file(NOTIFY_PATH, path);
    chmod(path.c_str(), 0755);
  }

  // The viewer runs as its own process, so its log appears later. This polls every 20 ms for up to
  // 5000 ms (250 reads) until "notices" shows up. It returns "" on timeout, so the later finds
  // fail and print an empty log.
  std::string WaitForViewerLog() {
    const std::string log = platform::JoinPath(site_.host_dir(), "notify.log");
    for (int waited = 0; waited < 5000; waited += 20) {
      std::string text = ReadAll(log);
      if (text.find("notices") != std::string::npos) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "";
  }

  testing::TempSite site_;
  ui::ScriptedView view_;
};

// With 3 notices and 1 shown, only notices 2 and 3 are listed. seen_count still reports all 3.
// Pressing OK leaves the stored count at 1.
TEST_F(NoticeDialogTest, ListsTheUnacknowledgedNoticesOldestFirst) {
  MakeFile(3, 1);
  std::string shown_text;
  view_.QueueDialog([&](ui::ScriptedDialog& d) {
    shown_text = d.GetItemText(kNoticeTextItem);
    d.Press(ui::kIdOk);
  });
  CNoticeDlg dialog;
  EXPECT_EQ(ui::kIdOk, dialog.DoModal());
  EXPECT_EQ(Entry(2) + Entry(3), shown_text);
  EXPECT_EQ(3u, dialog.seen_count());
  EXPECT_EQ(1u, Shown()) << "closing acknowledges nothing";
}

// Pressing view ends the dialog with OK and stores 3, the count that was listed. Notice 4,
// appended while the dialog was open, is not included in that count.
TEST_F(NoticeDialogTest, ViewingStartsTheViewerAndAcknowledgesWhatWasListed) {
  MakeFile(3, 1);
  InstallViewer();
  view_.QueueDialog([&](ui::ScriptedDialog& d) {
    // A notice that arrives while the dialog is open waits for the next.
    CNoticeFile writer;
    ASSERT_TRUE(writer.Open(true));
    writer.AppendNotice(Notice(4));
    d.Press(kNoticeViewItem);
    EXPECT_TRUE(d.ended());
  });
  EXPECT_EQ(ui::kIdOk, CNoticeDlg().DoModal());
  EXPECT_EQ(3u, Shown());
  const std::string log = WaitForViewerLog();
  EXPECT_NE(std::string::npos,
            log.find("notify: notify qelkavenor ip=10.1.1.1 port=5000 barid=4401060001"))
      << log;
  // It starts before the count is stored, so it may see either.
  EXPECT_NE(std::string::npos, log.find("notice 4: title4")) << log;

  // Because 3 is now stored, the next dialog lists notice 4 alone.
  std::string next;
  view_.QueueDialog([&](ui::ScriptedDialog& d) { next = d.GetItemText(kNoticeTextItem); });
  CNoticeDlg().DoModal();
  EXPECT_EQ(Entry(4), next);
}

// Port 0, a negative port and an empty address each stop the view. In each case the dialog stays
// open, exactly one kNoticeNoCentre message appears, and nothing is acknowledged. When the script
// returns without ending the dialog, DoModal answers kIdCancel.
TEST_F(NoticeDialogTest, ACentreWithoutAddressOrPortKeepsTheDialogOpen) {
  struct Case {
    const char* ip;
    int port;
  };
  for (const Case& c : {Case{"10.1.1.1", 0}, Case{"10.1.1.1", -1}, Case{"", 5000}}) {
    testing::TempSite site;
    MakeFile(2, 0, c.ip, c.port);
    bool stayed = false;
    view_.QueueDialog([&](ui::ScriptedDialog& d) {
      d.Press(kNoticeViewItem);
      stayed = !d.ended();
    });
    const size_t before = view_.messages().size();
    EXPECT_EQ(ui::kIdCancel, CNoticeDlg().DoModal());
    EXPECT_TRUE(stayed) << c.ip << ":" << c.port;
    ASSERT_EQ(before + 1, view_.messages().size());
    EXPECT_EQ(text::kNoticeNoCentre, view_.messages().back().text);
    EXPECT_EQ(0u, Shown());
  }
}

// One hundred 'g' bytes give no valid bar information. The list is empty, and pressing view brings
// up kNoticeNoBarInfo as the only message.
TEST_F(NoticeDialogTest, AFileWithoutBarInformationKeepsTheDialogOpen) {
  { std::ofstream(CNoticeFile::DefaultPath(), std::ios::binary) << std::string(100, 'g'); }
  view_.QueueDialog([&](ui::ScriptedDialog& d) {
    EXPECT_EQ("", d.GetItemText(kNoticeTextItem));
    d.Press(kNoticeViewItem);
    EXPECT_FALSE(d.ended());
  });
  CNoticeDlg().DoModal();
  ASSERT_EQ(1u, view_.messages().size());
  EXPECT_EQ(text::kNoticeNoBarInfo, view_.messages()[0].text);
}

// The dialog appears only when more notices exist than were shown. 3/1 opens it. 3/3, 2/5, 0/0 and
// 1/0xFFFFFFFF do not. A site with no notice file also gives false.
TEST_F(NoticeDialogTest, TheWatchShowsTheDialogOnlyWhileNoticesWait) {
  ResetAuditTarget();  // no server: the watch looks at the file alone
  struct Case {
    int count;
    uint32_t shown;
    bool dialog;
  };
  for (const Case& c : {Case{3, 1, true}, Case{3, 3, false}, Case{2, 5, false}, Case{0, 0, false},
                        Case{1, 0xFFFFFFFF, false}}) {
    testing::TempSite site;
    MakeFile(c.count, c.shown);
    const size_t before = view_.dialogs().size();
    EXPECT_EQ(c.dialog, RunNoticeCycle({}));
    EXPECT_EQ(before + (c.dialog ? 1 : 0), view_.dialogs().size()) << c.count << "/" << c.shown;
  }
  testing::TempSite missing;
  EXPECT_FALSE(RunNoticeCycle({}));
}

// Unlike RunNoticeCycle, the older cycle opens the dialog on any difference. So 2/5 opens it here,
// while the equal counts 3/3 and 0/0 do not.
TEST_F(NoticeDialogTest, TheOlderWatchShowsTheDialogWheneverTheCountDiffers) {
  ResetAuditTarget();
  struct Case {
    int count;
    uint32_t shown;
    bool dialog;
  };
  for (const Case& c : {Case{3, 1, true}, Case{3, 3, false}, Case{2, 5, true}, Case{0, 0, false}}) {
    testing::TempSite site;
    MakeFile(c.count, c.shown);
    const size_t before = view_.dialogs().size();
    EXPECT_EQ(c.dialog, RunOlderNoticeCycle({})) << c.count << "/" << c.shown;
    EXPECT_EQ(before + (c.dialog ? 1 : 0), view_.dialogs().size()) << c.count << "/" << c.shown;
  }
}

// The sim is given two notices in publisher|title|time form. The cycle fetches them from the
// server, and the dialog lists them in the order they were given. The 500 ms socket timeout bounds
// each exchange.
TEST_F(NoticeDialogTest, TheWatchFetchesNoticesFromTheServerAndShowsThem) {
  testing::HwAuditSim sim({"--notice", "pub1|title1|" + std::string(21, '1'), "--notice",
                           "pub2|title2|" + std::string(21, '2')});
  ASSERT_EQ(1, SetAuditTarget("127.0.0.1", sim.port(), 1));
  std::string listed;
  view_.QueueDialog([&](ui::ScriptedDialog& d) { listed = d.GetItemText(kNoticeTextItem); });
  NoticeWatchOptions options;
  options.socket_timeout_ms = 500;
  EXPECT_TRUE(RunNoticeCycle(options));
  EXPECT_EQ(Entry(1) + Entry(2), listed);
  EXPECT_TRUE(sim.WaitFor("] notices send-time=", 1));
}

// The stop is raised 200 ms in, from another thread. RunNoticeWatch must return well inside 5 s
// instead of finishing its wait.
TEST_F(NoticeDialogTest, TheStopEndsTheWatchsMinuteAtOnce) {
  ResetAuditTarget();
  StopSignal stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop.Raise();
  });
  const auto start = std::chrono::steady_clock::now();
  RunNoticeWatch(stop);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  stopper.join();
}

}  // namespace
}  // namespace ostrel
