// What the card and the barcode database wrappers share: where the file is
// looked for, opening it, and the formatted queries.
#ifndef OSTREL_LOCALDB_LOCAL_DATABASE_H_
#define OSTREL_LOCALDB_LOCAL_DATABASE_H_

#include <cstddef>
#include <optional>
#include <string>

#include "crypto/field_codec.h"
#include "localdb/lookup_index.h"
#include "localdb/mdb_connection.h"

namespace ostrel {

class LocalDatabase {
 public:
  LocalDatabase(const LocalDatabase&) = delete;
  LocalDatabase& operator=(const LocalDatabase&) = delete;

  // Opens the file in the host directory. 1 when open, 0 on failure.
  int OpenDefault();
  // Opens the file in the directory named by "DBPath" of the product key
  // (the system root when the value cannot be read). 1 or 0.
  int OpenFromRegistry();
  // 1 (closing cannot fail here).
  int Close();
  bool is_open() const { return open_; }

 protected:
  // `connection_format` is a connection string with "%s" for the directory.
  explicit LocalDatabase(const char* connection_format) : connection_format_(connection_format) {}
  ~LocalDatabase() = default;

  // Runs `query_format` with its "%s" (one or two) filled in; false when the
  // query fails or finds no row.
  bool FindFirst(const char* query_format, const char* arg1, const char* arg2, MdbRecordset* rows);
  // Runs a query on the open database; false when it fails or the database
  // is closed.
  bool Execute(const std::string& command_text, MdbRecordset* rows);

 private:
  int OpenIn(const std::string& directory);

  const char* connection_format_;
  // Lookups go through the process's index; no handle is held between them,
  // so each sees the file as it is then.
  std::optional<DatabaseSource> source_;
  bool open_ = false;
};

// The version configuration's field-encoding switch: the product then keeps
// database texts hex-encoded (see FieldCodec). Read afresh at each call.
bool FieldEncodingOn();

// The field codec for one lookup, made only while the switch is on: with it
// off every text is used as it is stored.
class FieldTexts {
 public:
  FieldTexts() {
    if (FieldEncodingOn()) codec_.emplace(true);
  }
  const char* Encode(const char* text) { return codec_ ? codec_->Encode(text) : text; }
  const char* Decode(const char* text) { return codec_ ? codec_->Decode(text) : text; }

 private:
  std::optional<FieldCodec> codec_;
};

// printf into a string; a null argument stands for an empty text.
std::string FormatText(const char* format, const char* arg1, const char* arg2 = "");

// Copies `text` into a slot of `size` bytes: at most size - 1 bytes, never
// half a GBK character, then a terminator. Bytes after it stay as they were.
void CopyToSlot(const char* text, char* slot, size_t size);

}  // namespace ostrel

#endif  // OSTREL_LOCALDB_LOCAL_DATABASE_H_
