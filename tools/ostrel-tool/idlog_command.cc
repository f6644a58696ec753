// ostrel-tool idlog: looks into ID-log files, and appends events to them
// through the store as the host would.
//
//   idlog dump FILE...   for each file, the header, then one JSON object per
//                        frame: the decrypted record, or what is wrong with
//                        the frame
//   idlog write FILE|today [FIELD=VALUE ...]
//                        appends one record; fields as dump names them
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "command.h"
#include "crypto/hex.h"
#include "crypto/log_frame.h"
#include "field_text.h"
#include "idlog/log_file.h"
#include "idlog/log_names.h"
#include "idlog/log_writer.h"
#include "json_text.h"
#include "ostrel/id_log.h"
#include "platform/env.h"
#include "platform/local_time.h"
#include "platform/socket.h"

namespace ostrel::tool {
namespace {

// The type decides how Dump prints a field and how SetField parses its command-line value.
enum class Type { kIp, kText, kSigned, kUnsigned };

// This gives a field's name and its byte position and width inside ID_LOG_RECORD.
struct Field {
  const char* name;
  size_t offset;
  size_t size;
  Type type;
};

// The name is the member's own spelling, so dump keys and FIELD names in write are the struct's
// member names.
#define OSTREL_FIELD(member, type) \
  Field { #member, offsetof(ID_LOG_RECORD, member), sizeof(ID_LOG_RECORD::member), type }

// This order is the key order of each dumped record; Assign searches the same table by name.
const Field kFields[] = {
    OSTREL_FIELD(client_ip, Type::kIp),
    OSTREL_FIELD(machine_name, Type::kText),
    OSTREL_FIELD(user_name, Type::kText),
    OSTREL_FIELD(cert_number, Type::kText),
    OSTREL_FIELD(cert_type, Type::kSigned),
    OSTREL_FIELD(card_number, Type::kText),
    OSTREL_FIELD(card_kind, Type::kSigned),
    OSTREL_FIELD(reg_text1, Type::kText),
    OSTREL_FIELD(reg_text2, Type::kText),
    OSTREL_FIELD(reg_text3, Type::kText),
    OSTREL_FIELD(reg_text4, Type::kText),
    OSTREL_FIELD(reg_text5, Type::kText),
    OSTREL_FIELD(reg_text6, Type::kText),
    OSTREL_FIELD(upload_value, Type::kUnsigned),
    OSTREL_FIELD(unactivated_warning, Type::kUnsigned),
    OSTREL_FIELD(event_kind, Type::kUnsigned),
    OSTREL_FIELD(event_time, Type::kText),
    OSTREL_FIELD(check_time, Type::kSigned),
    OSTREL_FIELD(billing_code, Type::kUnsigned),
    OSTREL_FIELD(online_value, Type::kSigned),
};

#undef OSTREL_FIELD

// Little-endian integer of `size` bytes.
uint64_t LoadUnsigned(const uint8_t* bytes, size_t size) {
  uint64_t value = 0;
  // The last byte is shifted in first, so the bytes 34 12 with a size of 2 give 0x1234.
  for (size_t n = size; n > 0; --n) value = value << 8 | bytes[n - 1];
  return value;
}

int64_t LoadSigned(const uint8_t* bytes, size_t size) {
  const uint64_t value = LoadUnsigned(bytes, size);
  // This sign-extends from the field's top bit: with a size of 1, 0xFF gives (255^128)-128 = -1
  // and 0x7F gives 255-128 = 127.
  const uint64_t sign = uint64_t{1} << (8 * size - 1);
  return static_cast<int64_t>(value ^ sign) - static_cast<int64_t>(sign);
}

// An address as the record keeps it: its bytes in memory order.
uint32_t LoadNetworkAddress(const uint8_t* at) {
  uint32_t address;
  // memcpy keeps the bytes in their stored order, with no byte swap.
  std::memcpy(&address, at, sizeof address);
  return address;
}

std::string RecordJson(const ID_LOG_RECORD& record) {
  // Each field is read through its offset into the record's raw bytes. Every entry begins with a
  // comma, so Dump appends the result after its own keys.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  std::string json;
  for (const Field& f : kFields) {
    const uint8_t* at = bytes + f.offset;
    json += ",\"" + std::string(f.name) + "\":";
    switch (f.type) {
      case Type::kIp:  // network byte order: the first byte is the first number
        json += "\"" + platform::FormatIpv4(LoadNetworkAddress(at)) + "\"";
        break;
      case Type::kText:
        json += GbkJson(FixedText(reinterpret_cast<const char*>(at), f.size));
        break;
      case Type::kSigned:
        json += std::to_string(LoadSigned(at, f.size));
        break;
      case Type::kUnsigned:
        json += std::to_string(LoadUnsigned(at, f.size));
        break;
    }
  }
  return json;
}

std::string Hex(const uint8_t* bytes, size_t length) {
  // Each byte becomes two hex characters, so the string is sized at twice the length.
  std::string text(2 * length, '\0');
  HexEncodeUpper(bytes, length, text.data());
  return text;
}

int Dump(const std::string& path) {
  std::string contents;
  if (!platform::ReadFile(path, &contents)) {
    std::fprintf(stderr, "ostrel-tool idlog: cannot read %s\n", path.c_str());
    return 1;
  }
  const std::string file =
      "{\"file\":" + JsonString(path) + ",\"size\":" + std::to_string(contents.size());
  // This check comes before the memcpy of the header, so a short file is never read past its end.
  if (contents.size() < kIdLogHeaderSize) {
    std::printf("%s,\"error\":\"shorter than its header\"}\n", file.c_str());
    return 1;
  }
  ID_HEAD_LOG head;
  std::memcpy(&head, contents.data(), sizeof head);
  // The signature is printed at its full fixed width, including any zero bytes.
  const std::string header =
      file + ",\"signature\":" + JsonString(std::string(head.signature, sizeof head.signature)) +
      ",\"version\":" + std::to_string(head.version) +
      ",\"upload_pointer\":" + std::to_string(head.upload_pointer) +
      ",\"audit_pointer\":" + std::to_string(head.audit_pointer);
  // Without a known version the frames' size is unknown: reading them as
  // any would show garbage as records.
  if (!KnownVersion(head.version)) {
    std::printf("%s,\"error\":\"damaged header: unknown format version\"}\n", header.c_str());
    return 1;
  }
  const bool framed = head.version == kIdLogVersionFramed;
  // The frame size depends on the version. The division drops any partial frame at the end, which
  // is reported after the loop as a torn frame; with 128-byte frames and 300 bytes after the
  // header, for example, 2 records are counted and 44 bytes are torn.
  const size_t frame_size = FrameSize(head.version, kIdLogRecordSize);
  const size_t frames = (contents.size() - kIdLogHeaderSize) / frame_size;
  std::printf("%s,\"frame_size\":%zu,\"records\":%zu}\n", header.c_str(), frame_size, frames);

  const auto* bytes = reinterpret_cast<const uint8_t*>(contents.data());
  int damaged = 0;
  size_t at = kIdLogHeaderSize;
  // The loop stops at the first offset without a whole frame, so at points to the torn tail, if
  // there is one.
  for (; at + frame_size <= contents.size(); at += frame_size) {
    ID_LOG_RECORD record;
    const std::string offset = "{\"offset\":" + std::to_string(at);
    // A frame that fails to decode is counted and printed in hex, and the loop moves on to the
    // next frame.
    if (!DecodeFrame(head.version, bytes + at, sizeof record, &record)) {
      ++damaged;
      std::printf("%s,\"error\":\"%s\",\"frame\":\"%s\"}\n", offset.c_str(),
                  framed ? "checksum mismatch" : "prefix not zero",
                  Hex(bytes + at, frame_size).c_str());
      continue;
    }
    // A zero pointer reads as the first frame.
    const bool uploaded = at < std::max<uint32_t>(head.upload_pointer, kIdLogHeaderSize);
    const bool audited = at < std::max<uint32_t>(head.audit_pointer, kIdLogHeaderSize);
    std::printf("%s,\"uploaded\":%s,\"audited\":%s%s}\n", offset.c_str(),
                uploaded ? "true" : "false", audited ? "true" : "false",
                RecordJson(record).c_str());
  }
  if (at < contents.size()) {
    ++damaged;
    std::printf("{\"offset\":%zu,\"error\":\"torn frame\",\"bytes\":%zu}\n", at,
                contents.size() - at);
  }
  // Any damaged frame or torn tail gives status 1, even though every readable record was printed.
  return damaged == 0 ? 0 : 1;
}

// Sets one field from its command-line text; on failure, what is wrong.
std::optional<std::string> SetField(ID_LOG_RECORD* record, const Field& f,
                                    const std::string& value) {
  auto* at = reinterpret_cast<uint8_t*>(record) + f.offset;
  if (f.type == Type::kText) {
    std::string why;
    const std::optional<std::string> gbk = tools::FieldText(value, f.size - 1, &why);
    if (!gbk) return why;
    // The whole slot is zeroed before the copy, so nothing of the old value stays behind; text of
    // at most size-1 bytes always ends in a zero byte.
    std::memset(at, 0, f.size);
    std::memcpy(at, gbk->data(), gbk->size());
    return std::nullopt;
  }
  if (f.type == Type::kIp) {
    unsigned parts[4];
    char end;
    bool ok = value.size() <= 15 && std::sscanf(value.c_str(), "%u.%u.%u.%u%c", &parts[0],
                                                &parts[1], &parts[2], &parts[3], &end) == 4;
    for (int n = 0; ok && n < 4; ++n) ok = parts[n] <= 255;
    if (!ok) return std::string("a dotted IPv4 address");
    // The first number goes to the lowest byte, the same memory order LoadNetworkAddress reads
    // back.
    for (int n = 0; n < 4; ++n) at[n] = static_cast<uint8_t>(parts[n]);
    return std::nullopt;
  }
  // The range follows the field's width: 1 signed byte allows -128..127, and 2 unsigned bytes
  // allow 0..65535.
  const long long span = 1LL << (8 * f.size);
  const long long low = f.type == Type::kSigned ? -span / 2 : 0;
  const long long high = f.type == Type::kSigned ? span / 2 - 1 : span - 1;
  long long number = 0;
  const char* last = value.data() + value.size();
  // This parses decimal only, with no "+" or blanks, and the whole value must be consumed.
  const auto [stop, error] = std::from_chars(value.data(), last, number);
  if (value.empty() || error != std::errc() || stop != last || number < low || number > high) {
    return "a number from " + std::to_string(low) + " to " + std::to_string(high);
  }
  // The value is stored little-endian, one byte at a time; negative numbers come out in two's
  // complement, so -2 in 2 bytes is FE FF.
  for (size_t n = 0; n < f.size; ++n) at[n] = static_cast<uint8_t>(number >> (8 * n));
  return std::nullopt;
}

// Applies one FIELD=VALUE; on failure, a message that names the field.
std::optional<std::string> Assign(ID_LOG_RECORD* record, const std::string& assignment) {
  const size_t eq = assignment.find('=');
  // Without an '=', name is the whole argument; a known name then gets the FIELD=VALUE message and
  // an unknown one gets "no such field".
  const std::string name = assignment.substr(0, eq);
  for (const Field& f : kFields) {
    if (name != f.name) continue;
    if (eq == std::string::npos) return name + ": FIELD=VALUE expected";
    if (std::optional<std::string> why = SetField(record, f, assignment.substr(eq + 1))) {
      return name + ": " + *why;
    }
    return std::nullopt;
  }
  return name + ": no such field (see idlog dump)";
}

int Write(const std::vector<std::string>& args) {
  // args[0] is "write"; RunIdLog has already made sure args[1] exists.
  std::string path = args[1];
  if (path == "today") {
    char name[4096];
    if (idlog::DailyLogName(name, sizeof name, 0, kPlainDailyLog, nullptr, 0) != 1) {
      std::fprintf(stderr, "ostrel-tool idlog: no ID-log directory\n");
      return 1;
    }
    path = name;
  }
  // The record starts zeroed with an event kind of 1, a card kind of 1 and the current local time.
  // The assignments are applied in order, so they can override these, and a later assignment to
  // the same field wins.
  ID_LOG_RECORD record = {};
  record.event_kind = 1;
  record.card_kind = 1;
  const platform::LocalTime now = platform::ToLocalTime(platform::NowSeconds());
  // snprintf cuts the text to the slot and always terminates it.
  std::snprintf(record.event_time, sizeof record.event_time, "%04d-%02d-%02d %02d:%02d:%02d",
                now.year, now.month, now.day, now.hour, now.minute, now.second);
  for (size_t n = 2; n < args.size(); ++n) {
    // The first bad assignment exits with 2, and nothing is appended.
    if (const std::optional<std::string> why = Assign(&record, args[n])) {
      std::fprintf(stderr, "ostrel-tool idlog: %s\n", why->c_str());
      return 2;
    }
  }
  if (!idlog::Writer().Append(path.c_str(), &record, sizeof record)) {
    std::fprintf(stderr, "ostrel-tool idlog: cannot append to %s\n", path.c_str());
    return 1;
  }
  // The path written to is printed, which shows the resolved file when "today" was given.
  std::printf("%s\n", path.c_str());
  return 0;
}

int RunIdLog(const std::vector<std::string>& args) {
  if (args.size() >= 2 && args[0] == "dump") {
    int status = 0;
    // Every file is dumped even after a failure; the OR of the statuses is 1 if any file had a
    // problem.
    for (size_t n = 1; n < args.size(); ++n) status |= Dump(args[n]);
    return status;
  }
  if (args.size() >= 2 && args[0] == "write") return Write(args);
  std::fprintf(stderr,
               "usage: ostrel-tool idlog dump FILE...\n"
               "       ostrel-tool idlog write FILE|today [FIELD=VALUE ...]\n");
  return 2;
}

}  // namespace

OSTREL_TOOL_COMMAND(idlog, "idlog", "idlog dump FILE... | idlog write FILE|today [FIELD=VALUE ...]",
                    RunIdLog);

}  // namespace ostrel::tool
