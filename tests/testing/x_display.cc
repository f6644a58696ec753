/*
 * Drives a private Xvfb server for window tests: the constructor starts it, reads the display
 * number it picks and exports DISPLAY and the ostrel-ui variables, which the destructor restores
 * or unsets. Finding windows, reading geometry, clicking, typing and screenshots each run an
 * external tool through RunProgram and parse its output. The window program writes text reports as
 * .txt files, whose names begin with its process id, into the report folder; WaitForReport polls
 * that folder and ParseReport turns each file into a WindowReport.
 */
#include "testing/x_display.h"

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/encoding.h"
#include "testing/program_run.h"
#include "ui/window_protocol.h"

namespace ostrel::testing {

namespace {

constexpr char kXvfb[] = "/usr/bin/Xvfb";
constexpr char kXdotool[] = "/usr/bin/xdotool";
// Poll interval of WaitForReport; the other waits in this file poll every 50 ms.
constexpr int kPollMs = 20;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file yields an empty string, which parses to an empty report.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// "window <id> <class> <x> <y> <w> <h> <enabled> <caption>" and
// "control <id> <kind> <x> <y> <w> <h> <focus> <text>" lines.
WindowReport ParseReport(const std::string& contents) {
  WindowReport report;
  std::istringstream lines(contents);
  // Lines with any other verb are skipped; a second window line overwrites the fields set by the
  // first.
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "window") {
      int enabled = 1;
      in >> report.window >> report.x_class >> report.x >> report.y >> report.w >> report.h >>
          enabled;
      report.enabled = enabled != 0;
      // Drops the single separator before the caption, so the rest of the line, spaces included,
      // is the caption.
      in.get();
      std::getline(in, report.caption);
      // Captions and control texts arrive in the window protocol's escaped form and are unescaped
      // here.
      report.caption = ui::protocol::Unescape(report.caption);
    } else if (verb == "control") {
      WindowControl c;
      int focus = 0;
      in >> c.id >> c.kind >> c.x >> c.y >> c.w >> c.h >> focus;
      c.focus = focus != 0;
      in.get();
      std::getline(in, c.text);
      c.text = ui::protocol::Unescape(c.text);
      report.controls.push_back(c);
    }
  }
  return report;
}

}  // namespace

