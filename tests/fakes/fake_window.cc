/*
 * A window on the window bus whose handler records each message, wakes anyone waiting on arrived_,
 * and optionally holds the answer to simulate a hung window before returning the set result. All
 * recorded state sits behind mutex_, so tests can read messages() or wait while the bus thread
 * delivers. The destructor drops the window before anything else.
 */
#include "fakes/fake_window.h"

#include <chrono>
#include <thread>

namespace ostrel::testing {

FakeWindow::FakeWindow(std::string_view class_name, std::string_view title, int64_t result)
    : result_(result) {
  window_ = platform::BusWindow::Create(
      class_name, title, [this](const platform::WindowMessage& m) { return Handle(m); });
}

FakeWindow::~FakeWindow() { window_.reset(); }

platform::WindowHandle FakeWindow::handle() const {
  return window_ ? window_->handle() : platform::WindowHandle();
}

void FakeWindow::set_result(int64_t result) {
  std::lock_guard<std::mutex> lock(mutex_);
  result_ = result;
}

void FakeWindow::set_answer_delay_ms(int64_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  answer_delay_ms_ = ms;
}

std::vector<platform::WindowMessage> FakeWindow::messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

size_t FakeWindow::WaitForMessages(size_t count, int64_t timeout_ms) const {
  std::unique_lock<std::mutex> lock(mutex_);
  arrived_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                    [&] { return messages_.size() >= count; });
  return messages_.size();
}

// The delay and result are copied under the lock, and the sleep happens outside it. A slow answer
// therefore does not block set_result, messages() or WaitForMessages.
int64_t FakeWindow::Handle(const platform::WindowMessage& message) {
  int64_t delay;
  int64_t result;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(message);
    delay = answer_delay_ms_;
    result = result_;
  }
  arrived_.notify_all();
  if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  return result;
}

}  // namespace ostrel::testing
