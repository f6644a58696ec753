/*
 * Builds the slash-separated upload line of one ID-log record into a fixed buffer of
 * kUploadLineSize bytes. LineWriter appends each field and its slash, clipping at the buffer's end
 * so the line stays terminated. WriteFirstFields writes what both builds share; BuildUploadLine
 * adds six more fields, while BuildOlderUploadLine stops there. Numeric fields are copied out
 * bytewise through memcpy, so they are read without relying on their alignment in the record.
 */
#include "upload/upload_line.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace ostrel {
namespace {

// Appends fields to the fixed line buffer, never past its end.
class LineWriter {
 public:
  explicit LineWriter(char* out) : out_(out) { out_[0] = '\0'; }

  void Text(const char* field, size_t field_size) {
    Append(field, strnlen(field, field_size));
    Append("/", 1);
  }
  void Number(int64_t value) {
    char digits[24];
    // One byte is held back for the slash; the longest int64 text is 20 characters, so the 23 left
    // always hold it.
    char* end = std::to_chars(digits, digits + sizeof digits - 1, value).ptr;
    *end++ = '/';
    Append(digits, static_cast<size_t>(end - digits));
  }
  size_t length() const { return length_; }

 private:
  void Append(const char* text, size_t n) {
    // A field that does not fit is cut short and every later one is dropped. For example, with
    // length_ at 1020, a 10-byte text copies 3 bytes and the line stays 1023 long.
    n = std::min(n, kUploadLineSize - 1 - length_);
    std::memcpy(out_ + length_, text, n);
    length_ += n;
    out_[length_] = '\0';
  }

  char* out_;
  size_t length_ = 0;
};

template <typename T>
T Read(const void* field) {
  T value;
  std::memcpy(&value, field, sizeof value);
  return value;
}

// Fields 1 to 14 and the barcode fields, which both builds' lines begin with.
void WriteFirstFields(const ID_LOG_RECORD& r, const BarcodeRow* barcode, LineWriter* out) {
  LineWriter& line = *out;
  line.Number(Read<int32_t>(&r.client_ip));  // the stored bytes as a little-endian int
  line.Text(r.machine_name, sizeof r.machine_name);
  line.Text(r.user_name, sizeof r.user_name);
  line.Text(r.cert_number, sizeof r.cert_number);
  line.Number(Read<int32_t>(&r.cert_type));
  line.Text(r.card_number, sizeof r.card_number);
  line.Number(Read<int32_t>(&r.card_kind));
  line.Text(r.reg_text1, sizeof r.reg_text1);
  line.Text(r.reg_text2, sizeof r.reg_text2);
  line.Text(r.reg_text3, sizeof r.reg_text3);
  line.Text(r.reg_text5, sizeof r.reg_text5);
  line.Text(r.reg_text6, sizeof r.reg_text6);
  line.Number(r.event_kind);
  line.Text(r.event_time, sizeof r.event_time);
  if (barcode != nullptr) {
    line.Text(barcode->id_barcode, sizeof barcode->id_barcode);
    line.Text(barcode->id_name, sizeof barcode->id_name);
    line.Text(barcode->id_cardkind, sizeof barcode->id_cardkind);
    line.Text(barcode->id_idcard, sizeof barcode->id_idcard);
  }
}

}  // namespace

// For example, 1 becomes 2, 2 becomes 1, and 0 or 7 become 0.
int MapUploadKind(uint8_t upload_kind) { return upload_kind == 1 ? 2 : upload_kind == 2 ? 1 : 0; }

size_t BuildUploadLine(const ID_LOG_RECORD& r, const BarcodeRow* barcode, uint8_t upload_kind,
                       char* out) {
  LineWriter line(out);
  WriteFirstFields(r, barcode, &line);
  line.Number(Read<int32_t>(&r.check_time));
  line.Number(Read<uint16_t>(&r.billing_code));
  line.Number(Read<int32_t>(&r.online_value));
  line.Number(MapUploadKind(upload_kind));
  line.Number(Read<uint32_t>(&r.upload_value));
  line.Text(r.reg_text4, sizeof r.reg_text4);
  return line.length();
}

size_t BuildOlderUploadLine(const ID_LOG_RECORD& r, const BarcodeRow* barcode, uint8_t, char* out) {
  LineWriter line(out);
  WriteFirstFields(r, barcode, &line);
  return line.length();
}

}  // namespace ostrel
