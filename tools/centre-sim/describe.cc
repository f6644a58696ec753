/*
 * Turns each packet centre-sim receives into one log line. Classify picks a kind by comparing the
 * whole head with the two end markers first and only then switching on the command byte. Describe
 * puts the head's first four bytes in hex and the announced body length before a view of the body
 * chosen by that kind. Upload lines are split on '/' and named by how many fields they have,
 * machine reports are decoded at fixed offsets according to their size, and other bodies fall back
 * to hex. Every text goes through Quote, which converts GBK to UTF-8 and escapes control bytes so
 * each packet stays on one line.
 */
#include "describe.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "platform/encoding.h"
#include "platform/socket.h"

namespace ostrel::centre_sim {

namespace {

// The fields of a record line; the four barcode fields only in lines of 24.
constexpr const char* kLineFields[] = {
    "ip",         "machine", "user",     "cert",        "cert-type", "card",  "card-kind",
    "reg1",       "reg2",    "reg3",     "reg5",        "reg6",      "event", "time",
    "check-time", "billing", "value369", "upload-kind", "value337",  "reg4"};
// These four names are inserted after the fourteenth name, but only for lines of 18 or 24 fields.
constexpr const char* kBarcodeFields[] = {"barcode", "barcode-name", "barcode-kind", "barcode-id"};
// Fourteen serves twice: it is the field count of an older line and the place where the barcode
// names go in.
constexpr size_t kFieldsBeforeBarcode = 14;

// Gives two lowercase hex digits per byte, with the separator only between bytes: "\x01\xff"
// becomes "01 ff", and an empty input becomes "".
std::string Hex(std::string_view bytes, std::string_view separator = " ") {
  std::string out;
  char b[3];
  for (unsigned char c : bytes) {
    if (!out.empty()) out += separator;
    std::snprintf(b, sizeof b, "%02x", c);
    out += b;
  }
  return out;
}

// Each field must end with '/', so "1/2/" gives 2 fields and nothing left over. Text after the
// last '/', or a count other than 14, 18, 20 or 24, shows only the count and the quoted whole
// line.
std::string DescribeLine(std::string_view line) {
  const std::string_view whole = line;
  std::vector<std::string_view> fields;
  for (size_t slash; (slash = line.find('/')) != std::string_view::npos;) {
    fields.push_back(line.substr(0, slash));
    line.remove_prefix(slash + 1);
  }
  std::string out = " fields=" + std::to_string(fields.size());
  // The older build's lines end after the first 14 fields (18 with the
  // barcode fields).
  const bool older = fields.size() == 14 || fields.size() == 18;
  if (!line.empty() || (fields.size() != 20 && fields.size() != 24 && !older)) {
    return out + " line=" + Quote(whole);
  }
  // After the insertion the names match the fields one to one: 14 gives 14, 18 gives 14+4, 20
  // gives 20 and 24 gives 20+4. This keeps names[i] in range.
  std::vector<const char*> names(kLineFields, kLineFields + (older ? 14 : 20));
  if (fields.size() == 24 || fields.size() == 18) {
    names.insert(names.begin() + kFieldsBeforeBarcode, std::begin(kBarcodeFields),
                 std::end(kBarcodeFields));
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    out += std::string(" ") + names[i] + "=" + Quote(fields[i]);
    if (i == 0) {
      // The client's address: its 4 stored bytes read as a little-endian int.
      const uint32_t v =
          static_cast<uint32_t>(std::strtol(std::string(fields[0]).c_str(), nullptr, 10));
      // A first field that is not a number converts to 0 and is shown as 0.0.0.0.
      out += " ip-dotted=" + platform::FormatIpv4(v);
    }
  }
  return out;
}

// The caller must leave four bytes at the offset. The size checks in DescribeMachineReport ensure
// this, since its last read starts at 72 of 76.
int32_t Int32At(std::string_view body, size_t offset) {
  return static_cast<int32_t>(LoadLittleEndian32(body.data() + offset));
}

// Reads a fixed-width, NUL-padded text and cuts it at the first NUL. A field with no NUL is shown
// at its full width.
std::string TextAt(std::string_view body, size_t offset, size_t size) {
  std::string_view field = body.substr(offset, size);
  return Quote(field.substr(0, field.find('\0')));
}

// The older build's report: a billing-server text and a real-name version
// where the product code and build stand, and no report value.
std::string DescribeOlderMachineReport(std::string_view body) {
  return " bar-id=" + TextAt(body, 0, 11) + " machines=" + std::to_string(Int32At(body, 11)) +
         " online-clients=" + std::to_string(Int32At(body, 15)) +
         " online-machines=" + std::to_string(Int32At(body, 19)) +
         " billing-server=" + TextAt(body, 23, 31) +
         " real-name-version=" + std::to_string(Int32At(body, 54)) +
         " card-interface=" + std::to_string(Int32At(body, 58)) +
         " pellion=" + std::to_string(Int32At(body, 62)) + " bytes=" + Hex(body, "");
}

// A 72-byte body is read as the older layout, a 76-byte body as the current one, and any other
// size only as spaced hex. Both layouts end with the whole body in hex without separators, so
// bytes that are not decoded can still be seen.
std::string DescribeMachineReport(std::string_view body) {
  if (body.size() == 72) return DescribeOlderMachineReport(body);
  if (body.size() != 76) return " body=" + Hex(body);
  return " bar-id=" + TextAt(body, 0, 11) + " machines=" + std::to_string(Int32At(body, 11)) +
         " online-clients=" + std::to_string(Int32At(body, 15)) +
         " online-machines=" + std::to_string(Int32At(body, 19)) +
         " product=" + TextAt(body, 23, 31) + " build=" + std::to_string(Int32At(body, 54)) +
         " card-interface=" + std::to_string(Int32At(body, 58)) +
         " pellion=" + std::to_string(Int32At(body, 62)) +
         " value66=" + std::to_string(Int32At(body, 66)) +
         " norvex=" + std::to_string(static_cast<unsigned char>(body[70])) +
         " gathered=" + std::to_string(static_cast<unsigned char>(body[71])) +
         " report-value=" + std::to_string(Int32At(body, 72)) + " bytes=" + Hex(body, "");
}

}  // namespace

Kind Classify(const PACKET_HEAD& head) {
  if (std::memcmp(&head, kUpEndMarker, sizeof head) == 0) return Kind::kUpEnd;
  if (std::memcmp(&head, kHandShakeEndMarker, sizeof head) == 0) return Kind::kHandShakeEnd;
  switch (head.command) {
    case kCmdCheckVer:
      return Kind::kCheck;
    case kCmdHandShake:
      return Kind::kHandShake;
    case kCmdUpLog:
      return Kind::kUpLog;
    case kCmdMachineInfo:
      return Kind::kMachine;
    default:
      return Kind::kOther;
  }
}

// Kinds that have no view of their own (other, upend, handshake-end) add the body in hex only when
// it is not empty.
std::string Describe(const PACKET_HEAD& head, std::string_view body) {
  Kind kind = Classify(head);
  std::string out = std::string(KindName(kind)) +
                    " head=" + Hex(std::string_view(reinterpret_cast<const char*>(&head), 4)) +
                    " length=" + std::to_string(PacketBodyLength(head));
  switch (kind) {
    case Kind::kHandShake:
      return out + " bar-id=" + Quote(body);
    case Kind::kCheck:
      return out + " text=" + Quote(body);
    case Kind::kUpLog:
      return out + DescribeLine(body);
    case Kind::kMachine:
      return out + DescribeMachineReport(body);
    default:
      return body.empty() ? out : out + " body=" + Hex(body);
  }
}

// Bytes from 0x80 up pass unchanged, so the converted UTF-8 survives. A tab becomes \x09, and a
// quote becomes \" .
std::string Quote(std::string_view gbk) {
  // Without a converter the bytes are shown as they came.
  std::string utf8 = platform::GbkToUtf8(gbk).value_or(std::string(gbk));
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      out += b;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace ostrel::centre_sim
