/*
 * Finds the peer programs' windows by title and sends each one a WM_COPYDATA message, built from a
 * packed record or from the caller's bytes. Every send goes through SendCopyData, which waits at
 * most kPeerTimeoutMs, so no peer can hold the sender longer. The registration and citizen-ID
 * windows get their own window id as wparam, and NET110 gets 0.
 */
#include "relay/peer_windows.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "platform/local_time.h"
#include "platform/window_bus.h"
#include "text/relay_texts.h"

namespace ostrel {

namespace {

platform::WindowHandle FindByTitle(const char* title) {
  return platform::FindBusWindow(std::nullopt, std::string_view(title));
}

// WM_COPYDATA with a time-out; the window's answer is not used.
void SendCopyData(const platform::WindowHandle& window, uint64_t wparam, uint64_t kind,
                  const void* data, size_t length) {
  platform::OutgoingMessage message;
  message.message = platform::kWmCopyData;
  message.wparam = wparam;
  message.data_kind = kind;
  message.data = std::string_view(static_cast<const char*>(data), length);
  int64_t ignored = 0;
  platform::SendWindowMessageTimeout(window, message, kPeerTimeoutMs, &ignored);
}

}  // namespace

void SendToRegistrationWindow(uint64_t kind, const void* data, size_t length) {
  platform::WindowHandle window = FindByTitle(text::kRegistrationWindowTitle);
  // With no window, nothing is sent and the caller is not told.
  if (window.valid()) SendCopyData(window, window.id(), kind, data, length);
}

int SendNet110Message(uint32_t time, uint32_t address_a, uint32_t address_b, const char* text) {
  // The time is taken before the window lookup, so the stamp is the moment of the call.
  if (time == 0) time = static_cast<uint32_t>(platform::NowSeconds());
  platform::WindowHandle window = FindByTitle(text::kNet110WindowTitle);
  if (!window.valid()) return 0;
  NET110_MESSAGE message{};
  message.time = time;
  message.address_a = address_a;
  message.address_b = address_b;
  // The struct is zeroed and at most 255 bytes are copied, so the text always ends in a
  // terminator; a null text sends an empty one.
  if (text != nullptr) std::strncpy(message.text, text, sizeof(message.text) - 1);
  SendCopyData(window, 0, kNet110Kind, &message, sizeof(message));
  return 1;
}

bool SendCitizenIdMessage(const char* card_number, int event, uint32_t client_ip,
                          int32_t time_value) {
  platform::WindowHandle window = FindByTitle(text::kCitizenIdWindowTitle);
  if (!window.valid()) return false;
  CITIZEN_ID_MESSAGE message{};
  if (card_number != nullptr) {
    std::strncpy(message.card_number, card_number, sizeof(message.card_number) - 1);
  }
  // Any other value, including 0 or a negative one, is sent as 2.
  message.event = event == 1 ? 1 : 2;
  message.client_ip = client_ip;
  message.time = time_value;
  SendCopyData(window, window.id(), kCitizenIdKind, &message, sizeof(message));
  return true;
}

}  // namespace ostrel
