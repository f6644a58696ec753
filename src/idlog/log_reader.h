// Reads records of the daily ID logs in file order for one of the two
// readers (upload or hardware audit), each with its read pointer in every
// file's header; yesterday's unread records come before today's. A record is
// delivered by Read and marked read by Advance once its receiver took it.
//
// Damage is never delivered. A whole frame that fails its check is copied
// aside ("<log>.bad"), traced, and the reader's pointer steps past it, so the
// records behind it still flow; a file whose header names no known format
// version is not read at all. Both are told to the Reporter.
#ifndef OSTREL_IDLOG_LOG_READER_H_
#define OSTREL_IDLOG_LOG_READER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ostrel/id_log.h"

namespace ostrel {
struct OpenLog;
}  // namespace ostrel

namespace ostrel::idlog {

struct Damage {
  enum class Kind {
    kFrame,   // a whole frame at `offset` failed its check; stepped past
    kHeader,  // the header names format `version`, which no build writes
  };
  Kind kind;
  std::string file;
  uint64_t offset = 0;
  uint32_t version = 0;
};

class Reader {
 public:
  class Reporter {
   public:
    virtual ~Reporter() = default;
    virtual void Corruption(const Damage& damage) = 0;
  };

  // What a reader keeps between calls. The exported store object keeps it
  // in its own members.
  struct State {
    std::unique_ptr<char[]>* current_file;   // of the record last delivered; null: none
    ID_HEAD_LOG* head;                       // the header as the last read used it
    std::unique_ptr<char[]>* finished_file;  // yesterday's, once it has nothing left
  };

  // A reader of the pointer of `mode` (kUploadReader or kAuditReader) with
  // state of its own. `reporter` may be null.
  explicit Reader(unsigned int mode, Reporter* reporter = nullptr);
  // A reader over `state` kept by `owner`, which stays the same across the
  // readers made over it (so an advance finds the file the record came from).
  Reader(const State& state, unsigned int mode, const void* owner, Reporter* reporter);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // True with the next unread record in `buffer`. `kind` kPlainDailyLog
  // reads the plain daily logs, any other kind those of the server
  // `server_ip`:`server_port`.
  bool Read(void* buffer, uint32_t length, int kind, const char* server_ip, int server_port);
  // Whether the last Read found nothing because a log could not be read
  // (an I/O error, a lock not had), rather than because none was left.
  bool failed() const { return failed_; }
  // Moves this reader's pointer past the record last delivered, `length`
  // bytes long. Pointers only grow.
  bool Advance(uint64_t length);

  // Reads the record after the one last delivered, in the same log, while
  // its receiver has yet to take that one; nothing in any file changes. When
  // this reader's Advance then moves the pointer onto it, the next Read
  // delivers it without reading the log again. For a reader that reads one
  // kind of log.
  void ReadAhead(uint32_t length);

  // The file of the record last delivered; null when the last read
  // delivered nothing.
  const char* current_file() const { return state_.current_file->get(); }

 private:
  std::shared_ptr<OpenLog> ReadNext(const char* name, void* buffer, uint32_t length);
  bool StepPastDamaged(OpenLog* log, const char* name, uint32_t at, uint32_t length,
                       uint32_t* next);
  void Report(const Damage& damage);
  bool DeliverAhead(void* buffer, uint32_t length);

  std::unique_ptr<char[]> own_current_;
  ID_HEAD_LOG own_head_{};
  std::unique_ptr<char[]> own_finished_;
  State state_;
  unsigned int mode_;
  const void* owner_;
  Reporter* reporter_;
  bool failed_ = false;
  // The record read ahead, at `offset` of the log last delivered from.
  struct Ahead {
    bool ready = false;
    uint64_t offset = 0;
    std::vector<char> record;
  } ahead_;
  // Where this reader's last Advance moved the pointer itself; 0 when it
  // did not.
  uint64_t advanced_to_ = 0;
};

}  // namespace ostrel::idlog

#endif  // OSTREL_IDLOG_LOG_READER_H_
