// The online-user list is the file <system root>/tessel/online.dat: entries
// back to back, each in a fixed slot rewritten in place under the lock
// "tessel_online_list"; a slot whose card number is empty is free.
#include "tessel/tessel.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/slot_file.h"
#include "platform/local_time.h"

namespace {

// Clears the whole field first, so the bytes after the text are zero and a stored field can be
// compared with memcmp. A text of N or more bytes keeps its first N - 1 bytes, and null stores an
// empty field.
template <size_t N>
void CopyText(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  if (text != nullptr) std::strncpy(field, text, N - 1);
}

// Compares a text with a field the way it would be stored there.
template <size_t N>
bool SameText(const char (&field)[N], const char* text) {
  // Comparing the cut form means two card numbers that share their first 18 characters find the
  // same entry.
  char stored[N];
  CopyText(stored, text);
  return std::memcmp(stored, field, N) == 0;
}

// The list, read whole under its lock for one call.
class OnlineList : public ostrel::standins::SlotFile<ONLINE_USER_ENTRY> {
 public:
  OnlineList() : SlotFile("tessel", "online.dat", "tessel_online_list") {}
};

bool IsFree(const ONLINE_USER_ENTRY& entry) { return entry.card_number[0] == '\0'; }

}  // namespace

extern "C" {

int tessel_register_user(const char* ip, const char* machine_name, const char* user_name,
                         int cert_type, const char* cert_number, const char* card_number,
                         int card_kind, const char* reg_text6, const char* reg_text2, int warning,
                         long time_value) {
  // An empty card number would mark a free slot, so it is refused before the list is touched.
  if (card_number == nullptr || card_number[0] == '\0') return 0;
  ONLINE_USER_ENTRY entry{};
  CopyText(entry.ip, ip);
  CopyText(entry.machine_name, machine_name);
  CopyText(entry.user_name, user_name);
  entry.cert_type = cert_type;
  CopyText(entry.cert_number, cert_number);
  entry.logon_time = static_cast<int32_t>(time_value);
  CopyText(entry.card_number, card_number);
  entry.card_kind = static_cast<uint8_t>(card_kind);
  CopyText(entry.reg_text6, reg_text6);
  CopyText(entry.reg_text2, reg_text2);
  entry.warning = warning != 0 ? 1 : 0;

  OnlineList list;
  if (!list.ok()) return 0;
  auto& entries = list.slots();
  // slot starts at size, which means none found. The first free slot is remembered, but a later
  // slot holding the same card still wins. The list grows by one only when there is neither.
  size_t slot = entries.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (SameText(entries[i].card_number, card_number)) {
      slot = i;
      break;
    }
    if (slot == entries.size() && IsFree(entries[i])) slot = i;
  }
  if (slot == entries.size()) entries.emplace_back();
  entries[slot] = entry;
  return list.Store(slot) ? 1 : 0;
}

const ONLINE_USER_ENTRY* tessel_find_user(const char* card_number) {
  // thread_local keeps the returned pointer valid after the list and its lock are gone, until this
  // thread calls again.
  thread_local ONLINE_USER_ENTRY found;
  if (card_number == nullptr || card_number[0] == '\0') return nullptr;
  OnlineList list;
  if (!list.ok()) return nullptr;
  for (const auto& entry : list.slots()) {
    if (!IsFree(entry) && SameText(entry.card_number, card_number)) {
      found = entry;
      return &found;
    }
  }
  return nullptr;
}

int tessel_machine_state(const char* ip, const char* /*machine_name*/, long /*time_value*/) {
  if (ip == nullptr || ip[0] == '\0') return 0;
  OnlineList list;
  if (!list.ok()) return 0;
  auto& entries = list.slots();
  // Every slot with a matching address is cleared, not only the first. A failed write returns 0 at
  // once, and slots already cleared stay cleared.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (IsFree(entries[i]) || !SameText(entries[i].ip, ip)) continue;
    entries[i] = ONLINE_USER_ENTRY{};
    if (!list.Store(i)) return 0;
  }
  return 1;
}

int tessel_older_machine_state(const char* ip, const char* ip_again, const char* machine_name) {
  // The second address is used only when the first is null or empty.
  const char* address = ip != nullptr && ip[0] != '\0' ? ip : ip_again;
  return tessel_machine_state(address, machine_name, 0);
}

int tessel_older_register_user(const char* /*reg_text6_first*/, const char* ip,
                               const char* machine_name, const char* user_name, int cert_type,
                               const char* cert_number, const char* card_number,
                               const char* reg_text6, const char* reg_text2) {
  // Card kind 1 and warning 0 are fixed, and the log-on time is the current second.
  return tessel_register_user(ip, machine_name, user_name, cert_type, cert_number, card_number, 1,
                              reg_text6, reg_text2, 0,
                              static_cast<long>(ostrel::platform::NowSeconds()));
}

int tessel_online_count() {
  OnlineList list;
  // -1 tells an unreadable list apart from an empty one, which gives 0.
  if (!list.ok()) return -1;
  int count = 0;
  for (const auto& entry : list.slots()) count += IsFree(entry) ? 0 : 1;
  return count;
}

}  // extern "C"
