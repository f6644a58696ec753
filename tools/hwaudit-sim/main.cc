// hwaudit-sim: a cafe's hardware-audit server on loopback for tests, the demo
// and operators. It logs every request it receives and answers as its script
// says.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/fixed_text.h"
#include "describe.h"
#include "hwaudit/audit_records.h"
#include "hwaudit/notice_file.h"
#include "platform/encoding.h"
#include "platform/socket.h"
#include "script.h"

namespace ostrel::hwaudit_sim {
namespace {

using platform::SocketHandle;

// Printed for --help, and after the error when an option has no value.
constexpr char kUsage[] =
    "usage: hwaudit-sim [--bind ADDR] [--port N] [--answer KIND=ANSWER[,ANSWER...]]...\n"
    "                   [--script FILE] [--bar-id TEXT] [--cafe-name TEXT]\n"
    "                   [--centre-ip IP] [--centre-port N] [--notice 'PUBLISHER|TITLE|TIME']...\n"
    "                   [--reply-delay MS]\n"
    "Listens on ADDR:N (127.0.0.1, any free port), prints the port, logs every\n"
    "request it receives decoded, and answers from the script. KIND is one of\n"
    "event, reg, identity, notices, other; each kind uses its answers in turn,\n"
    "repeating the last; rules for one kind add up. ANSWER is one of\n"
    "  ok            \"OK\"; the identity; every notice (the default)\n"
    "  act, off      \"ACT\", \"OFF\"\n"
    "  text:TEXT     TEXT (UTF-8, sent as GBK; the rest of the rule)\n"
    "  bytes:N       N bytes of 'x'\n"
    "  split:N       the positive answer in pieces of N bytes\n"
    "  short:N       the first N bytes of it; of notices, every one and N\n"
    "                bytes of one more\n"
    "  unterminated  the identity with every text slot filled to its end\n"
    "  none          no reply; the connection stays until the client closes\n"
    "  close         close without a reply\n"
    "  stall         read nothing more, answer nothing; hold the connection\n"
    "Every reply is followed by the server's close; --reply-delay makes each\n"
    "wait MS milliseconds first (a slow server). A script file holds one\n"
    "KIND=... rule a line (# comments).\n";

// What the identity reply carries; Run and the --bar-id, --cafe-name, --centre-ip and
// --centre-port options override these defaults.
struct Identity {
  std::string bar_id = "QEL4401060001";  // the bar ID is its last 10 characters
  std::string cafe_name;                 // GBK
  std::string centre_ip = "127.0.0.1";
  int32_t centre_port = 5000;
};

using Log = tools::LineLog;

// Shared by every connection thread through a pointer. Script and log lock themselves; identity,
// notices and the delay are only read once listening starts.
struct Server {
  Script script;
  Identity identity;
  std::vector<NOTICE_RECORD> notices;
  int reply_delay_ms = 0;
  Log log;
};

std::string Bytes(const void* data, size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

// Fills a slot to its last byte: the text, then '#'.
template <size_t N>
void Fill(char (&slot)[N], const std::string& text) {
  // The '#' fill means no terminator is left when the text is shorter, e.g. "ab" in a 4-byte slot
  // gives "ab##"; a longer text is cut to N bytes.
  std::memset(slot, '#', N);
  std::memcpy(slot, text.data(), std::min(text.size(), N));
}

// The unterminated form uses Fill, so a reader of these slots finds no terminating zero in any of
// them.
std::string IdentityReply(const Identity& id, bool unterminated) {
  BAR_INFO info{};
  if (unterminated) {
    Fill(info.bar_id, id.bar_id);
    Fill(info.cafe_name, id.cafe_name);
    Fill(info.centre_ip, id.centre_ip);
  } else {
    SetFixedText(info.bar_id, id.bar_id);
    SetFixedText(info.cafe_name, id.cafe_name);
    SetFixedText(info.centre_ip, id.centre_ip);
  }
  // Little-endian, as the server's own memory holds it.
  const uint32_t port = static_cast<uint32_t>(id.centre_port);
  // For example, port 5000 (0x1388) goes out as the bytes 88 13 00 00.
  const uint8_t bytes[4] = {static_cast<uint8_t>(port), static_cast<uint8_t>(port >> 8),
                            static_cast<uint8_t>(port >> 16), static_cast<uint8_t>(port >> 24)};
  std::memcpy(&info.centre_port, bytes, 4);
  return Bytes(&info, sizeof info);
}

// With no --notice given this is empty, so Serve sends nothing for an ok answer and only closes.
std::string AllNotices(const std::vector<NOTICE_RECORD>& notices) {
  std::string out;
  for (const NOTICE_RECORD& n : notices) out += Bytes(&n, sizeof n);
  return out;
}

// The kind's positive answer.
std::string Positive(Kind kind, const Server& server) {
  // Event, reg and other all answer "OK".
  switch (kind) {
    case Kind::kIdentity:
      return IdentityReply(server.identity, false);
    case Kind::kNotices:
      return AllNotices(server.notices);
    default:
      return "OK";
  }
}

// Identity is decoded only when the reply holds a whole BAR_INFO, so a short:N reply shows as
// quoted bytes. Notices count whole records only, so two notices plus 10 extra bytes show as "2
// notices". Any other reply is quoted, cut to 64 bytes with "..." after.
std::string Show(Kind kind, const std::string& reply) {
  if (kind == Kind::kIdentity && reply.size() >= sizeof(BAR_INFO)) {
    BAR_INFO info;
    std::memcpy(&info, reply.data(), sizeof info);
    return "identity bar-id=" + Quote(FixedText(info.bar_id)) +
           " cafe-name=" + Quote(FixedText(info.cafe_name)) +
           " centre=" + Quote(FixedText(info.centre_ip)) + ":" + std::to_string(info.centre_port);
  }
  if (kind == Kind::kNotices) {
    return std::to_string(reply.size() / sizeof(NOTICE_RECORD)) + " notices";
  }
  return reply.size() > 64 ? Quote(reply.substr(0, 64)) + "..." : Quote(reply);
}

// Holds the connection until the client closes it.
void HoldUntilClosed(SocketHandle s) {
  char buffer[512];
  // Discards whatever arrives until ReceiveSome reports close or error (zero or less).
  while (platform::ReceiveSome(s, buffer, sizeof buffer) > 0) {
  }
}

// Runs on its own detached thread for each connection. It reads one whole request, logs it, takes
// one answer from the script, waits out the delay, sends the reply and always closes.
void Serve(int id, SocketHandle s, Server* server) {
  const std::string tag = "[" + std::to_string(id) + "] ";
  Log& log = server->log;
  std::string request(kAuditRequestSize, '\0');
  size_t got = 0;
  // ReceiveSome may return fewer bytes than asked for, so the loop continues until the request is
  // full or the peer stops.
  while (got < request.size()) {
    const int64_t n = platform::ReceiveSome(s, request.data() + got, request.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  // A request cut short is logged and closed before Next is called, so it uses up none of the
  // script's answers.
  if (got < request.size()) {
    log.Line(tag + "request cut short after " + std::to_string(got) + " bytes");
    platform::CloseSocket(s);
    log.Line(tag + "closed");
    return;
  }
  const Kind kind = KindOf(static_cast<uint8_t>(request[0]));
  log.Line(tag + Describe(request));
  // Each whole request moves its kind one step along the script. Once the list is used up, the
  // last answer repeats.
  const Answer a = server->script.Next(kind);
  // The delay comes before every answer type, including close and none.
  if (server->reply_delay_ms > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(server->reply_delay_ms));
  }
  using Type = Answer::Type;
  std::string reply;
  // Zero means the reply goes out in one send.
  size_t piece = 0;
  switch (a.type) {
    case Type::kOk:
      reply = Positive(kind, *server);
      break;
    case Type::kAct:
      reply = "ACT";
      break;
    case Type::kOff:
      reply = "OFF";
      break;
    case Type::kText:
      reply = a.text;
      break;
    case Type::kBytes:
      reply.assign(a.value, 'x');
      break;
    case Type::kSplit:
      reply = Positive(kind, *server);
      piece = a.value;
      break;
    // For notices this appends up to `value` bytes of an extra record titled "cut"; a larger value
    // stops at one whole record. For other kinds it truncates: short:1 on "OK" gives "O", and
    // short:5 leaves "OK" whole.
    case Type::kShort:
      reply = Positive(kind, *server);
      if (kind == Kind::kNotices) {
        NOTICE_RECORD extra{};
        SetFixedText(extra.title, "cut");
        reply += Bytes(&extra, std::min<size_t>(a.value, sizeof extra));
      } else {
        reply.resize(std::min<size_t>(a.value, reply.size()));
      }
      break;
    // For any kind but identity this is the same as ok.
    case Type::kUnterminated:
      reply =
          kind == Kind::kIdentity ? IdentityReply(server->identity, true) : Positive(kind, *server);
      break;
    // Reply stays empty, so after the client closes the code falls straight through to the close
    // below.
    case Type::kNone:
      log.Line(tag + "-> no reply");
      HoldUntilClosed(s);
      break;
    // Handled here exactly like none: the request has already been read, and the connection is
    // held until the client closes.
    case Type::kStall:
      log.Line(tag + "-> stall");
      HoldUntilClosed(s);
      break;
    case Type::kClose:
      log.Line(tag + "-> close");
      break;
  }
  // An empty reply sends nothing and logs no "->" line. This covers text: with no text, bytes:0,
  // and ok for notices when there are none.
  if (!reply.empty()) {
    log.Line(tag + "-> " + Show(kind, reply) + " (" + std::to_string(reply.size()) + " bytes" +
             (piece > 0 ? " in pieces of " + std::to_string(piece) : "") + "), then close");
    bool sent = true;
    // Stops at the first failed send. In pieces it waits 20 ms after each one, the last included;
    // split:50 on "OK" sends both bytes at once and then waits.
    for (size_t at = 0; sent && at < reply.size();) {
      const size_t n = piece > 0 ? std::min(piece, reply.size() - at) : reply.size() - at;
      sent = platform::SendAll(s, reply.data() + at, n);
      at += n;
      if (piece > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Reached on every path after the request has been read, so each connection ends with the
  // server's close.
  platform::CloseSocket(s);
  log.Line(tag + "closed");
}

// Copies a text into a slot, filling it to its end when it is that long.
template <size_t N>
void Put(char (&slot)[N], const std::string& text) {
  // Zero-fills first; a longer text is cut to N bytes, and a text of exactly N bytes has no
  // terminator.
  std::memset(slot, 0, N);
  std::memcpy(slot, text.data(), std::min(text.size(), N));
}

std::optional<std::string> Gbk(const char* utf8) { return platform::Utf8ToGbk(utf8); }

// Splits at the first two bars, so the time is the rest and may hold more bars: "a|b|c|d" gives
// publisher a, title b, time "c|d". Fewer than two bars, or a part that does not convert, fails.
bool ParseNotice(const char* value, NOTICE_RECORD* notice) {
  const std::string_view text = value;
  const size_t a = text.find('|');
  const size_t b = a == std::string_view::npos ? a : text.find('|', a + 1);
  if (b == std::string_view::npos) return false;
  auto publisher = platform::Utf8ToGbk(text.substr(0, a));
  auto title = platform::Utf8ToGbk(text.substr(a + 1, b - a - 1));
  auto time = platform::Utf8ToGbk(text.substr(b + 1));
  if (!publisher || !title || !time) return false;
  *notice = {};
  Put(notice->publisher, *publisher);
  Put(notice->title, *title);
  Put(notice->time, *time);
  return true;
}

// Parses options, listens, then accepts forever, starting one detached thread per connection. It
// returns only on a bad option, --help, or a listen or accept failure.
int Run(int argc, char** argv) {
  uint32_t address = platform::kLoopbackAddress;
  int port = 0;
  // Static, so the detached threads' pointer stays valid after Run's frame.
  static Server server;
  // 示例网吧
  server.identity.cafe_name = Gbk("\xe7\xa4\xba\xe4\xbe\x8b\xe7\xbd\x91\xe5\x90\xa7").value_or("");
  std::string error;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Every option other than --help takes the next argument as its value.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (value == nullptr) {
      std::fprintf(stderr, "hwaudit-sim: %s needs a value\n%s", argv[i], kUsage);
      return 2;
    }
    // Skips past the value; argv[i - 1] is the option name again in the error message below.
    ++i;
    bool ok = true;
    if (arg == "--bind") {
      ok = platform::ParseIpv4(value, &address);
    } else if (arg == "--port") {
      port = std::atoi(value);
      ok = port >= 0 && port <= 0xFFFF;
    } else if (arg == "--answer") {
      // On failure Add leaves its reason in `error`, and the message below prints it after the
      // option.
      ok = server.script.Add(value, &error);
    } else if (arg == "--script") {
      ok = server.script.AddFile(value, &error);
    } else if (arg == "--bar-id" || arg == "--cafe-name" || arg == "--centre-ip") {
      // All three are stored as GBK. A value that does not convert is refused.
      std::optional<std::string> gbk = Gbk(value);
      ok = gbk.has_value();
      if (ok) {
        (arg == "--bar-id"      ? server.identity.bar_id
         : arg == "--cafe-name" ? server.identity.cafe_name
                                : server.identity.centre_ip) = *gbk;
      }
    } else if (arg == "--reply-delay") {
      server.reply_delay_ms = std::atoi(value);
      ok = server.reply_delay_ms >= 0;
    } else if (arg == "--centre-port") {
      // Any 32-bit value, negative and huge ones too: the reply carries it.
      server.identity.centre_port = static_cast<int32_t>(std::strtoll(value, nullptr, 10));
    } else if (arg == "--notice") {
      NOTICE_RECORD notice;
      ok = ParseNotice(value, &notice);
      if (ok) server.notices.push_back(notice);
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "hwaudit-sim: bad option %s %s%s%s\n", argv[i - 1], value,
                   error.empty() ? "" : ": ", error.c_str());
      return 2;
    }
  }

  // Port 0 lets the system choose. LocalPort then reports the real port on the first line, so
  // callers can read it.
  SocketHandle listener = platform::ListenTcp(address, static_cast<uint16_t>(port), 16);
  if (listener == platform::kInvalidSocket) {
    std::fprintf(stderr, "hwaudit-sim: cannot listen on %s:%d: %s\n",
                 platform::FormatIpv4(address).c_str(), port,
                 std::strerror(platform::LastSocketError()));
    return 1;
  }
  server.log.Line("hwaudit-sim listening on " + platform::FormatIpv4(address) + ":" +
                  std::to_string(platform::LocalPort(listener)));
  // Connection numbers start at 1 and tag every log line of that connection.
  for (int id = 1;; ++id) {
    std::string peer;
    SocketHandle s = platform::AcceptConnection(listener, &peer);
    if (s == platform::kInvalidSocket) {
      std::fprintf(stderr, "hwaudit-sim: accept failed: %s\n",
                   std::strerror(platform::LastSocketError()));
      return 1;
    }
    server.log.Line("[" + std::to_string(id) + "] connection from " + peer);
    std::thread(Serve, id, s, &server).detach();
  }
}

}  // namespace
}  // namespace ostrel::hwaudit_sim

int main(int argc, char** argv) { return ostrel::hwaudit_sim::Run(argc, argv); }
