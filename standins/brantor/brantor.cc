// The card table is the file <system root>/brantor/cards.dat: fixed slots
// rewritten in place under the lock "brantor_cards".
#include "brantor/brantor.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "common/slot_file.h"

namespace {

// The table, read whole under its lock for one call.
class CardTable : public ostrel::standins::SlotFile<BRANTOR_CARD> {
 public:
  CardTable() : SlotFile("brantor", "cards.dat", "brantor_cards") {}

  // The card's slot, or null. Card numbers count up to the slot's length.
  BRANTOR_CARD* Find(const char* card_number) {
    char key[sizeof(BRANTOR_CARD::card_number)] = {};
    std::strncpy(key, card_number, sizeof(key) - 1);
    for (auto& card : slots()) {
      if (card.card_number[0] != '\0' && std::strncmp(card.card_number, key, sizeof(key)) == 0) {
        return &card;
      }
    }
    return nullptr;
  }

  // The card's slot, made in a free one (or at the end) when the card is new.
  BRANTOR_CARD* FindOrAdd(const char* card_number) {
    if (BRANTOR_CARD* card = Find(card_number)) return card;
    BRANTOR_CARD* slot = nullptr;
    for (auto& card : slots()) {
      if (card.card_number[0] == '\0') {
        slot = &card;
        break;
      }
    }
    if (slot == nullptr) slot = &slots().emplace_back();
    *slot = BRANTOR_CARD{};
    std::strncpy(slot->card_number, card_number, sizeof(slot->card_number) - 1);
    return slot;
  }

  bool Store(const BRANTOR_CARD* card) {
    return SlotFile::Store(static_cast<size_t>(card - slots().data()));
  }
};

// `value` with its bytes in network order, as htonl gives it.
uint32_t NetworkOrder(uint32_t value) {
  uint8_t bytes[4];
  ostrel::StoreBigEndian32(bytes, value);
  uint32_t stored;
  std::memcpy(&stored, bytes, sizeof(stored));
  return stored;
}

bool IsCardNumber(const char* text) { return text != nullptr && text[0] != '\0'; }

// A decimal address text as a 32-bit value (wrapping like the sender's).
uint32_t ParseAddress(const char* text) {
  return text == nullptr ? 0 : static_cast<uint32_t>(std::strtoll(text, nullptr, 10));
}

}  // namespace

extern "C" {

int find_checktime_by_card(const char* card_number) {
  if (!IsCardNumber(card_number)) return 0;
  CardTable table;
  const BRANTOR_CARD* card = table.ok() ? table.Find(card_number) : nullptr;
  return card != nullptr ? card->check_time : 0;
}

int user_setonline(const char* card_number, const char* ip_text) {
  if (!IsCardNumber(card_number)) return 1;
  CardTable table;
  if (!table.ok()) return 1;
  BRANTOR_CARD* card = table.FindOrAdd(card_number);
  card->online = 1;
  // The text is the address's network-order bytes read as an integer of
  // this machine, so its bit pattern already is the network-order value.
  card->address = ParseAddress(ip_text);
  table.Store(card);
  return card->activated ? 0 : 1;
}

void user_setoutline(const char* card_number) {
  if (!IsCardNumber(card_number)) return;
  CardTable table;
  BRANTOR_CARD* card = table.ok() ? table.Find(card_number) : nullptr;
  if (card == nullptr) return;
  card->online = 0;
  table.Store(card);
}

void user_logout(int /*reserved*/, const char* ip_text) {
  uint32_t address = NetworkOrder(ParseAddress(ip_text));
  CardTable table;
  if (!table.ok()) return;
  for (auto& card : table.slots()) {
    if (card.card_number[0] != '\0' && card.online && card.address == address) {
      card.online = 0;
      table.Store(&card);
    }
  }
}

int brantor_activate_card(const char* card_number, int check_time) {
  if (!IsCardNumber(card_number)) return 0;
  CardTable table;
  if (!table.ok()) return 0;
  BRANTOR_CARD* card = table.FindOrAdd(card_number);
  card->activated = 1;
  card->check_time = check_time;
  return table.Store(card) ? 1 : 0;
}

int brantor_get_card(const char* card_number, BRANTOR_CARD* out) {
  if (!IsCardNumber(card_number) || out == nullptr) return 0;
  CardTable table;
  const BRANTOR_CARD* card = table.ok() ? table.Find(card_number) : nullptr;
  if (card == nullptr) return 0;
  *out = *card;
  return 1;
}

}  // extern "C"
