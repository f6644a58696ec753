// centre-sim: a city centre on loopback for tests, the demo and operators.
// It logs every packet it receives and answers as its script says.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "centre/packet.h"
#include "describe.h"
#include "platform/socket.h"
#include "script.h"
#include "text/centre_texts.h"

namespace ostrel::centre_sim {
namespace {

using platform::SocketHandle;

// A body announced above 1 MiB is refused before any memory is set aside for it, and the
// connection is closed.
constexpr uint32_t kMaxBodyAccepted = 1 << 20;

constexpr char kUsage[] =
    "usage: centre-sim [--bind ADDR] [--port N] [--accept-delay MS]\n"
    "                  [--answer KIND=ANSWER[,ANSWER...]]... [--script FILE]\n"
    "Listens on ADDR:N (127.0.0.1, any free port), prints the port, logs every\n"
    "packet it receives and answers from the script. KIND is one of handshake,\n"
    "handshake-close, check, uplog, upend, machine, other; each kind uses its\n"
    "answers in turn, repeating the last; rules for one kind add up. ANSWER is\n"
    "one of\n"
    "  ok               the positive answer (the default)\n"
    "  error            the negative answer\n"
    "  text:TEXT        a reply with TEXT (UTF-8, sent as GBK; the rest of the rule)\n"
    "  empty            a head with length 0\n"
    "  command:N        a head with length 0 and command byte N\n"
    "  oversize[:N]     a reply of N body bytes beginning \"OK\" (6000; at most 16 MiB)\n"
    "  partial:N:M      a head announcing N bytes, M of them (at most 16 MiB), then close\n"
    "  none             no reply\n"
    "  stall            no reply to this or any later packet of the connection\n"
    "  close            close the connection\n"
    "--accept-delay lets each connection wait MS milliseconds before the\n"
    "connect completes. A script file holds one KIND=... rule a line.\n";

using Log = tools::LineLog;

// A head announcing `announced` bytes, then `body` (which may be shorter).
std::string Packet(uint8_t command, uint32_t announced, std::string_view body) {
  // The announced length and the body are independent here, which lets a partial reply announce
  // more than it sends.
  PACKET_HEAD head = MakePacketHead(command, announced);
  return std::string(reinterpret_cast<const char*>(&head), sizeof head) + std::string(body);
}

std::string Reply(uint8_t command, std::string_view body) {
  return Packet(command, static_cast<uint32_t>(body.size()), body);
}

// An upload-end marker is answered with kCmdUpFinish, and every other kind echoes the request's
// command byte.
uint8_t ReplyCommand(Kind kind, uint8_t request_command) {
  return kind == Kind::kUpEnd ? kCmdUpFinish : request_command;
}

// The bytes of the positive or negative answer to a kind of packet.
std::string StandardReply(Kind kind, uint8_t command, bool ok) {
  // Kinds not listed here, handshake-end and other, give an empty string, which Serve treats as no
  // reply. A refused check answers "Error", and a refused upload log answers with the failure
  // text.
  switch (kind) {
    case Kind::kCheck:
      return Reply(command, ok ? "OK" : "Error");
    case Kind::kUpLog:
      return Reply(command, ok ? text::kUpSuccessful : text::kUpFailed);
    case Kind::kUpEnd:
      // A refused end of upload: the command byte of the marker instead.
      return Reply(ok ? kCmdUpFinish : kUpEndMarker[2], "");
    case Kind::kHandShake:
    case Kind::kMachine:
      return Reply(command, ok ? "" : "Error");
    default:
      return "";
  }
}

// Expects a whole head at the front, which every reply built by Packet has. A body over 64 bytes
// is shown cut to 64 and followed by "...".
std::string ShowReply(std::string_view bytes) {
  PACKET_HEAD head;
  std::memcpy(&head, bytes.data(), sizeof head);
  std::string_view body = bytes.substr(sizeof head);
  std::string text = "-> reply command=" + std::to_string(head.command) +
                     " length=" + std::to_string(PacketBodyLength(head));
  if (!body.empty()) {
    text +=
        body.size() > 64 ? " body=" + Quote(body.substr(0, 64)) + "..." : " body=" + Quote(body);
  }
  return text;
}

// Reads a head and refuses over-long bodies, then reads the body, logs it and takes the next
// answer for its kind from the shared script. The loop ends on a failed read or send, a refused
// length, or an answer that closes. Afterwards the socket is closed and the closing is logged.
void Serve(int id, SocketHandle s, Script* script, Log* log) {
  const std::string tag = "[" + std::to_string(id) + "] ";
  bool stalled = false;
  for (;;) {
    PACKET_HEAD head;
    if (!platform::ReceiveAll(s, &head, sizeof head)) break;
    uint32_t length = PacketBodyLength(head);
    if (length > kMaxBodyAccepted) {
      log->Line(tag + "refusing a body of " + std::to_string(length) + " bytes");
      break;
    }
    // This buffer is allocated only after the length check, so it is at most 1 MiB.
    std::string body(length, '\0');
    if (!platform::ReceiveAll(s, body.data(), length)) {
      log->Line(tag + "body cut short");
      break;
    }
    Kind kind = Classify(head);
    log->Line(tag + Describe(head, body));
    // A stalled connection keeps reading and logging packets, but it no longer takes answers from
    // the script or replies.
    if (stalled) continue;
    Answer a = script->Next(kind);
    uint8_t command = ReplyCommand(kind, head.command);
    std::string reply;
    bool close_after = false;
    switch (a.type) {
      case Answer::Type::kOk:
      case Answer::Type::kError:
        reply = StandardReply(kind, command, a.type == Answer::Type::kOk);
        break;
      case Answer::Type::kText:
        reply = Reply(command, a.text);
        break;
      case Answer::Type::kEmpty:
        reply = Reply(command, "");
        break;
      case Answer::Type::kCommand:
        reply = Reply(static_cast<uint8_t>(a.value), "");
        break;
      case Answer::Type::kOversize:
      case Answer::Type::kPartial: {
        // oversize sends its whole length, while partial sends `sent` of the announced `value`.
        // The body is made of 'x' bytes whose first two become "OK". So partial:100:10 announces
        // 100 and sends "OKxxxxxxxx", and a body of one byte is just "O".
        uint32_t sent = a.type == Answer::Type::kOversize ? a.value : a.sent;
        std::string body(sent, 'x');
        body.replace(0, std::min<size_t>(2, sent), "OK", std::min<size_t>(2, sent));
        reply = Packet(command, a.value, body);
        close_after = a.type == Answer::Type::kPartial;
        break;
      }
      case Answer::Type::kNone:
        break;
      case Answer::Type::kStall:
        log->Line(tag + "-> stall");
        stalled = true;
        // continue skips both the reply and the close check, which leaves the connection open.
        continue;
      case Answer::Type::kClose:
        close_after = true;
        break;
    }
    // A reply is empty for none, for close, or for a standard answer to a kind that has none; in
    // these cases nothing is sent.
    if (reply.empty()) {
      log->Line(tag + (close_after ? "-> close" : "-> no reply"));
    } else {
      log->Line(tag + ShowReply(reply) + (close_after ? ", then close" : ""));
      if (!platform::SendAll(s, reply.data(), reply.size())) break;
    }
    if (close_after) break;
  }
  platform::CloseSocket(s);
  log->Line(tag + "closed");
}

// Holds the single place of a listening socket's queue (backlog 0) with a
// connection of our own, so that a client's connect only completes once the
// place is freed.
SocketHandle FillQueue(uint32_t address, uint16_t port) {
  // The wildcard address cannot be connected to, so the filler connects to loopback instead. On a
  // failed connect the invalid handle is returned, and Run tries again before the next accept.
  SocketHandle filler = platform::OpenTcpSocket();
  if (address == platform::kAnyAddress) address = platform::kLoopbackAddress;
  if (filler != platform::kInvalidSocket && !platform::ConnectSocket(filler, address, port, 5000)) {
    platform::CloseSocket(filler);
    filler = platform::kInvalidSocket;
  }
  return filler;
}

// Each option takes the following argument as its value. --help prints the usage and exits with 0
// if it comes before any bad option. A bad option exits with 2, and a failure to listen or accept
// exits with 1.
int Run(int argc, char** argv) {
  uint32_t address = platform::kLoopbackAddress;
  int port = 0;
  int accept_delay_ms = 0;
  Script script;
  std::string error;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (value == nullptr) {
      std::fprintf(stderr, "centre-sim: %s needs a value\n%s", argv[i], kUsage);
      return 2;
    }
    ++i;
    bool ok = true;
    if (arg == "--bind") {
      ok = platform::ParseIpv4(value, &address);
    } else if (arg == "--port") {
      // atoi gives 0 for a non-number, which passes the range check and means any free port.
      port = std::atoi(value);
      ok = port >= 0 && port <= 0xFFFF;
    } else if (arg == "--accept-delay") {
      accept_delay_ms = std::atoi(value);
      ok = accept_delay_ms >= 0;
    } else if (arg == "--answer") {
      ok = script.Add(value, &error);
    } else if (arg == "--script") {
      ok = script.AddFile(value, &error);
    } else {
      ok = false;
    }
    if (!ok) {
      // i has already been advanced to the value, so argv[i - 1] is the option's own name.
      std::fprintf(stderr, "centre-sim: bad option %s %s%s%s\n", argv[i - 1], value,
                   error.empty() ? "" : ": ", error.c_str());
      return 2;
    }
  }

