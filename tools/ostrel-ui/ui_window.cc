// Xlib, which FLTK's headers include, defines names (Status) that these use.
#include "platform/encoding.h"
#include "platform/env.h"
// clang-format off
#include "ui_window.h"
// clang-format on

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <unistd.h>

#include <algorithm>

#include "address_control.h"
#include "text/ui_texts.h"
#include "ui/window_protocol.h"

namespace ostrel::ui {

namespace {

// A free FLTK font slot that SetUpLook gives its face, so SetUpLook must run before any window
// draws.
constexpr Fl_Font kFont = FL_FREE_FONT;
// The message box's measures, in pixels, as Win32 lays its boxes out.
constexpr int kMessageFontPx = 12;
constexpr int kMargin = 12;
constexpr int kButtonW = 75;
constexpr int kButtonH = 23;
constexpr int kButtonGap = 6;
constexpr int kIconSize = 32;
// The message text wraps at kTextMaxW, and its height is clipped at kTextMaxH.
constexpr int kTextMaxW = 420;
constexpr int kTextMaxH = 560;

// When conversion fails the raw bytes are kept; SetCaption and SetText later pass them through
// ValidUtf8.
std::string FromGbk(const char* gbk) {
  std::optional<std::string> utf8 = platform::GbkToUtf8(gbk);
  return utf8 ? *utf8 : std::string(gbk);
}

// FLTK reads '@' in a label as the start of a symbol; a label that shows a
// text as it is doubles it. Line ends are Windows' "\r\n".
std::string LabelText(const std::string& text) {
  std::string out;
  for (char c : text) {
    // For example, "a@b\r\n" becomes "a@@b\n".
    if (c == '@') out += c;
    if (c != '\r') out += c;
  }
  return out;
}

// A group box: a frame whose caption sits in its top edge.
class GroupBox : public Fl_Box {
 public:
  using Fl_Box::Fl_Box;
  void draw() override {
    fl_font(labelfont(), labelsize());
    const int text_h = fl_height();
    // The frame starts half a text line down so its top edge runs through the caption. The
    // caption's backing rectangle, two pixels wider on each side, hides the line behind the text.
    fl_draw_box(FL_ENGRAVED_FRAME, x(), y() + text_h / 2, w(), h() - text_h / 2, color());
    const char* text = label() != nullptr ? label() : "";
    const int text_w = static_cast<int>(fl_width(text));
    fl_color(color());
    fl_rectf(x() + 6, y(), text_w + 4, text_h);
    fl_color(labelcolor());
    fl_draw(text, x() + 8, y(), text_w, text_h, FL_ALIGN_LEFT | FL_ALIGN_INSIDE, nullptr, 0);
  }
};

// The notice list: read-only, wrapped, with a vertical scroll bar.
class NoticeText : public Fl_Text_Display {
 public:
  NoticeText(int x, int y, int w, int h) : Fl_Text_Display(x, y, w, h) {
    buffer(&text_);
    wrap_mode(WRAP_AT_BOUNDS, 0);
  }
  // Members are destroyed before the base class, so the display lets go of text_ before
  // Fl_Text_Display's destructor could reach the destroyed buffer.
  ~NoticeText() override { buffer(nullptr); }
  // Shown as it is, but for Windows' "\r\n" line ends.
  void SetText(const std::string& text) {
    std::string shown;
    for (char c : text) {
      if (c != '\r') shown += c;
    }
    text_.text(shown.c_str());
  }

