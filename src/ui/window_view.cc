/*
 * Shows message boxes and modal dialogs by running the window program as a child process and
 * exchanging protocol lines over its standard input and output. A Window owns one child: Open
 * starts it, waits for "hello" and sends the build line; Send and SendText write lines; Next reads
 * them; Await picks a reply by its head and queues the other lines, which Next hands out first.
 * RunMessage and PipeDialog loop over these lines until an answer arrives, the dialog ends, the
 * window is lost or the library is unloading. PipeView opens a fresh Window for each box or dialog
 * and falls back to the headless view when there is no display or the child fails to start.
 */
#include "ui/window_view.h"

#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>

#include "base/library_state.h"
#include "base/trace.h"
#include "platform/child_program.h"
#include "platform/encoding.h"
#include "platform/env.h"
#include "ui/window_protocol.h"

namespace ostrel::ui {

namespace {

using Clock = std::chrono::steady_clock;
using platform::ChildProgram;

// FLTK's first start on a loaded machine (fonts, display) can be slow.
constexpr int kHelloTimeoutMs = 10000;
// A window that takes longer to tell a control's text has stopped answering.
constexpr int kReplyTimeoutMs = 5000;
// How often a waiting window looks whether the library is being unloaded.
constexpr int kSliceMs = 200;
// The time End allows a still-live window's program to exit when its Window is destroyed.
constexpr int kEndGraceMs = 500;
// The caption of a message box that has none of its own.
constexpr char kDefaultCaption[] = "ostrel";

// When conversion fails the raw bytes are sent unchanged, so the text still reaches the window,
// though possibly mis-encoded.
std::string ToUtf8(std::string_view gbk) {
  std::optional<std::string> utf8 = platform::GbkToUtf8(gbk);
  return utf8 ? *utf8 : std::string(gbk);
}

std::string ToGbk(std::string_view utf8) {
  std::optional<std::string> gbk = platform::Utf8ToGbk(utf8);
  return gbk ? *gbk : std::string(utf8);
}

const char* ButtonsWord(Buttons buttons) {
  switch (buttons) {
    case Buttons::kOkCancel:
      return "okcancel";
    case Buttons::kYesNo:
      return "yesno";
    default:
      return "ok";
  }
}

const char* IconWord(Icon icon) {
  switch (icon) {
    case Icon::kInformation:
      return "information";
    case Icon::kWarning:
      return "warning";
    case Icon::kError:
      return "error";
    case Icon::kQuestion:
      return "question";
    default:
      return "none";
  }
}

// Only an answer that the box's buttons could give ends it; for example, "answer 6" on an OK box
// is ignored and the wait goes on.
bool IsAnswerOf(Buttons buttons, int answer) {
  switch (buttons) {
    case Buttons::kOkCancel:
      return answer == kIdOk || answer == kIdCancel;
    case Buttons::kYesNo:
      return answer == kIdYes || answer == kIdNo;
    default:
      return answer == kIdOk;
  }
}

// One window: its program and the lines to and from it.
class Window {
 public:
  // A lost window was already killed in Lost, so it gets no grace period.
  ~Window() { program_.End(alive_ ? kEndGraceMs : 0); }

  // Starts the program and builds the window with `build`; false when the
  // program cannot run or open the display.
  bool Open(const std::string& build) {
    const std::string path = WindowProgramPath();
    if (!program_.Start(path, {path})) return false;
    std::string line;
    // A closed channel, a first line other than "hello", or 10 s of silence means the display
    // could not be opened; the child is killed so it does not linger.
    if (program_.ReadLine(&line, kHelloTimeoutMs, protocol::kMaxLine) !=
            ChildProgram::Read::kLine ||
        line != "hello") {
      program_.Kill();
      return false;
    }
    alive_ = true;
    return Send(build);
  }

  bool alive() const { return alive_; }