  // The backlog is 0 only when accepts are delayed, so that the filler can occupy the queue's
  // place; otherwise it is 16.
  SocketHandle listener =
      platform::ListenTcp(address, static_cast<uint16_t>(port), accept_delay_ms > 0 ? 0 : 16);
  if (listener == platform::kInvalidSocket) {
    std::fprintf(stderr, "centre-sim: cannot listen on %s:%d: %s\n",
                 platform::FormatIpv4(address).c_str(), port,
                 std::strerror(platform::LastSocketError()));
    return 1;
  }
  // This is the port actually bound, which differs from --port when that is 0. It is both the port
  // logged and the port the filler connects to.
  uint16_t bound = platform::LocalPort(listener);
  // The queue is full before anyone learns the port.
  SocketHandle filler = accept_delay_ms > 0 ? FillQueue(address, bound) : platform::kInvalidSocket;
  Log log;
  log.Line("centre-sim listening on " + platform::FormatIpv4(address) + ":" +
           std::to_string(bound));

  // Ids start at 1 and count client connections; the filler is excluded.
  for (int id = 1;; ++id) {
    std::string peer;
    SocketHandle s;
    if (accept_delay_ms > 0) {
      // A filler used up on an earlier turn, or one that failed to connect, is replaced before the
      // wait.
      if (filler == platform::kInvalidSocket) filler = FillQueue(address, bound);
      std::this_thread::sleep_for(std::chrono::milliseconds(accept_delay_ms));
      s = platform::AcceptConnection(listener, &peer);
      // The accepted connection may be the filler itself, recognised by the peer's port matching
      // the filler's local port. In that case both ends are closed to free the queue place, and
      // the waiting client is accepted instead.
      if (s != platform::kInvalidSocket && filler != platform::kInvalidSocket &&
          peer.ends_with(":" + std::to_string(platform::LocalPort(filler)))) {
        platform::CloseSocket(s);
        platform::CloseSocket(filler);
        filler = platform::kInvalidSocket;
        s = platform::AcceptConnection(listener, &peer);
      }
    } else {
      s = platform::AcceptConnection(listener, &peer);
    }
    if (s == platform::kInvalidSocket) {
      std::fprintf(stderr, "centre-sim: accept failed: %s\n",
                   std::strerror(platform::LastSocketError()));
      return 1;
    }
    log.Line("[" + std::to_string(id) + "] connection from " + peer);
    // Each connection is served on a detached thread, and all of these threads share the one
    // script and log.
    std::thread(Serve, id, s, &script, &log).detach();
  }
}

}  // namespace
}  // namespace ostrel::centre_sim

int main(int argc, char** argv) { return ostrel::centre_sim::Run(argc, argv); }
