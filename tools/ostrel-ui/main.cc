// ostrel-ui: draws one dialog or message box of the library and speaks to
// the library over its standard input and output (ui/window_protocol.h).
// `ostrel-ui --show 8000|8001|8002|message` shows a window with sample texts.
#include <FL/Fl.H>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/encoding.h"
#include "text/dialogs_audit_ip_texts.h"
#include "text/dialogs_notice_texts.h"
#include "ui/window_protocol.h"
#include "ui_window.h"
// After the others: Xlib defines names they use.
#include <FL/x.H>

namespace ostrel::ui {
namespace {

UiWindow* g_window = nullptr;
bool g_show_mode = false;
std::string g_input;
bool g_skipping = false;  // the rest of an overlong line

void Send(const std::string& line) {
  const std::string out = line + "\n";
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = write(1, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::exit(0);  // the library is gone
    done += static_cast<size_t>(n);
  }
}

void SendPress(const std::string& verb, int id) {
  Send(verb + " " + std::to_string(id));
  if (g_show_mode && (verb == "answer" || id == 1 || id == 2 || id == 8007)) std::exit(0);
}

MessageButtons ButtonsOf(const std::string& word) {
  if (word == "yesno") return MessageButtons::kYesNo;
  if (word == "okcancel") return MessageButtons::kOkCancel;
  return MessageButtons::kOk;
}

void Handle(const std::string& raw) {
  const protocol::Line line = protocol::Parse(raw);
  if (line.verb == "end") std::exit(0);
  if (g_window == nullptr) {
    if (line.verb == "dialog") g_window = UiWindow::MakeDialog(line.number, SendPress);
    if (line.verb == "message") {
      const size_t space = raw.rfind(' ');
      g_window = UiWindow::MakeMessage(ButtonsOf(line.word), raw.substr(space + 1), SendPress);
    }
    if (line.verb == "dialog" && g_window == nullptr) std::exit(2);  // no such template
    return;
  }
  if (line.verb == "caption") {
    // The caption is the rest after the verb; Parse took its first word.
    const size_t space = raw.find(' ');
    g_window->SetCaption(space == std::string::npos ? ""
                                                    : protocol::Unescape(raw.substr(space + 1)));
  } else if (line.verb == "set") {
    g_window->SetText(line.number, line.rest);
  } else if (line.verb == "get") {
    Send("text " + std::to_string(line.number) + " " +
         protocol::Escape(g_window->GetText(line.number)));
  } else if (line.verb == "enable") {
    g_window->SetEnabled(line.word != "0");
  } else if (line.verb == "show") {
    g_window->Show();
  }
}

void OnInput(int fd, void*) {
  char chunk[65536];
  const ssize_t n = read(fd, chunk, sizeof chunk);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) std::exit(0);  // the library ended the window
  g_input.append(chunk, static_cast<size_t>(n));
  size_t newline;
  while ((newline = g_input.find('\n')) != std::string::npos) {
    if (!g_skipping) Handle(g_input.substr(0, std::min(newline, protocol::kMaxLine)));
    g_skipping = false;
    g_input.erase(0, newline + 1);
  }
  if (g_input.size() > protocol::kMaxLine) {
    if (!g_skipping) Handle(g_input.substr(0, protocol::kMaxLine));
    g_input.clear();
    g_skipping = true;
  }
}

std::string Utf8(const std::string& gbk) { return platform::GbkToUtf8(gbk).value_or(gbk); }

// Sample texts for a look at each window by hand.
int Show(const std::string& what) {
  g_show_mode = true;
  if (what == "message") {
    g_window = UiWindow::MakeMessage(MessageButtons::kYesNo, "question", SendPress);
    char text[512];
    std::snprintf(text, sizeof text, text::kAuditIpConfirm, "4401060001",
                  "\xd1\xf9\xc0\xfd\xcd\xf8\xb0\xc9");
    g_window->SetCaption("ostrel");
    g_window->SetText(protocol::kMessageTextItem, Utf8(text));
  } else {
    const int id = std::atoi(what.c_str());
    g_window = UiWindow::MakeDialog(id, SendPress);
    if (g_window == nullptr) {
      std::fprintf(stderr, "usage: ostrel-ui --show 8000|8001|8002|message\n");
      return 2;
    }
    if (id == 8000) {
      g_window->SetText(8000, "192.168.1.20");
      g_window->SetText(8001, "8998");
    } else if (id == 8001) {
      std::string notices;
      const char* samples[][3] = {
          {"Network maintenance on Sunday", "City centre", "2026-12-01 09:00:00"},
          {"New registration rules", "City centre", "2026-12-10 14:30:00"}};
      for (const auto& s : samples) {
        char entry[512];
        std::snprintf(entry, sizeof entry, text::kNoticeEntry, notices.c_str(), s[0], s[1], s[2]);
        notices = entry;
      }
      g_window->SetText(8002, Utf8(notices));
    } else {
      g_window->SetText(8005, "Card 12345678 moved from PC-07 to PC-12.");
    }
  }
  g_window->Show();
  return Fl::run();
}

int Main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--show") == 0) {
    fl_open_display();
    SetUpLook();
    return Show(argv[2]);
  }
  if (argc != 1) {
    std::fprintf(stderr,
                 "usage: ostrel-ui (spoken to on its input)\n"
                 "       ostrel-ui --show 8000|8001|8002|message\n");
    return 2;
  }
  // Fails with FLTK's own exit when there is no display: the library then
  // reads the end of the output before any hello.
  fl_open_display();
  SetUpLook();
  std::atexit([] { UiWindow::RemoveReport(); });
  Fl::add_fd(0, FL_READ, OnInput);
  Send("hello");
  // Fl::wait() without a time returns at once while no window is shown.
  for (;;) Fl::wait(1e20);
}

}  // namespace
}  // namespace ostrel::ui

int main(int argc, char** argv) { return ostrel::ui::Main(argc, argv); }

// Under the leak checker of the sanitizer builds: fontconfig and Xlib, under
// FLTK, keep their caches to the process's end.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libX11.so\nleak:libfltk.so\nleak:libXft.so\n";
}
