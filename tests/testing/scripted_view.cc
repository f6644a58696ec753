/*
 * Implements the test view: ShowMessage records each box under the mutex and returns the next
 * queued answer, or DefaultAnswer when none is queued. RunDialog records the controller's template
 * id, takes the next queued script, builds a ScriptedDialog and lets the controller initialize it
 * before the script drives it. ScriptedDialog keeps control texts and running timers in containers
 * and forwards presses and ticks to the controller only until EndDialog marks it ended.
 */
#include "testing/scripted_view.h"

#include <utility>

namespace ostrel::ui {

ScriptedDialog::ScriptedDialog(ScriptedView* view, DialogController* controller)
    : view_(view), controller_(controller) {}

void ScriptedDialog::Press(int id) {
  // Presses after the dialog ended are dropped, so a controller never gets commands for a closed
  // dialog.
  if (!ended_) controller_->OnCommand(this, id);
}

bool ScriptedDialog::Tick(int timer_id) {
  // A timer counts only while it is set and not killed; EndDialog clears every timer, so each tick
  // after the end returns false.
  if (ended_ || timers_.count(timer_id) == 0) return false;
  controller_->OnTimer(this, timer_id);
  return true;
}

std::string ScriptedDialog::GetItemText(int id) {
  auto it = items_.find(id);
  // A control never written reads as an empty string, which is what an empty-field check in a
  // controller sees.
  return it == items_.end() ? std::string() : it->second;
}

void ScriptedDialog::SetItemText(int id, std::string_view text) { items_[id] = std::string(text); }

// The period is ignored: a timer fires only when a script calls Tick.
void ScriptedDialog::SetTimer(int timer_id, int) { timers_.insert(timer_id); }

void ScriptedDialog::KillTimer(int timer_id) { timers_.erase(timer_id); }

void ScriptedDialog::EndDialog(int result) {
  // Only the first EndDialog counts; a later call cannot change the result.
  if (ended_) return;
  ended_ = true;
  result_ = result;
  timers_.clear();
}

// Messages shown from inside a dialog go through the view, so they are recorded and answered from
// the same queue.
int ScriptedDialog::ShowMessage(const Message& message) { return view_->ShowMessage(message); }

void ScriptedView::QueueAnswer(int answer) {
  std::lock_guard<std::mutex> lock(mu_);
  answers_.push_back(answer);
}

void ScriptedView::QueueDialog(DialogScript script) {
  std::lock_guard<std::mutex> lock(mu_);
  scripts_.push_back(std::move(script));
}

std::vector<Message> ScriptedView::messages() const {
  std::lock_guard<std::mutex> lock(mu_);
  return messages_;
}

std::vector<int> ScriptedView::dialogs() const {
  std::lock_guard<std::mutex> lock(mu_);
  return dialogs_;
}

int ScriptedView::ShowMessage(const Message& message) {
  std::lock_guard<std::mutex> lock(mu_);
  messages_.push_back(message);
  // Answers are used first in, first out; once the queue runs dry each box takes the default for
  // its buttons.
  if (answers_.empty()) return DefaultAnswer(message.buttons);
  int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

int ScriptedView::RunDialog(DialogController* controller) {
  // Stays empty when no script is queued, and an empty function is skipped below.
  DialogScript script;
  {
    std::lock_guard<std::mutex> lock(mu_);
    dialogs_.push_back(controller->template_id());
    if (!scripts_.empty()) {
      script = std::move(scripts_.front());
      scripts_.pop_front();
    }
  }
  ScriptedDialog dialog(this, controller);
  controller->OnInitDialog(&dialog);
  // The script runs unlocked: the dialog may show messages of its own.
  if (script && !dialog.ended()) script(dialog);
  // A dialog with no script, or one its script left open, ends as cancelled, so RunDialog always
  // has a result to return.
  if (!dialog.ended()) dialog.EndDialog(kIdCancel);
  return dialog.result();
}

}  // namespace ostrel::ui