  bool Send(const std::string& line) {
    // A failed write marks the window lost and kills the child; every later Send returns false
    // without writing.
    if (alive_ && !program_.Write(line + "\n")) Lost("its channel closed");
    return alive_;
  }
  bool SendText(const std::string& head, std::string_view gbk) {
    return Send(head + " " + protocol::Escape(ToUtf8(gbk)));
  }

  // The next line within `timeout_ms`; false on a time-out or when the
  // window is gone.
  bool Next(std::string* line, int timeout_ms) {
    // Lines that Await queued come first, so a command that arrived during a text request is still
    // handled.
    if (!pending_.empty()) {
      *line = std::move(pending_.front());
      pending_.pop_front();
      return true;
    }
    if (!alive_) return false;
    // A time-out leaves the window alive; only a closed channel marks it lost.
    switch (program_.ReadLine(line, timeout_ms, protocol::kMaxLine)) {
      case ChildProgram::Read::kLine:
        return true;
      case ChildProgram::Read::kClosed:
        Lost("its program ended");
        return false;
      default:
        return false;
    }
  }

  // Waits for the line that starts with `head`; the others wait their turn.
  bool Await(const std::string& head, std::string* line) {
    // The deadline covers the whole wait rather than each read, so a stream of unrelated lines
    // cannot stretch it past 5 s.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
    while (alive_) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) {
        Lost("it stopped answering");
        break;
      }
      if (program_.ReadLine(line, static_cast<int>(left.count()), protocol::kMaxLine) !=
          ChildProgram::Read::kLine) {
        continue;
      }
      // The match is by prefix; GetItemText's head ends in a space, so "text 1 " does not match a
      // reply for control 12.
      if (line->compare(0, head.size(), head) == 0) return true;
      pending_.push_back(std::move(*line));
    }
    return false;
  }

 private:
  // Only the first loss is traced and kills the child; later calls do nothing.
  void Lost(const char* why) {
    if (!alive_) return;
    alive_ = false;
    QelTrace("window %d lost: %s", program_.pid(), why);
    program_.Kill();
  }

  ChildProgram program_;
  bool alive_ = false;
  std::deque<std::string> pending_;
};

int RunMessage(Window* window, const Message& message) {
  window->SendText("caption", message.caption.empty() ? kDefaultCaption : message.caption);
  window->SendText("set " + std::to_string(protocol::kMessageTextItem), message.text);
  window->Send("show");
  std::string line;
  // The 200 ms read slice bounds how long an unload takes to be noticed.
  while (window->alive() && !LibraryStopping()) {
    if (!window->Next(&line, kSliceMs)) continue;
    const protocol::Line parsed = protocol::Parse(line);
    if (parsed.verb == "answer" && IsAnswerOf(message.buttons, parsed.number)) {
      return parsed.number;
    }
  }
  // The window was lost or the library is unloading: the box takes OK, or No for a Yes/No
  // question.
  return DefaultAnswer(message.buttons);
}

class PipeDialog : public DialogWindow {
 public:
  PipeDialog(Window* window, DialogController* controller)
      : window_(window), controller_(controller) {}

  int Run() {
    // OnInitDialog runs before "show", so the texts and timers it sets are in place when the
    // window appears; if it ends the dialog, the window is never shown.
    controller_->OnInitDialog(this);
    if (!ended_) window_->Send("show");
    std::string line;
    while (!ended_) {
      if (!window_->alive() || LibraryStopping()) {
        QelTrace("dialog %d cancelled: its window is gone", controller_->template_id());
        EndDialog(kIdCancel);
        break;
      }
      // The wait lasts at most until the nearest timer is due, so timers fire on time even when no
      // lines arrive.
      if (window_->Next(&line, WaitMs())) {
        const protocol::Line parsed = protocol::Parse(line);
        // Lines with other verbs are dropped; the default OnCommand ends the dialog on 1 or 2.
        if (parsed.verb == "command") controller_->OnCommand(this, parsed.number);
      }
      FireDueTimers();
    }
    return result_;
  }

