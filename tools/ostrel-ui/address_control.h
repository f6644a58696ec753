// The four-field IPv4 address control, as Win32's behaves: digits only, a
// field over 255 becomes 255, three digits or a dot move on to the next
// field, and the whole control is one tab stop.
#ifndef OSTREL_TOOLS_OSTREL_UI_ADDRESS_CONTROL_H_
#define OSTREL_TOOLS_OSTREL_UI_ADDRESS_CONTROL_H_

#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>

#include <string>

namespace ostrel::ui {

class AddressControl : public Fl_Group {
 public:
  AddressControl(int x, int y, int w, int h);

  // "a.b.c.d" with empty fields empty ("10..." when only the first is set).
  std::string Text() const;
  // Takes the same form; anything else in a field is dropped.
  void SetText(const std::string& text);
  void SetFont(Fl_Font font, int size);
  // Called whenever a field's text changes.
  void OnChange(Fl_Callback* callback, void* data);

  // Focus moves between the fields.
  void FocusField(int index, bool at_end);
  int FieldIndex(const Fl_Widget* field) const;

 private:
  Fl_Input* fields_[4];
};

}  // namespace ostrel::ui

#endif  // OSTREL_TOOLS_OSTREL_UI_ADDRESS_CONTROL_H_
