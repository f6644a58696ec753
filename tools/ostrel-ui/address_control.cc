/*
 * Builds the four-field address control from FLTK inputs with dot boxes between them. Each Field
 * filters its own keystrokes and moves focus through its parent's FocusField and FieldIndex, so
 * the fields must stay direct children of the AddressControl. Normalize is the one rule for typed,
 * pasted and set text. Every edit reaches the owner through NormalizeField, which fires the group
 * callback that OnChange installs.
 */
#include "address_control.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>

namespace ostrel::ui {

namespace {

// Digits only, at most three, at most 255.
std::string Normalize(const std::string& text) {
  std::string digits;
  for (char c : text) {
    // Non-digits are dropped and digits past the third ignored, so "1a2b345" gives "123" and "999"
    // gives "255". An empty result never reaches stoi.
    if (c >= '0' && c <= '9' && digits.size() < 3) digits += c;
  }
  if (!digits.empty() && std::stoi(digits) > 255) digits = "255";
  return digits;
}

class Field : public Fl_Input {
 public:
  Field(int x, int y, int w, int h) : Fl_Input(x, y, w, h) {}

  int handle(int event) override {
    if (event != FL_KEYBOARD) return Fl_Input::handle(event);
    auto* control = static_cast<AddressControl*>(parent());
    const int index = control->FieldIndex(this);
    const int key = Fl::event_key();
    const char* typed = Fl::event_text();
    if (key == FL_Tab) {
      // One tab stop for the whole control: leave it from its edge field.
      control->FocusField((Fl::event_state() & FL_SHIFT) ? 0 : 3, false);
      return 0;
    }
    // mark() == 0 lets a selection that starts at 0 be deleted normally. Only a bare caret at the
    // start steps back, landing at the end of the previous field.
    if (key == FL_BackSpace && position() == 0 && mark() == 0 && index > 0) {
      control->FocusField(index - 1, true);
      return 1;
    }
    if (key == FL_Left && position() == 0 && index > 0) {
      control->FocusField(index - 1, true);
      return 1;
    }
    if (key == FL_Right && position() == size() && index < 3) {
      control->FocusField(index + 1, false);
      return 1;
    }
    if (typed != nullptr && typed[0] != '\0' && Fl::event_length() == 1 &&
        !(Fl::event_state() & (FL_CTRL | FL_ALT | FL_META))) {
      const char c = typed[0];
      // Enter, Escape and the other control keys go on to the dialog.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return Fl_Input::handle(event);
      if (c == '.' || c == ' ') {
        if (size() > 0 && index < 3) control->FocusField(index + 1, false);
        return 1;
      }
      if (c < '0' || c > '9') return 1;  // refused, and no shortcut either
      // A full field with no selection refuses the digit and passes focus on. With a selection,
      // the digit replaces it below.
      if (size() >= 3 && mark() == position()) {
        if (index < 3) control->FocusField(index + 1, false);
        return 1;
      }
      Fl_Input::handle(event);
      // The text is checked again after the insertion: "25" plus "9" is "259", stored as "255",
      // and the callback runs again for the corrected value.
      const std::string normal = Normalize(value());
      if (normal != value()) {
        value(normal.c_str());
        do_callback();
      }
      if (size() == 3 && index < 3) control->FocusField(index + 1, false);
      return 1;
    }
    return Fl_Input::handle(event);
  }
};

// A pasted text keeps only what a field may hold.
void NormalizeField(Fl_Widget* widget, void* data) {
  auto* field = static_cast<Fl_Input*>(widget);
  const std::string normal = Normalize(field->value());
  if (normal != field->value()) field->value(normal.c_str());
  auto* control = static_cast<AddressControl*>(widget->parent());
  if (control->callback() != nullptr) control->do_callback();
  (void)data;
}

}  // namespace

AddressControl::AddressControl(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {
  box(FL_DOWN_BOX);
  color(FL_BACKGROUND2_COLOR);
  const int dot = 6;
  const int inner = w - 4;
  // There are two pixels of inset on each side for the down box and three 6-pixel dots. w = 151
  // gives inner 147 and fields of (147 - 18) / 4 = 32, leaving one pixel unused.
  const int field_w = (inner - 3 * dot) / 4;
  int at = x + 2;
  for (int i = 0; i < 4; ++i) {
    fields_[i] = new Field(at, y + 2, field_w, h - 4);
    fields_[i]->box(FL_FLAT_BOX);
    fields_[i]->maximum_size(3);
    fields_[i]->when(FL_WHEN_CHANGED);
    fields_[i]->callback(NormalizeField);
    at += field_w;
    if (i < 3) {
      auto* separator = new Fl_Box(at, y + 2, dot, h - 4, ".");
      separator->box(FL_FLAT_BOX);
      separator->color(FL_BACKGROUND2_COLOR);
      at += dot;
    }
  }
  end();
}

std::string AddressControl::Text() const {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text += '.';
    text += fields_[i]->value();
  }
  return text;
}

// Splits at the first three dots, and the fourth field takes the rest, which Normalize filters;
// "1.2.3.4.5" sets 1, 2, 3 and 45. For "10.1" the third pass starts at 5, past the size 4, and the
// start check gives empty parts instead of an out-of-range substr.
void AddressControl::SetText(const std::string& text) {
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t dot = i < 3 ? text.find('.', start) : std::string::npos;
    const std::string part =
        start <= text.size()
            ? text.substr(start, dot == std::string::npos ? std::string::npos : dot - start)
            : "";
    fields_[i]->value(Normalize(part).c_str());
    start = dot == std::string::npos ? text.size() + 1 : dot + 1;
  }
}

void AddressControl::SetFont(Fl_Font font, int size) {
  for (int i = 0; i < children(); ++i) {
    child(i)->labelfont(font);
    child(i)->labelsize(size);
  }
  for (Fl_Input* field : fields_) {
    field->textfont(font);
    field->textsize(size);
  }
}

void AddressControl::OnChange(Fl_Callback* callback, void* data) { this->callback(callback, data); }

// Moving forward selects the whole field so the next digit replaces it. Moving back puts the caret
// at the end.
void AddressControl::FocusField(int index, bool at_end) {
  Fl_Input* field = fields_[index];
  field->take_focus();
  if (at_end) {
    field->position(field->size());
  } else {
    field->position(0, field->size());
  }
}

int AddressControl::FieldIndex(const Fl_Widget* field) const {
  for (int i = 0; i < 4; ++i) {
    if (fields_[i] == field) return i;
  }
  return 0;
}

}  // namespace ostrel::ui
