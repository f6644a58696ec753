#include "ui/ui.h"

#include <atomic>

#include "base/trace.h"
#include "ui/window_view.h"

namespace ostrel::ui {

namespace {

class Headless : public View {
 public:
  int ShowMessage(const Message& message) override {
    QelTrace("%s", message.text.c_str());
    return DefaultAnswer(message.buttons);
  }
  // Traced, so that an operator reading the trace learns what went unasked.
  int RunDialog(DialogController* controller) override {
    QelTrace("dialog %d not shown (no display): cancelled", controller->template_id());
    return kIdCancel;
  }
};

std::atomic<View*> g_view{nullptr};

// The window program's view is headless itself when no window can be shown.
View& DefaultView() { return WindowView(); }

}  // namespace

int DefaultAnswer(Buttons buttons) { return buttons == Buttons::kYesNo ? kIdNo : kIdOk; }

void DialogController::OnCommand(DialogWindow* window, int id) {
  if (id == kIdOk || id == kIdCancel) window->EndDialog(id);
}

View& HeadlessView() {
  static Headless view;
  return view;
}

View& CurrentView() {
  View* view = g_view.load();
  return view != nullptr ? *view : DefaultView();
}

void SetView(View* view) { g_view.store(view); }

int ShowMessage(const Message& message) { return CurrentView().ShowMessage(message); }

int ShowMessage(std::string_view text) {
  Message message;
  message.text = std::string(text);
  return ShowMessage(message);
}

int RunDialog(DialogController* controller) { return CurrentView().RunDialog(controller); }

}  // namespace ostrel::ui