 private:
  Fl_Text_Buffer text_;
};

// Plain and default buttons count alike, both for Enter and for the message box's layout.
bool IsButton(const char* kind) {
  return std::string(kind) == "button" || std::string(kind) == "defbutton";
}

}  // namespace

void SetUpLook() {
  Fl::set_font(kFont, "WenQuanYi Zen Hei Sharp");
  // Draws focus boxes so that keyboard focus is visible.
  Fl::visible_focus(1);
}

// Copies each well-formed UTF-8 sequence and puts U+FFFD in place of each byte that does not start
// one, then resumes at the next byte. A cut-off "E4 B8" at the end therefore becomes two
// replacement characters.
std::string ValidUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx 2, 1110xxxx 3 and 11110xxx 4. A
    // continuation byte or F8 to FF gives 0, which is invalid.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool good = length != 0 && i + length <= n;
    for (size_t k = 1; good && k < length; ++k) good = (s[i + k] & 0xc0) == 0x80;
    // C0 and C1 could only encode overlong forms of ASCII.
    if (good && length == 2) good = c >= 0xc2;
    if (good && length == 3) {
      const unsigned cp = ((c & 0x0fu) << 12) | ((s[i + 1] & 0x3fu) << 6) | (s[i + 2] & 0x3fu);
      // Rejects overlong forms and surrogates; ED A0 80 would decode to 0xD800.
      good = cp >= 0x800 && (cp < 0xd800 || cp > 0xdfff);
    }
    if (good && length == 4) {
      // The first two bytes are enough for the range test: F0 8F gives 0xF000, which is overlong,
      // and F4 90 gives 0x110000, past the last code point.
      const unsigned cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3fu) << 12);
      good = cp >= 0x10000 && cp <= 0x10ffff;
    }
    if (good) {
      out.append(text, i, length);
      i += length;
    } else {
      out += "\xef\xbf\xbd";
      ++i;
    }
  }
  return out;
}

UiWindow::UiWindow(int w, int h, std::string x_class, Sender sender)
    : Fl_Double_Window(w, h), x_class_(std::move(x_class)), sender_(std::move(sender)) {
  xclass(x_class_.c_str());
  // The window callback runs for the close box and for Escape, and goes to Close instead of hiding
  // the window.
  callback([](Fl_Widget* widget, void*) { static_cast<UiWindow*>(widget)->Close(); });
}

// Builds the widgets of one template in its tab order. Each is created while the window is the
// open group, so each becomes its child until end(). Template 8000's 183 x 101 units become 275 x
// 152 pixels, and its 9 points become 12 pixels. An unknown id gives null.
UiWindow* UiWindow::MakeDialog(int template_id, Sender sender) {
  const DialogTemplate* t = FindTemplate(template_id);
  if (t == nullptr) return nullptr;
  auto* window = new UiWindow(DluToPixelsX(t->cx), DluToPixelsY(t->cy),
                              kClassPrefix + std::to_string(t->id), std::move(sender));
  window->topmost_ = t->topmost;
  const int font_px = PointsToPixels(t->font_points);
  for (const ControlTemplate& c : t->controls) {
    const int x = DluToPixelsX(c.x);
    const int y = DluToPixelsY(c.y);
    const int w = DluToPixelsX(c.cx);
    const int h = DluToPixelsY(c.cy);
    Fl_Widget* widget = nullptr;
    const char* kind = "";
    switch (c.kind) {
      case ControlKind::kGroupBox:
        widget = new GroupBox(x, y, w, h);
        kind = "groupbox";
        break;
      case ControlKind::kLabelLeft:
        widget = new Fl_Box(x, y, w, h);
        widget->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP);
        kind = "label";
        break;
      case ControlKind::kLabelRight:
        widget = new Fl_Box(x, y, w, h);
        widget->align(FL_ALIGN_TOP_RIGHT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
        kind = "label";
        break;
      case ControlKind::kAddress: {
        auto* address = new AddressControl(x, y, w, h);
        address->SetFont(kFont, font_px);
        // Each edit in the address or edit control rewrites the report through Changed.
        address->OnChange(Changed, window);
        widget = address;
        kind = "address";
        break;
      }
      case ControlKind::kEdit: {
        auto* edit = new Fl_Input(x, y, w, h);
        edit->textfont(kFont);
        edit->textsize(font_px);
        edit->when(FL_WHEN_CHANGED);
        edit->callback(Changed, window);
        widget = edit;
        kind = "edit";
        break;
      }
      case ControlKind::kNoticeText: {
        auto* notice = new NoticeText(x, y, w, h);
        notice->textfont(kFont);
        notice->textsize(font_px);
        widget = notice;
        kind = "notice";
        break;
      }
      case ControlKind::kButton:
      case ControlKind::kDefaultButton:
        widget = new Fl_Button(x, y, w, h);
        widget->callback(Pressed, window);
        kind = c.kind == ControlKind::kButton ? "button" : "defbutton";
        // Enter with no button focused presses this id.
        if (c.kind == ControlKind::kDefaultButton) window->default_id_ = c.id;
        break;
    }
    widget->labelfont(kFont);
    widget->labelsize(font_px);
    // SetText, GetText and the report all go by the kind string chosen here.
    window->Add(c.id, kind, widget, FromGbk(c.text));
  }
  window->end();
  window->SetCaption(FromGbk(t->caption));
  return window;
}

