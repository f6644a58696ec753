// A view for tests: message boxes take answers queued by the test, dialogs
// run scripts that press buttons, type into controls and fire timers. It
// records everything shown. Thread-safe.
#ifndef OSTREL_TESTS_TESTING_SCRIPTED_VIEW_H_
#define OSTREL_TESTS_TESTING_SCRIPTED_VIEW_H_

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace ostrel::ui {

class ScriptedView;

// A dialog as a script sees it.
class ScriptedDialog : public DialogWindow {
 public:
  ScriptedDialog(ScriptedView* view, DialogController* controller);

  // What the operator does.
  void Type(int id, std::string_view text) { SetItemText(id, text); }
  void Press(int id);
  // Fires a timer if it is running; false otherwise.
  bool Tick(int timer_id);

  bool ended() const { return ended_; }
  int result() const { return result_; }
  bool timer_running(int timer_id) const { return timers_.count(timer_id) != 0; }

  std::string GetItemText(int id) override;
  void SetItemText(int id, std::string_view text) override;
  void SetTimer(int timer_id, int period_ms) override;
  void KillTimer(int timer_id) override;
  void EndDialog(int result) override;
  int ShowMessage(const Message& message) override;

 private:
  ScriptedView* view_;
  DialogController* controller_;
  std::map<int, std::string> items_;
  std::set<int> timers_;
  bool ended_ = false;
  int result_ = kIdCancel;
};

class ScriptedView : public View {
 public:
  using DialogScript = std::function<void(ScriptedDialog&)>;

  // The answer of the next message box; without one, a box takes its
  // default answer.
  void QueueAnswer(int answer);
  // The script of the next dialog. A dialog without a script, or whose
  // script leaves it open, ends as cancelled.
  void QueueDialog(DialogScript script);

  // Everything shown so far, in order.
  std::vector<Message> messages() const;
  std::vector<int> dialogs() const;  // template ids

  int ShowMessage(const Message& message) override;
  int RunDialog(DialogController* controller) override;

 private:
  mutable std::mutex mu_;
  std::deque<int> answers_;
  std::deque<DialogScript> scripts_;
  std::vector<Message> messages_;
  std::vector<int> dialogs_;
};

}  // namespace ostrel::ui

#endif  // OSTREL_TESTS_TESTING_SCRIPTED_VIEW_H_
