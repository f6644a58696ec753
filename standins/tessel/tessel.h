// libtessel.so: the cafe's online-user list, one entry per card that is
// logged on, shared by every process of a site. The product's library is
// bound by ordinal on Windows; here the three calls have names (see the
// comment of each for the ordinal it stands for).
#ifndef OSTREL_STANDINS_TESSEL_TESSEL_H_
#define OSTREL_STANDINS_TESSEL_TESSEL_H_

#include <cstddef>
#include <cstdint>

#define TESSEL_EXPORT __attribute__((visibility("default")))

// One online entry. Its layout is shared with the event pipeline, which reads
// the fields by these offsets.
#pragma pack(push, 1)
struct ONLINE_USER_ENTRY {
  char ip[19];            // dotted client address
  char machine_name[11];  // at most 10 characters
  char user_name[31];
  int32_t cert_type;
  char cert_number[19];
  int32_t logon_time;    // seconds since 1970, copied into log-off records
  char card_number[19];  // at most 18 characters; empty marks a free slot
  uint8_t card_kind;
  char reg_text6[8];
  char reg_text2[50];
  uint8_t warning;  // 1 when the log-on raised the unactivated-card warning
  uint8_t reserved;
};
#pragma pack(pop)

static_assert(sizeof(ONLINE_USER_ENTRY) == 168);
static_assert(offsetof(ONLINE_USER_ENTRY, machine_name) == 19);
static_assert(offsetof(ONLINE_USER_ENTRY, user_name) == 30);
static_assert(offsetof(ONLINE_USER_ENTRY, cert_type) == 61);
static_assert(offsetof(ONLINE_USER_ENTRY, cert_number) == 65);
static_assert(offsetof(ONLINE_USER_ENTRY, logon_time) == 84);
static_assert(offsetof(ONLINE_USER_ENTRY, card_number) == 88);
static_assert(offsetof(ONLINE_USER_ENTRY, card_kind) == 107);
static_assert(offsetof(ONLINE_USER_ENTRY, reg_text6) == 108);
static_assert(offsetof(ONLINE_USER_ENTRY, reg_text2) == 116);

extern "C" {

// Ordinal 27: registers the log-on of a card, replacing the card's earlier
// entry. Texts longer than their fields are cut. 1 on success, 0 on failure.
TESSEL_EXPORT int tessel_register_user(const char* ip, const char* machine_name,
                                       const char* user_name, int cert_type,
                                       const char* cert_number, const char* card_number,
                                       int card_kind, const char* reg_text6, const char* reg_text2,
                                       int warning, long time_value);

// Ordinal 28: the card's current entry, or null. The entry is a copy that
// stays valid on the calling thread until its next call of this function.
TESSEL_EXPORT const ONLINE_USER_ENTRY* tessel_find_user(const char* card_number);

// Ordinal 37: a machine changed state (a card logged on to it, off it, or
// left it for another): whoever was logged on there has left, so every
// entry at that address is dropped. 1 on success, 0 on failure.
TESSEL_EXPORT int tessel_machine_state(const char* ip, const char* machine_name, long time_value);

// Ordinal 2, the older build's machine-state call: as ordinal 37, given the
// address twice (both texts name it) and the machine name. 1 on success.
TESSEL_EXPORT int tessel_older_machine_state(const char* ip, const char* ip_again,
                                             const char* machine_name);

// Ordinal 1, the older build's log-on: registers the card as ordinal 27
// does, as a formal card without the warning flag, logged on now. The
// first argument (the older build passes registration text 6 there) is not
// kept. 1 on success, 0 on failure.
TESSEL_EXPORT int tessel_older_register_user(const char* reg_text6_first, const char* ip,
                                             const char* machine_name, const char* user_name,
                                             int cert_type, const char* cert_number,
                                             const char* card_number, const char* reg_text6,
                                             const char* reg_text2);

// The number of entries, -1 when the list can't be read (for tools).
TESSEL_EXPORT int tessel_online_count();

}  // extern "C"

#endif  // OSTREL_STANDINS_TESSEL_TESSEL_H_
