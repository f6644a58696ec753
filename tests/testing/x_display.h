// A private X server (Xvfb) for one window test, and what the test does to
// its windows: find them, read their geometry from the server, click and
// type with xdotool, keep screenshots, and read the window program's own
// report of its controls.
#ifndef OSTREL_TESTS_TESTING_X_DISPLAY_H_
#define OSTREL_TESTS_TESTING_X_DISPLAY_H_

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "testing/child_process.h"

namespace ostrel::testing {

struct WindowControl {
  int id = 0;
  std::string kind;
  int x = 0, y = 0, w = 0, h = 0;  // in the window
  bool focus = false;
  std::string text;  // UTF-8
};

// What ostrel-ui says it shows.
struct WindowReport {
  std::string window;  // X window id, decimal
  int pid = 0;         // of the ostrel-ui that draws it
  std::string x_class;
  int x = 0, y = 0, w = 0, h = 0;
  bool enabled = true;
  std::string caption;
  std::vector<WindowControl> controls;

  // Null when the window has no such control.
  const WindowControl* Find(int id) const;
  std::string Text(int id) const;
};

struct Geometry {
  int x = 0, y = 0, w = 0, h = 0;
};

class XDisplay {
 public:
  // Starts Xvfb on a free display and points $DISPLAY, $OSTREL_UI_PROGRAM
  // and $OSTREL_UI_REPORT at it, the built ostrel-ui and a fresh folder.
  XDisplay();
  ~XDisplay();  // stops the server and restores the environment
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool ok() const { return !name_.empty(); }
  const std::string& name() const { return name_; }
  // The display goes away under its windows.
  void Stop();

  // The ids of at least `count` windows of the X class, waiting for them;
  // fewer after `timeout_ms`.
  std::vector<std::string> WaitForWindows(const std::string& x_class, size_t count = 1,
                                          int timeout_ms = 10000);
  std::vector<std::string> Windows(const std::string& x_class);
  // The first window of the class, with its first report (optional); ""
  // when none came.
  std::string WaitForWindow(const std::string& x_class, WindowReport* report = nullptr);
  bool WaitUntilGone(const std::string& window, int timeout_ms = 10000);

  Geometry GetGeometry(const std::string& window);
  // A click on a point of the window, and on the middle of a control.
  void Click(const std::string& window, int x, int y);
  void ClickControl(const std::string& window, int id);
  void Type(const std::string& text);
  void Key(const std::string& keys);  // xdotool key names, e.g. "Return"
  // Keeps a PNG of the window as <artifacts>/<name>.png; its path, or "" on
  // failure.
  std::string Screenshot(const std::string& window, const std::string& name);

  // The latest report of `window`; waits until `ready` holds for it (by
  // default: any report). An empty report after `timeout_ms`.
  WindowReport WaitForReport(const std::string& window,
                             const std::function<bool(const WindowReport&)>& ready = {},
                             int timeout_ms = 10000);

 private:
  bool Run(const std::vector<std::string>& argv, std::string* output = nullptr);

  std::unique_ptr<ChildProcess> server_;
  std::string name_;
  std::string report_dir_;
  std::string saved_display_;
  bool had_display_ = false;
};

// True when the window's result came within `ms`.
template <typename T>
bool Within(std::future<T>& result, int ms) {
  return result.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
}

// Declared after the future of a window: should the test stop early, with
// the window still open, it stops the display, so that the window ends
// before the future waits for it.
template <typename T>
class EndIfPending {
 public:
  EndIfPending(XDisplay* x, std::future<T>* result) : x_(x), result_(result) {}
  ~EndIfPending() {
    if (result_->valid() &&
        result_->wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      x_->Stop();
    }
  }

 private:
  XDisplay* x_;
  std::future<T>* result_;
};

// The UTF-8 form of a GBK text, to compare with what a window shows.
std::string Utf8(const std::string& gbk);

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_TESTING_X_DISPLAY_H_
