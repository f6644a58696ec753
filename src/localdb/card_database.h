// The card database "QELCard.mdb": formal cards in UserInfo, temporary cards
// in TempUserInfo, read into the 390-byte card row.
#ifndef OSTREL_LOCALDB_CARD_DATABASE_H_
#define OSTREL_LOCALDB_CARD_DATABASE_H_

#include <cstddef>
#include <cstdint>

#include "localdb/local_database.h"

namespace ostrel {

// Texts are zero-terminated GBK, each slot as wide as its column allows.
// Also the payload of the registration window's temporary-card notice.
struct CardRow {
  char id_num[20];
  char id_usernum[20];
  char id_name[31];
  char id_key[9];
  uint8_t id_sex;
  char id_cardkind[3];
  char id_idcard[19];
  char id_workcompany[101];
  char id_nationname[31];
  char id_born[11];
  char id_barname[31];
  char id_barid[11];
  char id_begintime[21];
  char id_validtime[11];
  char id_police[65];
  uint8_t id_userinfokind;
  uint8_t reserved[4];
};
static_assert(sizeof(CardRow) == 390);
static_assert(offsetof(CardRow, id_sex) == 80);
static_assert(offsetof(CardRow, id_workcompany) == 103);
static_assert(offsetof(CardRow, id_police) == 320);
static_assert(offsetof(CardRow, id_userinfokind) == 385);

// The tables, by the kinds callers name them with.
inline constexpr int kUserInfoTable = 8;
inline constexpr int kTempUserInfoTable = 9;

// One column of the card tables and its slot in the row.
struct CardColumn {
  enum Flag : unsigned {
    kInteger = 1,     // else text
    kFormalOnly = 2,  // in UserInfo, not in TempUserInfo
    kOptional = 4,    // a UserInfo without it still gives a row
    // Stored plain even where the field-encoding switch is set: the card
    // number, which lookups match in plain text.
    kPlain = 8,
  };
  const char* name;
  size_t offset;
  size_t size;
  unsigned flags;
  bool is(Flag flag) const { return (flags & flag) != 0; }
};

#define OSTREL_CARD_SLOT(field) #field, offsetof(CardRow, field), sizeof(CardRow::field)
// In the order they are read.
inline constexpr CardColumn kCardColumns[] = {
    {OSTREL_CARD_SLOT(id_num), CardColumn::kPlain},
    {OSTREL_CARD_SLOT(id_usernum), 0},
    {OSTREL_CARD_SLOT(id_name), 0},
    {OSTREL_CARD_SLOT(id_key), 0},
    {OSTREL_CARD_SLOT(id_sex), CardColumn::kInteger},
    {OSTREL_CARD_SLOT(id_cardkind), 0},
    {OSTREL_CARD_SLOT(id_idcard), 0},
    {OSTREL_CARD_SLOT(id_workcompany), 0},
    {OSTREL_CARD_SLOT(id_nationname), 0},
    {OSTREL_CARD_SLOT(id_born), 0},
    {OSTREL_CARD_SLOT(id_barname), 0},
    {OSTREL_CARD_SLOT(id_barid), 0},
    {OSTREL_CARD_SLOT(id_begintime), 0},
    {OSTREL_CARD_SLOT(id_validtime), CardColumn::kFormalOnly},
    {OSTREL_CARD_SLOT(id_police), CardColumn::kFormalOnly | CardColumn::kOptional},
    {OSTREL_CARD_SLOT(id_userinfokind), CardColumn::kInteger | CardColumn::kFormalOnly},
};
#undef OSTREL_CARD_SLOT

// Opened, used for a lookup or two and closed within one operation.
class CardDatabase : public LocalDatabase {
 public:
  CardDatabase();

  // Copies the first row of the table of `table_kind` that `filter` (e.g.
  // "where id_num ='0000000123'") selects into `row`, every text but the
  // card number decoded by the field codec, and cut to its slot. 1 when a row was copied; 0 when
  // none was found, the table kind is neither 8 nor 9, or the query or a column fails (the row is
  // then left as it was).
  int FindCardRow(const char* filter, int table_kind, CardRow* row);

  // The older build's read: only `id_name`, `id_idcard` and
  // `id_workcompany`, as stored (never decoded). Results as FindCardRow.
  int FindOlderCardRow(const char* filter, int table_kind, CardRow* row);

  // The number of rows of `table` that `filter` selects; -1 on failure.
  int CountRows(const char* table, const char* filter);
};

// Looks up a card number as the new-log pipeline does: host directory, else
// "DBPath"; UserInfo, else TempUserInfo; the number as given (not encoded).
// The table kind where the card was found; 0 when not found; -1 when the
// database could not be opened.
int LookUpCard(const char* card_number, CardRow* row);
// The same as the older build looks a card up: by user number or card
// number, three columns, undecoded.
int LookUpOlderCard(const char* card_number, CardRow* row);

}  // namespace ostrel

#endif  // OSTREL_LOCALDB_CARD_DATABASE_H_
