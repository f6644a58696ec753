// A window of the window bus that records every message it gets, answers
// synchronous sends with a set result, and can be made slow to answer.
#ifndef OSTREL_TESTS_FAKES_FAKE_WINDOW_H_
#define OSTREL_TESTS_FAKES_FAKE_WINDOW_H_

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/window_bus.h"

namespace ostrel::testing {

class FakeWindow {
 public:
  FakeWindow(std::string_view class_name, std::string_view title, int64_t result = 0);
  ~FakeWindow();
  FakeWindow(const FakeWindow&) = delete;
  FakeWindow& operator=(const FakeWindow&) = delete;

  // False when the window's socket could not be made.
  bool ok() const { return window_ != nullptr; }
  platform::WindowHandle handle() const;

  void set_result(int64_t result);
  // Every message is held this long before it is answered (a hung window).
  void set_answer_delay_ms(int64_t ms);

  std::vector<platform::WindowMessage> messages() const;
  // Waits until at least `count` messages arrived; the number arrived.
  size_t WaitForMessages(size_t count, int64_t timeout_ms) const;

 private:
  int64_t Handle(const platform::WindowMessage& message);

  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<platform::WindowMessage> messages_;
  int64_t result_;
  int64_t answer_delay_ms_ = 0;
  // Last, so that its thread stops before the members it uses go away.
  std::unique_ptr<platform::BusWindow> window_;
};

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_FAKES_FAKE_WINDOW_H_
