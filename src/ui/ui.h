// The UI layer: message boxes and modal dialogs. A dialog's logic lives in a
// DialogController; a View draws it (the window program), answers from a
// script (tests), or, with no display, traces and takes the default answer.
#ifndef OSTREL_UI_UI_H_
#define OSTREL_UI_UI_H_

#include <string>
#include <string_view>

namespace ostrel::ui {

// Results, as the Windows dialog functions give them.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
// The dialog could not be shown.
inline constexpr int kDialogFailed = -1;

enum class Buttons { kOk, kOkCancel, kYesNo };
enum class Icon { kNone, kInformation, kWarning, kError, kQuestion };

// A message box. Texts are GBK bytes.
struct Message {
  std::string text;
  std::string caption;  // empty: the application's name
  Buttons buttons = Buttons::kOk;
  Icon icon = Icon::kNone;
};

// The answer a message box takes when nobody can give one: OK, or No when
// the question is Yes or No.
int DefaultAnswer(Buttons buttons);

// What a controller may do to its dialog while it runs.
class DialogWindow {
 public:
  virtual ~DialogWindow() = default;
  // Text of a control, GBK. An address control reads "a.b.c.d" with its
  // empty fields empty ("10..." when only the first is filled).
  virtual std::string GetItemText(int id) = 0;
  virtual void SetItemText(int id, std::string_view text) = 0;
  virtual void SetTimer(int timer_id, int period_ms) = 0;
  virtual void KillTimer(int timer_id) = 0;
  virtual void EndDialog(int result) = 0;
  // A message box owned by the dialog.
  virtual int ShowMessage(const Message& message) = 0;
};

// The logic of one modal dialog.
class DialogController {
 public:
  virtual ~DialogController() = default;
  // The dialog template to draw (8000, 8001, 8002).
  virtual int template_id() const = 0;
  virtual void OnInitDialog(DialogWindow* window) { (void)window; }
  // A button: OK (1) and Cancel (2, also closing the window) end the dialog
  // with their id unless the controller decides otherwise.
  virtual void OnCommand(DialogWindow* window, int id);
  virtual void OnTimer(DialogWindow* window, int timer_id) {
    (void)window;
    (void)timer_id;
  }
};

class View {
 public:
  virtual ~View() = default;
  virtual int ShowMessage(const Message& message) = 0;
  // Runs the dialog until it ends; its result, or kDialogFailed.
  virtual int RunDialog(DialogController* controller) = 0;
};

// No display: a message is traced and takes its default answer; a dialog
// ends as cancelled.
View& HeadlessView();

// The view this process uses: the one set with SetView, else the default
// (the window program when it can be shown, else headless).
View& CurrentView();
// Replaces the view of this process; null restores the default. The view
// must outlive its use.
void SetView(View* view);

// Shortcuts through CurrentView().
int ShowMessage(const Message& message);
int ShowMessage(std::string_view text);  // an OK box without caption
int RunDialog(DialogController* controller);

}  // namespace ostrel::ui

#endif  // OSTREL_UI_UI_H_
