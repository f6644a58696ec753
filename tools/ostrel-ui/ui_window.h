// One window of the program: a dialog built from its template or a message
// box. It knows its controls by id, tells their texts, and reports what it
// shows (for the tests) to $OSTREL_UI_REPORT/<pid>.txt after every change.
#ifndef OSTREL_TOOLS_OSTREL_UI_UI_WINDOW_H_
#define OSTREL_TOOLS_OSTREL_UI_UI_WINDOW_H_

#include <FL/Fl_Double_Window.H>

#include <functional>
#include <string>
#include <vector>

#include "dialog_template.h"

namespace ostrel::ui {

enum class MessageButtons { kOk, kOkCancel, kYesNo };

class UiWindow : public Fl_Double_Window {
 public:
  // A button pressed: "command <id>" for a dialog, "answer <id>" for a box.
  using Sender = std::function<void(const std::string& verb, int id)>;

  // Null for an unknown template.
  static UiWindow* MakeDialog(int template_id, Sender sender);
  static UiWindow* MakeMessage(MessageButtons buttons, const std::string& icon, Sender sender);

  // Texts are UTF-8.
  void SetCaption(const std::string& caption);
  bool SetText(int id, const std::string& text);
  std::string GetText(int id) const;
  void SetEnabled(bool enabled);
  void Show();

  void WriteReport() const;
  // A window's report goes with its process.
  static void RemoveReport();
  int handle(int event) override;

 private:
  struct Control {
    int id;
    const char* kind;
    Fl_Widget* widget;
    std::string text;  // as set, for the controls that don't edit it
  };

  UiWindow(int w, int h, std::string x_class, Sender sender);
  void Add(int id, const char* kind, Fl_Widget* widget, const std::string& text);
  void Press(int id);
  void Close();   // the close box or Escape
  void Layout();  // a message box sizes itself to its text
  const Control* Find(int id) const;
  static void Pressed(Fl_Widget* widget, void* data);
  static void Changed(Fl_Widget* widget, void* data);

  std::string x_class_;
  std::string caption_;
  Sender sender_;
  std::vector<Control> controls_;
  bool message_ = false;
  bool topmost_ = false;
  bool enabled_ = true;
  bool shown_ = false;
  int default_id_ = 1;
  int escape_id_ = 2;  // 0: a box that Escape does not close
  MessageButtons buttons_ = MessageButtons::kOk;
};

// Font and colours shared by every window; once per process.
void SetUpLook();

// Text that is not valid UTF-8 has its bad bytes replaced with U+FFFD.
std::string ValidUtf8(const std::string& text);

}  // namespace ostrel::ui

#endif  // OSTREL_TOOLS_OSTREL_UI_UI_WINDOW_H_
