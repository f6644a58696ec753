// libbrantor.so: the cafe's authentication database. It keeps, per card, the
// time of the card's last check and whether the card was activated (swiped
// at the counter), and whether it is online.
#ifndef OSTREL_STANDINS_BRANTOR_BRANTOR_H_
#define OSTREL_STANDINS_BRANTOR_BRANTOR_H_

#include <cstddef>
#include <cstdint>

#define BRANTOR_EXPORT __attribute__((visibility("default")))

#pragma pack(push, 1)
struct BRANTOR_CARD {
  char card_number[32];  // at most 31 characters; empty marks a free slot
  int32_t check_time;    // seconds since 1970 of the last check, 0 never
  uint8_t activated;
  uint8_t online;
  uint8_t reserved[2];
  uint32_t address;  // client address while online, network byte order
  uint8_t reserved2[20];
};
#pragma pack(pop)

static_assert(sizeof(BRANTOR_CARD) == 64);
static_assert(offsetof(BRANTOR_CARD, check_time) == 32);
static_assert(offsetof(BRANTOR_CARD, address) == 40);

extern "C" {

// The card's last check time, 0 for a card never checked.
BRANTOR_EXPORT int find_checktime_by_card(const char* card_number);

// Marks the card online at the client whose address is `ip_text`: the
// address in network byte order read as a signed 32-bit integer, in decimal.
// 1 when the card was not activated (unknown cards included), else 0.
BRANTOR_EXPORT int user_setonline(const char* card_number, const char* ip_text);

// Marks the card offline.
BRANTOR_EXPORT void user_setoutline(const char* card_number);

// Marks offline every card online at `ip_text`: the address in host byte
// order, in decimal. The first argument is unused.
BRANTOR_EXPORT void user_logout(int reserved, const char* ip_text);

// The counter's side: the card is activated, checked at `check_time`.
// 1 on success, 0 on failure.
BRANTOR_EXPORT int brantor_activate_card(const char* card_number, int check_time);

// Copies the card's slot into `out`; 1 when the card is known, else 0.
BRANTOR_EXPORT int brantor_get_card(const char* card_number, BRANTOR_CARD* out);

}  // extern "C"

#endif  // OSTREL_STANDINS_BRANTOR_BRANTOR_H_
