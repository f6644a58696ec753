// Small text helpers of the dialog controllers.
#ifndef OSTREL_DIALOGS_DIALOG_TEXT_H_
#define OSTREL_DIALOGS_DIALOG_TEXT_H_

#include <cstdarg>
#include <cstdio>
#include <string>

#include "ui/ui.h"

namespace ostrel {

// printf into a string of whatever length it takes.
inline std::string PrintfText(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string PrintfText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out(size > 0 ? static_cast<size_t>(size) + 1 : 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, again);
  va_end(again);
  out.resize(size > 0 ? static_cast<size_t>(size) : 0);
  return out;
}

// A message box with an OK button and no caption.
inline ui::Message OkMessage(std::string text) {
  ui::Message message;
  message.text = std::move(text);
  return message;
}

}  // namespace ostrel

#endif  // OSTREL_DIALOGS_DIALOG_TEXT_H_
