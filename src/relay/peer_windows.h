// Messages to the windows of the cafe's other programs: the host's
// registration window, the NET110 audit system and the citizen-ID-entry
// system, each found by its title alone.
#ifndef OSTREL_RELAY_PEER_WINDOWS_H_
#define OSTREL_RELAY_PEER_WINDOWS_H_

#include <cstddef>
#include <cstdint>

namespace ostrel {

// No peer holds a sender longer than this. The citizen-ID-entry system is
// given it by its protocol; the others, which are sent to without a limit on
// Windows, get the same so that a hung window can't stall an event or keep a
// warning thread from ending.
inline constexpr int64_t kPeerTimeoutMs = 2000;

// Data kinds of the registration window.
inline constexpr uint64_t kLogOffNoticeKind = 2036;
inline constexpr uint64_t kTemporaryCardNoticeKind = 2037;
inline constexpr uint64_t kNet110Kind = 100;
inline constexpr uint64_t kCitizenIdKind = 2047;

#pragma pack(push, 1)
struct NET110_MESSAGE {
  uint32_t time;       // seconds since 1970
  uint32_t address_a;  // network byte order
  uint32_t address_b;
  char text[256];  // at most 255 bytes and the terminator
};

struct CITIZEN_ID_MESSAGE {
  char card_number[20];  // at most 19 characters
  int32_t event;         // 1 log-on, 2 any other event
  uint32_t client_ip;    // network byte order
  int32_t time;          // seconds since 1970
};
#pragma pack(pop)

static_assert(sizeof(NET110_MESSAGE) == 268);
static_assert(offsetof(NET110_MESSAGE, text) == 12);
static_assert(sizeof(CITIZEN_ID_MESSAGE) == 32);
static_assert(offsetof(CITIZEN_ID_MESSAGE, event) == 20);
static_assert(offsetof(CITIZEN_ID_MESSAGE, client_ip) == 24);
static_assert(offsetof(CITIZEN_ID_MESSAGE, time) == 28);

// Sends `length` bytes of `data` with the data kind to the registration
// window; nothing when there is none.
void SendToRegistrationWindow(uint64_t kind, const void* data, size_t length);

// The NET110 message: `time` 0 means now; the text is cut to 255 bytes.
// 1 when the window exists, 0 when it is missing.
int SendNet110Message(uint32_t time, uint32_t address_a, uint32_t address_b, const char* text);

// The citizen-ID-entry message. True when the window exists, whether or not
// it answered in time.
bool SendCitizenIdMessage(const char* card_number, int event, uint32_t client_ip,
                          int32_t time_value);

}  // namespace ostrel

#endif  // OSTREL_RELAY_PEER_WINDOWS_H_
