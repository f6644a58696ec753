// The card table is the file <system root>/brantor/cards.dat: fixed slots
// rewritten in place under the lock "brantor_cards".
#include "brantor/brantor.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/file.h"
#include "platform/named_mutex.h"

namespace {

using ostrel::platform::File;
using ostrel::platform::NamedMutex;
using ostrel::platform::NamedMutexLock;

// The table, read whole under the lock for one call.
class CardTable {
 public:
  explicit CardTable(bool for_writing) : mutex_("brantor_cards"), lock_(&mutex_) {
    std::string dir = ostrel::platform::JoinPath(ostrel::platform::SystemRoot(), "brantor");
    if (for_writing) ostrel::platform::CreateDirectories(dir);
    std::string path = ostrel::platform::JoinPath(dir, "cards.dat");
    if (!lock_.held()) return;
    if (!for_writing && !ostrel::platform::PathExists(path)) {
      ok_ = true;
      return;
    }
    if (!file_.Open(path, for_writing ? File::Mode::kOpenAlways : File::Mode::kRead)) return;
    int64_t size = file_.Size();
    if (size < 0) return;
    cards_.resize(static_cast<size_t>(size) / sizeof(BRANTOR_CARD));
    size_t bytes = cards_.size() * sizeof(BRANTOR_CARD);
    ok_ = file_.ReadAt(0, cards_.data(), bytes) == static_cast<int64_t>(bytes);
  }

  bool ok() const { return ok_; }
  std::vector<BRANTOR_CARD>& cards() { return cards_; }

  // The card's slot, or null. Card numbers count up to the slot's length.
  BRANTOR_CARD* Find(const char* card_number) {
    char key[sizeof(BRANTOR_CARD::card_number)] = {};
    std::strncpy(key, card_number, sizeof(key) - 1);
    for (auto& card : cards_) {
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
    for (auto& card : cards_) {
      if (card.card_number[0] == '\0') {
        slot = &card;
        break;
      }
    }
    if (slot == nullptr) slot = &cards_.emplace_back();
    *slot = BRANTOR_CARD{};
    std::strncpy(slot->card_number, card_number, sizeof(slot->card_number) - 1);
    return slot;
  }

  bool Store(const BRANTOR_CARD* card) {
    size_t index = static_cast<size_t>(card - cards_.data());
    return file_.WriteAt(index * sizeof(*card), card, sizeof(*card));
  }

 private:
  NamedMutex mutex_;
  NamedMutexLock lock_;
  File file_;
  std::vector<BRANTOR_CARD> cards_;
  bool ok_ = false;
};

bool IsCardNumber(const char* text) { return text != nullptr && text[0] != '\0'; }

// A decimal address text as a 32-bit value (wrapping like the sender's).
uint32_t ParseAddress(const char* text) {
  return text == nullptr ? 0 : static_cast<uint32_t>(std::strtoll(text, nullptr, 10));
}

}  // namespace

extern "C" {

int find_checktime_by_card(const char* card_number) {
  if (!IsCardNumber(card_number)) return 0;
  CardTable table(/*for_writing=*/false);
  const BRANTOR_CARD* card = table.ok() ? table.Find(card_number) : nullptr;
  return card != nullptr ? card->check_time : 0;
}

int user_setonline(const char* card_number, const char* ip_text) {
  if (!IsCardNumber(card_number)) return 1;
  CardTable table(/*for_writing=*/true);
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
  CardTable table(/*for_writing=*/true);
  BRANTOR_CARD* card = table.ok() ? table.Find(card_number) : nullptr;
  if (card == nullptr) return;
  card->online = 0;
  table.Store(card);
}

void user_logout(int /*reserved*/, const char* ip_text) {
  uint32_t address = htonl(ParseAddress(ip_text));
  CardTable table(/*for_writing=*/true);
  if (!table.ok()) return;
  for (auto& card : table.cards()) {
    if (card.card_number[0] != '\0' && card.online && card.address == address) {
      card.online = 0;
      table.Store(&card);
    }
  }
}

int brantor_activate_card(const char* card_number, int check_time) {
  if (!IsCardNumber(card_number)) return 0;
  CardTable table(/*for_writing=*/true);
  if (!table.ok()) return 0;
  BRANTOR_CARD* card = table.FindOrAdd(card_number);
  card->activated = 1;
  card->check_time = check_time;
  return table.Store(card) ? 1 : 0;
}

int brantor_get_card(const char* card_number, BRANTOR_CARD* out) {
  if (!IsCardNumber(card_number) || out == nullptr) return 0;
  CardTable table(/*for_writing=*/false);
  const BRANTOR_CARD* card = table.ok() ? table.Find(card_number) : nullptr;
  if (card == nullptr) return 0;
  *out = *card;
  return 1;
}

}  // extern "C"
