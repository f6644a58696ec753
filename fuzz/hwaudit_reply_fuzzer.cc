// Replies of the hardware-audit server: any bytes sent by a real loopback
// server, after it read the request, to the client's record send, identity
// query or notice query.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "fuzz_site.h"
#include "hwaudit/audit_client.h"
#include "hwaudit/audit_records.h"
#include "hwaudit/notice_file.h"
#include "platform/socket.h"

namespace {

using ostrel::platform::SocketHandle;

SocketHandle listener = ostrel::platform::kInvalidSocket;

// Reads the request, sends the reply whole, closes.
void Serve(const uint8_t* data, size_t size) {
  SocketHandle s = ostrel::platform::AcceptConnection(listener);
  if (s == ostrel::platform::kInvalidSocket) std::abort();
  char request[ostrel::kAuditRequestSize];
  if (ostrel::platform::ReceiveAll(s, request, sizeof request)) {
    ostrel::platform::SendAll(s, data, size);
  }
  ostrel::platform::CloseSocket(s);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ostrel::fuzz::EnsureSite();
  listener = ostrel::platform::ListenTcp(ostrel::platform::kLoopbackAddress, 0, 4);
  if (listener == ostrel::platform::kInvalidSocket) std::abort();
  ostrel::SetAuditTarget("127.0.0.1", ostrel::platform::LocalPort(listener), 1);
  return 0;
}

// Byte 0: which exchange (a record, the identity, the notices); the rest is
// what the server answers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string notices = ostrel::CNoticeFile::DefaultPath();
  ostrel::fuzz::ClearFiles(notices);
  std::thread server(Serve, data + 1, size - 1);
  ostrel::CHwAuditClient client(2000);
  switch (data[0] % 3) {
    case 0: {
      char message[ostrel::kAuditMessageSize + 1];
      message[ostrel::kAuditMessageSize] = 'Z';
      const uint8_t record[ostrel::kAuditRequestSize] = {36};
      const int result = client.SendRecord(record, sizeof record, message);
      if (message[ostrel::kAuditMessageSize] != 'Z' || result < 0 || result > 4) std::abort();
      break;
    }
    case 1:
      client.QueryIdentity();
      break;
    case 2: {
      // Every whole record the server sent, and nothing more.
      const int count = client.QueryNotices();
      if (count != static_cast<int>((size - 1) / sizeof(ostrel::NOTICE_RECORD))) std::abort();
      break;
    }
  }
  client.Close();
  server.join();
  return 0;
}