UiWindow* UiWindow::MakeMessage(MessageButtons buttons, const std::string& icon, Sender sender) {
  // A placeholder size; Layout fits the box to its text and buttons.
  auto* window = new UiWindow(200, 100, std::string(kClassPrefix) + "message", std::move(sender));
  window->message_ = true;
  window->buttons_ = buttons;
  if (icon != "none" && !icon.empty()) {
    auto* mark = new Fl_Box(0, 0, kIconSize, kIconSize);
    mark->box(FL_OVAL_BOX);
    // Any name other than the four known ones still gets a blue mark with "!".
    mark->color(icon == "error" ? FL_RED : icon == "warning" ? FL_YELLOW : FL_BLUE);
    mark->labelcolor(icon == "warning" ? FL_BLACK : FL_WHITE);
    mark->labelfont(FL_HELVETICA_BOLD);
    mark->labelsize(20);
    // Added first and with id -1, which is how Layout tells that the box has an icon.
    window->Add(-1, "icon", mark,
                icon == "question"      ? "?"
                : icon == "information" ? "i"
                : icon == "error"       ? "x"
                                        : "!");
  }
  auto* text = new Fl_Box(0, 0, 10, 10);
  text->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP);
  text->labelfont(kFont);
  text->labelsize(kMessageFontPx);
  window->Add(protocol::kMessageTextItem, "message", text, "");
  std::vector<std::pair<int, const char*>> ids;
  switch (buttons) {
    case MessageButtons::kOk:
      ids = {{1, text::kMessageOk}};
      window->escape_id_ = 1;
      break;
    case MessageButtons::kOkCancel:
      ids = {{1, text::kMessageOk}, {2, text::kMessageCancel}};
      window->escape_id_ = 2;
      break;
    case MessageButtons::kYesNo:
      // Without a Cancel button the box can't be closed but by an answer.
      ids = {{6, text::kMessageYes}, {7, text::kMessageNo}};
      // escape_id_ is the button Close presses, and 0 makes the close box and Escape do nothing.
      window->escape_id_ = 0;
      break;
  }
  // The first button, OK or Yes, is both the Enter target and the button Show focuses.
  window->default_id_ = ids.front().first;
  for (const auto& [id, label] : ids) {
    auto* button = new Fl_Button(0, 0, kButtonW, kButtonH);
    button->labelfont(kFont);
    button->labelsize(kMessageFontPx);
    button->callback(Pressed, window);
    window->Add(id, "button", button, FromGbk(label));
  }
  window->end();
  return window;
}

void UiWindow::Add(int id, const char* kind, Fl_Widget* widget, const std::string& text) {
  controls_.push_back(Control{id, kind, widget, ""});
  // Find never matches -1, so for unaddressed controls SetText fails; their text is kept and shown
  // directly below instead.
  if (id != -1 || !text.empty()) {
    SetText(id, text);
  }
  if (id == -1) {
    controls_.back().text = text;
    widget->copy_label(LabelText(text).c_str());
  }
}

const UiWindow::Control* UiWindow::Find(int id) const {
  for (const Control& c : controls_) {
    // Returns the first match, and -1 controls stay out of the protocol's reach.
    if (c.id == id && id != -1) return &c;
  }
  return nullptr;
}

void UiWindow::SetCaption(const std::string& caption) {
  caption_ = ValidUtf8(caption);
  copy_label(caption_.c_str());
  if (shown_) WriteReport();
}

