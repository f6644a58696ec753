// The dialog templates the window program draws, in dialog units, and their
// conversion to pixels with fixed base units. Plain data: the tests read the
// same tables to check the windows' geometry.
#ifndef OSTREL_TOOLS_OSTREL_UI_DIALOG_TEMPLATE_H_
#define OSTREL_TOOLS_OSTREL_UI_DIALOG_TEMPLATE_H_

#include <vector>

namespace ostrel::ui {

enum class ControlKind {
  kGroupBox,
  kLabelLeft,  // wraps, as a left-aligned static does
  kLabelRight,
  kAddress,     // the four-field IPv4 address control
  kEdit,        // one line, auto-scrolling
  kNoticeText,  // multi-line, read-only, vertical scroll bar
  kButton,
  kDefaultButton,
};

struct ControlTemplate {
  int id;  // -1: a control nobody addresses
  ControlKind kind;
  const char* text;  // GBK
  int x, y, cx, cy;  // dialog units
};

struct DialogTemplate {
  int id;
  const char* caption;  // GBK
  int font_points;
  int cx, cy;
  bool topmost;
  std::vector<ControlTemplate> controls;  // in tab order
};

// Null for an unknown id.
const DialogTemplate* FindTemplate(int id);

// Base units 6 x 12 pixels, rounded as Win32's MulDiv.
int DluToPixelsX(int dlu);
int DluToPixelsY(int dlu);
// Points at 96 pixels an inch.
int PointsToPixels(int points);

// The X class of a window: "ostrel-8000" ... and "ostrel-message".
inline constexpr char kClassPrefix[] = "ostrel-";

}  // namespace ostrel::ui

#endif  // OSTREL_TOOLS_OSTREL_UI_DIALOG_TEMPLATE_H_