  std::string GetItemText(int id) override {
    const std::string head = "text " + std::to_string(id) + " ";
    std::string line;
    // Returns "" when the window is gone or does not answer within 5 s; a missed answer also marks
    // the window lost.
    if (!window_->Send("get " + std::to_string(id)) || !window_->Await(head, &line)) return "";
    return ToGbk(protocol::Unescape(std::string_view(line).substr(head.size())));
  }

  void SetItemText(int id, std::string_view text) override {
    window_->SendText("set " + std::to_string(id), text);
  }

  // As Win32's: setting a running timer again restarts it.
  void SetTimer(int timer_id, int period_ms) override {
    // A period of 0 or less becomes 1 ms.
    const auto period = std::chrono::milliseconds(period_ms > 0 ? period_ms : 1);
    timers_[timer_id] = Timer{period, Clock::now() + period};
  }

  void KillTimer(int timer_id) override { timers_.erase(timer_id); }

  void EndDialog(int result) override {
    if (ended_) return;
    ended_ = true;
    result_ = result;
  }

  // Owned by the dialog: the dialog takes no input while the box is open.
  int ShowMessage(const Message& message) override {
    window_->Send("enable 0");
    // The box runs in its own child window through WindowView rather than CurrentView, and falls
    // back to headless when it cannot be shown.
    const int answer = WindowView().ShowMessage(message);
    window_->Send("enable 1");
    return answer;
  }

 private:
  struct Timer {
    Clock::duration period;
    Clock::time_point due;
  };

  // Example: with a timer due in 50 ms it waits 50; with no timers, 200; when a timer is already
  // past due, 0.
  int WaitMs() const {
    Clock::time_point until = Clock::now() + std::chrono::milliseconds(kSliceMs);
    for (const auto& [id, timer] : timers_) until = std::min(until, timer.due);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }

  // Due ids are collected first because handlers may set or kill timers, which would change the
  // map during iteration.
  void FireDueTimers() {
    std::vector<int> due;
    const Clock::time_point now = Clock::now();
    for (const auto& [id, timer] : timers_) {
      if (timer.due <= now) due.push_back(id);
    }
    for (int id : due) {
      auto it = timers_.find(id);
      // An earlier timer's handler may have ended the dialog or this timer.
      if (ended_ || it == timers_.end()) break;
      // The next due time counts from now, not from the old due time, so a late tick does not fire
      // a burst of catch-up calls.
      it->second.due = now + it->second.period;
      controller_->OnTimer(this, id);
    }
  }

  Window* window_;
  DialogController* controller_;
  std::map<int, Timer> timers_;
  bool ended_ = false;
  // A dialog ended without an explicit result counts as cancelled.
  int result_ = kIdCancel;
};

class PipeView : public View {
 public:
  int ShowMessage(const Message& message) override {
    Window window;
    // These checks run before any child is started; a failed Open falls back to the headless box.
    if (!WindowsAvailable() || LibraryStopping() ||
        !window.Open(std::string("message ") + ButtonsWord(message.buttons) + " " +
                     IconWord(message.icon))) {
      return HeadlessView().ShowMessage(message);
    }
    return RunMessage(&window, message);
  }

  int RunDialog(DialogController* controller) override {
    Window window;
    if (!WindowsAvailable() || LibraryStopping() ||
        !window.Open("dialog " + std::to_string(controller->template_id()))) {
      return HeadlessView().RunDialog(controller);
    }
    PipeDialog dialog(&window, controller);
    return dialog.Run();
  }
};

}  // namespace

View& WindowView() {
  static PipeView view;
  return view;
}

// A non-empty OSTREL_UI_PROGRAM takes precedence; otherwise the program is "ostrel-ui" beside the
// module.
std::string WindowProgramPath() {
  const char* path = std::getenv("OSTREL_UI_PROGRAM");
  if (path != nullptr && path[0] != '\0') return path;
  return platform::JoinPath(platform::ModuleDirectory(), "ostrel-ui");
}

// Windows are used only when DISPLAY is non-empty and the program file is executable.
bool WindowsAvailable() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && display[0] != '\0' && platform::IsExecutable(WindowProgramPath());
}

}  // namespace ostrel::ui