// Edit and address controls keep their text in the widget, where GetText reads it back. The other
// kinds also keep it in the Control record. A shown message box is laid out again to fit the new
// text. Returns false for an unknown id.
bool UiWindow::SetText(int id, const std::string& raw) {
  auto* c = const_cast<Control*>(Find(id));
  if (c == nullptr) return false;
  const std::string text = ValidUtf8(raw);
  const std::string kind = c->kind;
  if (kind == "edit") {
    static_cast<Fl_Input*>(c->widget)->value(text.c_str());
  } else if (kind == "address") {
    static_cast<AddressControl*>(c->widget)->SetText(text);
  } else if (kind == "notice") {
    c->text = text;
    static_cast<NoticeText*>(c->widget)->SetText(text);
  } else {
    c->text = text;
    c->widget->copy_label(LabelText(text).c_str());
  }
  if (message_ && shown_) Layout();
  redraw();
  if (shown_) WriteReport();
  return true;
}

std::string UiWindow::GetText(int id) const {
  const Control* c = Find(id);
  if (c == nullptr) return "";
  const std::string kind = c->kind;
  if (kind == "edit") return static_cast<Fl_Input*>(c->widget)->value();
  if (kind == "address") return static_cast<AddressControl*>(c->widget)->Text();
  return c->text;
}

void UiWindow::SetEnabled(bool enabled) {
  // While this is false, Press, Close and the input events in handle are ignored.
  enabled_ = enabled;
  if (shown_) WriteReport();
}

void UiWindow::Layout() {
  const Control* text = Find(protocol::kMessageTextItem);
  // Measured in the font the text box draws with. With text_w preset, fl_measure wraps at that
  // width and returns the size used.
  fl_font(kFont, kMessageFontPx);
  int text_w = kTextMaxW;
  int text_h = 0;
  fl_measure(text->widget->label(), text_w, text_h, 0);
  text_w = std::min(text_w, kTextMaxW);
  text_h = std::min(std::max(text_h, kMessageFontPx), kTextMaxH);
  int buttons = 0;
  for (const Control& c : controls_) buttons += IsButton(c.kind);
  const int buttons_w = buttons * kButtonW + (buttons - 1) * kButtonGap;
  const bool icon = controls_.front().id == -1;
  const int icon_w = icon ? kIconSize + kMargin : 0;
  const int content_h = std::max(text_h, icon ? kIconSize : 0);
  // For example, two buttons, no icon and a 100 x 12 text give w = max(124, 180, 160) = 180 and h
  // = 24 + 12 + 12 + 23 = 71, with the buttons starting at x = 12.
  const int w = std::max({2 * kMargin + icon_w + text_w, 2 * kMargin + buttons_w, 160});
  const int h = 2 * kMargin + content_h + kMargin + kButtonH;
  int button_x = (w - buttons_w) / 2;
  for (const Control& c : controls_) {
    if (c.id == -1) {
      c.widget->resize(kMargin, kMargin, kIconSize, kIconSize);
    } else if (c.id == protocol::kMessageTextItem) {
      c.widget->resize(kMargin + icon_w, kMargin, text_w, text_h);
    } else {
      c.widget->resize(button_x, h - kMargin - kButtonH, kButtonW, kButtonH);
      button_x += kButtonW + kButtonGap;
    }
  }
  size(w, h);
  // Equal minimum and maximum sizes keep the box from being resized.
  size_range(w, h, w, h);
}

void UiWindow::Show() {
  if (message_) Layout();
  // Dialogs get a fixed size too, and every window opens centred on the screen.
  size_range(w(), h(), w(), h());
  position((Fl::w() - w()) / 2, (Fl::h() - h()) / 2);
  show();
  // As Win32: a box's default button, else the first control that takes it.
  if (const Control* c = message_ ? Find(default_id_) : nullptr) {
    c->widget->take_focus();
  } else {
    for (const Control& control : controls_) {
      if (std::string(control.kind) == "address") {
        static_cast<AddressControl*>(control.widget)->FocusField(0, false);
        break;
      }
      if (control.widget->take_focus()) break;
    }
  }
  if (topmost_) {
    // Sets _NET_WM_STATE_ABOVE on the window; data.l[0] = 1 in the request below is the EWMH add
    // action.
    Atom state = XInternAtom(fl_display, "_NET_WM_STATE", False);
    Atom above = XInternAtom(fl_display, "_NET_WM_STATE_ABOVE", False);
    XChangeProperty(fl_display, fl_xid(this), state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&above), 1);
    // A running window manager learns it from a request.
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = fl_xid(this);
    request.xclient.message_type = state;
    request.xclient.format = 32;
    request.xclient.data.l[0] = 1;
    request.xclient.data.l[1] = static_cast<long>(above);
    XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
  }
  // Set only now, so texts set before showing write no report; the call below writes the first
  // one.
  shown_ = true;
  WriteReport();
}

