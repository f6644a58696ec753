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
  const char* name;
  size_t offset;
  size_t size;
  bool integer;     // else text
  bool temp_table;  // TempUserInfo has it too
  bool optional;    // a UserInfo without it still gives a row
};

// In the order they are read.
inline constexpr CardColumn kCardColumns[] = {
    {"id_num", offsetof(CardRow, id_num), sizeof CardRow::id_num, false, true, false},
    {"id_usernum", offsetof(CardRow, id_usernum), sizeof CardRow::id_usernum, false, true, false},
    {"id_name", offsetof(CardRow, id_name), sizeof CardRow::id_name, false, true, false},
    {"id_key", offsetof(CardRow, id_key), sizeof CardRow::id_key, false, true, false},
    {"id_sex", offsetof(CardRow, id_sex), 1, true, true, false},
    {"id_cardkind", offsetof(CardRow, id_cardkind), sizeof CardRow::id_cardkind, false, true,
     false},
    {"id_idcard", offsetof(CardRow, id_idcard), sizeof CardRow::id_idcard, false, true, false},
    {"id_workcompany", offsetof(CardRow, id_workcompany), sizeof CardRow::id_workcompany, false,
     true, false},
    {"id_nationname", offsetof(CardRow, id_nationname), sizeof CardRow::id_nationname, false, true,
     false},
    {"id_born", offsetof(CardRow, id_born), sizeof CardRow::id_born, false, true, false},
    {"id_barname", offsetof(CardRow, id_barname), sizeof CardRow::id_barname, false, true, false},
    {"id_barid", offsetof(CardRow, id_barid), sizeof CardRow::id_barid, false, true, false},
    {"id_begintime", offsetof(CardRow, id_begintime), sizeof CardRow::id_begintime, false, true,
     false},
    {"id_validtime", offsetof(CardRow, id_validtime), sizeof CardRow::id_validtime, false, false,
     false},
    {"id_police", offsetof(CardRow, id_police), sizeof CardRow::id_police, false, false, true},
    {"id_userinfokind", offsetof(CardRow, id_userinfokind), 1, true, false, false},
};

// Opened, used for a lookup or two and closed within one operation.
class CardDatabase : public LocalDatabase {
 public:
  CardDatabase();

  // Copies the first row of the table of `table_kind` that `filter` (e.g.
  // "where id_num ='0000000123'") selects into `row`, every text decoded by
  // the field codec and cut to its slot. 1 when a row was copied; 0 when none
  // was found, the table kind is neither 8 nor 9, or the query or a column
  // fails (the row is then left as it was).
  int FindCardRow(const char* filter, int table_kind, CardRow* row);

  // The number of rows of `table` that `filter` selects; -1 on failure.
  int CountRows(const char* table, const char* filter);
};

// Looks up a card number as the new-log pipeline does: host directory, else
// "DBPath"; UserInfo, else TempUserInfo; the number as given (not encoded).
// The table kind where the card was found; 0 when not found; -1 when the
// database could not be opened.
int LookUpCard(const char* card_number, CardRow* row);

}  // namespace ostrel

#endif  // OSTREL_LOCALDB_CARD_DATABASE_H_