// Linear search for the first control with the id; the pointer stays valid only while this report
// lives and is unchanged.
const WindowControl* WindowReport::Find(int id) const {
  for (const WindowControl& c : controls) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

std::string WindowReport::Text(int id) const {
  const WindowControl* c = Find(id);
  // A missing control reads as a marker such as "<no control 5>", so a failed comparison shows
  // which control was absent.
  return c != nullptr ? c->text : "<no control " + std::to_string(id) + ">";
}

// A text that fails to convert becomes empty.
std::string Utf8(const std::string& gbk) { return platform::GbkToUtf8(gbk).value_or(""); }

XDisplay::XDisplay() {
  // mkdtemp replaces the X's in place, so the pattern must be a writable array.
  char dir[] = "/tmp/ostrel-ui-report-XXXXXX";
  if (mkdtemp(dir) == nullptr) return;
  report_dir_ = dir;
  // Xvfb picks a free display itself and tells its number.
  server_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      kXvfb, "-displayfd", "1", "-noreset", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
  std::string number;
  // Gives up after 10 seconds or on an empty answer; name_ then stays empty and ok() is false.
  if (!server_->ReadLine(&number, 10000) || number.empty()) {
    server_.reset();
    return;
  }
  // Xvfb writes the bare number, e.g. 99, which becomes the display name ":99".
  name_ = ":" + number;
  const char* display = getenv("DISPLAY");
  // The previous DISPLAY is kept so the destructor can restore it, or unset it when there was
  // none.
  had_display_ = display != nullptr;
  if (had_display_) saved_display_ = display;
  setenv("DISPLAY", name_.c_str(), 1);
  setenv("OSTREL_UI_PROGRAM", OSTREL_UI_PATH, 1);
  setenv("OSTREL_UI_REPORT", report_dir_.c_str(), 1);
}

XDisplay::~XDisplay() {
  // Stop does nothing when the server never started or was already stopped.
  Stop();
  if (had_display_) {
    setenv("DISPLAY", saved_display_.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
  unsetenv("OSTREL_UI_PROGRAM");
  unsetenv("OSTREL_UI_REPORT");
  if (!report_dir_.empty()) std::filesystem::remove_all(report_dir_);
}

void XDisplay::Stop() {
  if (!server_) return;
  server_->Signal(SIGTERM);
  // Waits up to 5 seconds for Xvfb to exit after SIGTERM before the handle is released.
  server_->Wait(5000);
  server_.reset();
}

bool XDisplay::Run(const std::vector<std::string>& argv, std::string* output) {
  // Each tool gets 20 seconds; only exit status 0 counts as success.
  ProgramRun run = RunProgram(argv, {}, 20000);
  if (output != nullptr) *output = run.output;
  return run.status == 0;
}

std::vector<std::string> XDisplay::Windows(const std::string& x_class) {
  std::string output;
  // xdotool takes the class as a regular expression, so the anchors make it match the whole class
  // name only.
  Run({kXdotool, "search", "--class", "^" + x_class + "$"}, &output);
  std::vector<std::string> ids;
  std::istringstream in(output);
  for (std::string id; in >> id;) {
    // Only all-digit words are kept, dropping diagnostics that RunProgram merges from standard
    // error into the output.
    if (id.find_first_not_of("0123456789") == std::string::npos) ids.push_back(id);
  }
  return ids;
}

std::vector<std::string> XDisplay::WaitForWindows(const std::string& x_class, size_t count,
                                                  int timeout_ms) {
  std::vector<std::string> ids;
  // Polls every 50 ms; with the default 10000 ms that is up to 201 searches, and the ids of the
  // last one are returned.
  for (int waited = 0; waited <= timeout_ms; waited += 50) {
    ids = Windows(x_class);
    if (ids.size() >= count) break;
    Sleep(50);
  }
  return ids;
}

std::string XDisplay::WaitForWindow(const std::string& x_class, WindowReport* report) {
  const std::vector<std::string> ids = WaitForWindows(x_class);
  if (ids.empty()) return "";
  // The report is awaited with the default check and timeout, for the first id found.
  if (report != nullptr) *report = WaitForReport(ids[0]);
  return ids[0];
}

bool XDisplay::WaitUntilGone(const std::string& window, int timeout_ms) {
  for (int waited = 0; waited <= timeout_ms; waited += 50) {
    // A nonzero exit of xwininfo for the id is taken as the window being gone.
    if (!Run({"/usr/bin/xwininfo", "-id", window})) return true;
    Sleep(50);
  }
  return false;
}

Geometry XDisplay::GetGeometry(const std::string& window) {
  std::string output;
  Run({"/usr/bin/xwininfo", "-id", window}, &output);
  Geometry g;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    // xwininfo prints "key: value" lines; atoi reads the leading number after the colon, and
    // fields never found stay 0.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    const int value = std::atoi(line.c_str() + colon + 1);
    if (key.find("Absolute upper-left X") != std::string::npos) g.x = value;
    if (key.find("Absolute upper-left Y") != std::string::npos) g.y = value;
    // Width and Height are compared exactly, indent included, so only lines whose whole key is
    // that word match.
    if (key == "  Width") g.w = value;
    if (key == "  Height") g.h = value;
  }
  return g;
}

void XDisplay::Click(const std::string& window, int x, int y) {
  // Coordinates are relative to the window, as mousemove --window takes them, and button 1 is
  // clicked.
  Run({kXdotool, "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click",
       "1"});
}

void XDisplay::ClickControl(const std::string& window, int id) {
  // Waits for a report listing the control, so a click can follow a window whose controls are
  // still being created.
  const WindowReport report =
      WaitForReport(window, [id](const WindowReport& r) { return r.Find(id) != nullptr; });
  const WindowControl* c = report.Find(id);
  // Clicks the control's centre, e.g. one at 10,20 sized 80x24 gets 50,32; nothing happens when it
  // never appeared.
  if (c != nullptr) Click(window, c->x + c->w / 2, c->y + c->h / 2);
}

// Types into whichever window has the focus, with 30 ms between keys.
void XDisplay::Type(const std::string& text) { Run({kXdotool, "type", "--delay", "30", text}); }

void XDisplay::Key(const std::string& keys) { Run({kXdotool, "key", "--delay", "30", keys}); }

std::string XDisplay::Screenshot(const std::string& window, const std::string& name) {
  std::filesystem::create_directories(OSTREL_WINDOW_SHOTS_DIR);
  const std::string path = std::string(OSTREL_WINDOW_SHOTS_DIR) + "/" + name + ".png";
  // A shell pipeline's status is that of its last command, so the file size is checked as well
  // before the path is returned.
  const std::string command = "/usr/bin/xwd -silent -id " + window +
                              " | /usr/bin/xwdtopnm 2>/dev/null | /usr/bin/pnmtopng > '" + path +
                              "'";
  if (!Run({"/bin/sh", "-c", command})) return "";
  return std::filesystem::file_size(path) > 0 ? path : "";
}

WindowReport XDisplay::WaitForReport(const std::string& window,
                                     const std::function<bool(const WindowReport&)>& ready,
                                     int timeout_ms) {
  for (int waited = 0; waited <= timeout_ms; waited += kPollMs) {
    // The folder is listed anew each round, since report files may appear while waiting; if it
    // cannot be opened the round finds nothing.
    DIR* dir = opendir(report_dir_.c_str());
    std::vector<std::string> names;
    while (dir != nullptr) {
      dirent* entry = readdir(dir);
      if (entry == nullptr) break;
      if (std::string(entry->d_name).ends_with(".txt")) names.push_back(entry->d_name);
    }
    if (dir != nullptr) closedir(dir);
    for (const std::string& name : names) {
      WindowReport report = ParseReport(ReadFileText(report_dir_ + "/" + name));
      // atoi reads the leading digits of the file name, which are the id of the process that wrote
      // it.
      report.pid = std::atoi(name.c_str());
      // X reuses the ids of closed windows; a killed program leaves its report.
      if (kill(report.pid, 0) != 0) continue;
      // A matching report is returned only once ready accepts it; otherwise the files are read
      // again next round.
      if (report.window == window && (!ready || ready(report))) return report;
    }
    Sleep(kPollMs);
  }
  // After the timeout the report is empty, its window id included.
  return {};
}

}  // namespace ostrel::testing