void UiWindow::Press(int id) {
  if (!enabled_) return;
  // Message boxes send "answer" and dialogs send "command"; in show mode, main's SendPress may end
  // the process here.
  sender_(message_ ? "answer" : "command", id);
}

void UiWindow::Close() {
  if (!enabled_) return;
  // Closing a dialog counts as pressing id 2.
  if (!message_) {
    Press(2);
  } else if (escape_id_ != 0) {
    Press(escape_id_);
  }
}

void UiWindow::Pressed(Fl_Widget* widget, void* data) {
  auto* window = static_cast<UiWindow*>(data);
  for (const Control& c : window->controls_) {
    if (c.widget == widget) {
      window->Press(c.id);
      return;
    }
  }
}

void UiWindow::Changed(Fl_Widget*, void* data) { static_cast<UiWindow*>(data)->WriteReport(); }

int UiWindow::handle(int event) {
  const bool input = event == FL_PUSH || event == FL_RELEASE || event == FL_DRAG ||
                     event == FL_KEYBOARD || event == FL_KEYUP || event == FL_SHORTCUT ||
                     event == FL_MOUSEWHEEL;
  // Under its message box the dialog takes no input.
  if (!enabled_ && input) return 1;
  // An Enter that no focused widget used arrives as a shortcut. A focused button is pressed;
  // otherwise the default button's id is.
  if (event == FL_SHORTCUT && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
    for (const Control& c : controls_) {
      if (c.widget == Fl::focus() && IsButton(c.kind)) {
        Press(c.id);
        return 1;
      }
    }
    Press(default_id_);
    return 1;
  }
  return Fl_Double_Window::handle(event);
}

namespace {

// A report is written only when OSTREL_UI_REPORT names a directory. The file is named after the
// process id, so several windows don't share one.
std::string ReportPath() {
  const char* dir = std::getenv("OSTREL_UI_REPORT");
  if (dir == nullptr || dir[0] == '\0') return "";
  return platform::JoinPath(dir, std::to_string(getpid()) + ".txt");
}

}  // namespace

void UiWindow::RemoveReport() {
  const std::string path = ReportPath();
  if (!path.empty()) platform::RemoveFile(path);
}

// Writes one window line with the X id, class, geometry, enabled flag and escaped caption, then
// one control line per control in template order. Nothing is written before the window is shown or
// when there is no report path.
void UiWindow::WriteReport() const {
  const std::string path = ReportPath();
  if (path.empty() || !const_cast<UiWindow*>(this)->shown()) return;
  std::string report = "window " + std::to_string(fl_xid(const_cast<UiWindow*>(this))) + " " +
                       x_class_ + " " + std::to_string(x()) + " " + std::to_string(y()) + " " +
                       std::to_string(w()) + " " + std::to_string(h()) + " " +
                       (enabled_ ? "1" : "0") + " " + protocol::Escape(caption_) + "\n";
  for (const Control& c : controls_) {
    const Fl_Widget* w = c.widget;
    // Focus inside a control, such as on an address field, counts for that control.
    bool focus = Fl::focus() == w || (Fl::focus() != nullptr && Fl::focus()->parent() == w);
    report += "control " + std::to_string(c.id) + " " + c.kind + " " + std::to_string(w->x()) +
              " " + std::to_string(w->y()) + " " + std::to_string(w->w()) + " " +
              std::to_string(w->h()) + " " + (focus ? "1" : "0") + " " +
              protocol::Escape(c.id == -1 ? c.text : GetText(c.id)) + "\n";
  }
  platform::WriteFileAtomic(path, report);
}

}  // namespace ostrel::ui
