// The lines the library and the window program `ostrel-ui` exchange over the
// program's standard input and output. One message a line, UTF-8; a text is
// the rest of its line, with backslash, newline, carriage return and tab
// escaped.
//
// Library to program:
//   dialog <template>           build dialog template 8000, 8001 or 8002
//   message <buttons> <icon>    build a message box (ok|okcancel|yesno;
//                               none|information|warning|error|question)
//   caption <text>              the window's title
//   set <id> <text>             a control's text (kMessageTextItem: the box's)
//   get <id>                    answered by "text <id> <text>"
//   enable <0|1>                a dialog is disabled under its message box
//   show                        map the window
//   end                         close it and exit
// Program to library:
//   hello                       the display is open
//   text <id> <text>
//   command <id>                a button; 2 when the window is closed
//   answer <id>                 the button that closed a message box
#ifndef OSTREL_UI_WINDOW_PROTOCOL_H_
#define OSTREL_UI_WINDOW_PROTOCOL_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::ui::protocol {

// The control that holds a message box's text (Win32's static id).
inline constexpr int kMessageTextItem = 0xffff;
// Longer lines are cut: no window holds more text than this.
inline constexpr size_t kMaxLine = 256 * 1024;

inline std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

inline std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
  }
  return out;
}

// A line split as "<verb> <number> <rest>"; the number and the rest may be
// missing. `number` is 0 when the second word is not a number.
struct Line {
  std::string verb;
  std::string word;  // the second word as it stands
  int number = 0;
  std::string rest;  // unescaped
};

inline Line Parse(std::string_view line) {
  Line out;
  const size_t space = line.find(' ');
  out.verb = std::string(line.substr(0, space));
  if (space == std::string_view::npos) return out;
  line.remove_prefix(space + 1);
  const size_t next = line.find(' ');
  out.word = std::string(line.substr(0, next));
  long value = 0;
  bool digits = !out.word.empty() && out.word.size() < 10;
  for (char c : out.word) {
    if (c < '0' || c > '9') digits = false;
    value = value * 10 + (c - '0');
  }
  out.number = digits ? static_cast<int>(value) : 0;
  if (next != std::string_view::npos) out.rest = Unescape(line.substr(next + 1));
  return out;
}

}  // namespace ostrel::ui::protocol

#endif  // OSTREL_UI_WINDOW_PROTOCOL_H_
