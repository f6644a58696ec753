// The view that draws dialogs and message boxes with the window program
// `ostrel-ui`: one process per window, spoken to over its standard input and
// output (window_protocol.h). The dialog's logic and its timers stay on the
// caller's thread. When no window can be shown (no display, no program, the
// program fails to start) it does what the headless view does; a window
// whose program dies or stops answering ends its dialog as cancelled and its
// message box with the default answer.
#ifndef OSTREL_UI_WINDOW_VIEW_H_
#define OSTREL_UI_WINDOW_VIEW_H_

#include <string>

#include "ui/ui.h"

namespace ostrel::ui {

View& WindowView();

// $OSTREL_UI_PROGRAM when set, else "ostrel-ui" in the library's folder.
std::string WindowProgramPath();

// A display is named ($DISPLAY) and the window program can be run.
bool WindowsAvailable();

}  // namespace ostrel::ui

#endif  // OSTREL_UI_WINDOW_VIEW_H_
