// The log servers that get a copy of every event, from "sncfg.ini" in the
// product directory. The library only reads that file.
#ifndef OSTREL_IDLOG_LOG_SERVER_LIST_H_
#define OSTREL_IDLOG_LOG_SERVER_LIST_H_

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

struct LOGSERVER_ENTRY {
  char ip[16];  // dotted IPv4 text, at most 15 characters
  uint16_t port;
};

class CLogServerList {
 public:
  // More sections than this are not read: a garbage count must not keep a
  // writer reading the file for minutes.
  static constexpr int kMaxServers = 256;

  CLogServerList();

  // Reads the file afresh; sections without an IP are skipped. Returns the
  // number of servers kept.
  int Load();

  // 1 with the server's IP text (buffer cleared first) and port; 0 when the
  // buffer is null or too small for the text, or there is no such server.
  int GetServer(int index, char* buffer, unsigned int buffer_size, uint16_t* port) const;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<LOGSERVER_ENTRY> entries_;
};

}  // namespace ostrel

#endif  // OSTREL_IDLOG_LOG_SERVER_LIST_H_
