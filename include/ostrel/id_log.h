// The ID-log store of libostrel: every card-holder event as one fixed-size
// record in daily log files, read back in order by readers that keep their
// read pointers in each file's header. Any number of processes may use the
// same files at once.
#ifndef OSTREL_ID_LOG_H_
#define OSTREL_ID_LOG_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "export.h"

#pragma pack(push, 1)

// One event, exactly as the host hands it over and as readers get it back.
// Little-endian; texts are GBK, zero-terminated and zero-padded.
struct ID_LOG_RECORD {
  uint32_t client_ip;     // IPv4 address, network byte order
  char machine_name[30];  // at most 10 characters used
  char user_name[30];
  char cert_number[30];  // identity document number
  int32_t cert_type;
  char card_number[30];  // left-padded with '0' to 10 characters
  int32_t card_kind;     // 1 formal card, 3 temporary card
  char reg_text1[50];
  char reg_text2[50];
  char reg_text3[13];
  char reg_text4[17];
  char reg_text5[50];
  char reg_text6[25];
  uint32_t upload_value;        // sent in the upload line; top byte 0
  uint8_t unactivated_warning;  // 1 when the unactivated-card warning was raised
  uint8_t event_kind;           // 1 log-on, 0 log-off, 2 log-off of a machine a card has left
  char event_time[20];          // "YYYY-MM-DD hh:mm:ss"
  int32_t check_time;           // the card's last check time
  uint16_t billing_code;
  int32_t online_value;  // on log-off: from the card's online entry; else 0
};

// The first 100 bytes of every log file.
struct ID_HEAD_LOG {
  char signature[16];       // "m3kqv7Hweld52pan", no terminator
  uint32_t reserved;        // 0
  uint32_t upload_pointer;  // offset of the upload reader's next frame; 0 reads as 100
  uint32_t version;         // 21: encrypted frames with checksum; else plain frames
  uint32_t audit_pointer;   // the same for the hardware-audit reader
  uint8_t zero[68];
};

#pragma pack(pop)

static_assert(sizeof(ID_LOG_RECORD) == 373, "ID_LOG_RECORD is 373 bytes");
static_assert(offsetof(ID_LOG_RECORD, cert_type) == 94, "ID_LOG_RECORD layout");
static_assert(offsetof(ID_LOG_RECORD, card_number) == 98, "ID_LOG_RECORD layout");
static_assert(offsetof(ID_LOG_RECORD, reg_text1) == 132, "ID_LOG_RECORD layout");
static_assert(offsetof(ID_LOG_RECORD, reg_text3) == 232, "ID_LOG_RECORD layout");
static_assert(offsetof(ID_LOG_RECORD, reg_text4) == 245, "ID_LOG_RECORD layout");
static_assert(offsetof(ID_LOG_RECORD, reg_text6) == 312, "ID_LOG_RECORD layout");
static_assert(offsetof(ID_LOG_RECORD, upload_value) == 337, "ID_LOG_RECORD layout");
static_assert(offsetof(ID_LOG_RECORD, event_kind) == 342, "ID_LOG_RECORD layout");
static_assert(offsetof(ID_LOG_RECORD, event_time) == 343, "ID_LOG_RECORD layout");
static_assert(offsetof(ID_LOG_RECORD, check_time) == 363, "ID_LOG_RECORD layout");
static_assert(offsetof(ID_LOG_RECORD, billing_code) == 367, "ID_LOG_RECORD layout");
static_assert(offsetof(ID_LOG_RECORD, online_value) == 369, "ID_LOG_RECORD layout");
static_assert(sizeof(ID_HEAD_LOG) == 100, "ID_HEAD_LOG is 100 bytes");
static_assert(offsetof(ID_HEAD_LOG, upload_pointer) == 20, "ID_HEAD_LOG layout");
static_assert(offsetof(ID_HEAD_LOG, version) == 24, "ID_HEAD_LOG layout");
static_assert(offsetof(ID_HEAD_LOG, audit_pointer) == 28, "ID_HEAD_LOG layout");

namespace ostrel {

inline constexpr unsigned int kIdLogRecordSize = sizeof(ID_LOG_RECORD);
inline constexpr unsigned int kIdLogHeaderSize = sizeof(ID_HEAD_LOG);
// Format versions: this build writes framed, encrypted records; the older
// build wrote plain ones, which are still read.
inline constexpr uint32_t kIdLogVersionFramed = 21;
inline constexpr uint32_t kIdLogVersionPlain = 20;

// Reader modes: which read pointer of the header a store object advances.
inline constexpr unsigned int kUploadReader = 0;
inline constexpr unsigned int kAuditReader = 1;

// Log kinds of GetLogFileName and ReadNewGameLog.
inline constexpr int kPlainDailyLog = 0;
inline constexpr int kServerDailyLog = 1;

namespace platform {
class NamedMutex;
}  // namespace platform

}  // namespace ostrel

// The store. Cheap to make: users construct one on the stack for one
// operation, or for one read-and-advance cycle. Results are 1 for success and
// 0 for failure unless noted.
class OSTREL_EXPORT CQelKavenorIDLog {
 public:
  // Reader mode 0 (the upload read pointer).
  CQelKavenorIDLog();
  // Any mode other than 0 reads and advances the hardware-audit read pointer.
  CQelKavenorIDLog(unsigned int mode);
  CQelKavenorIDLog(const CQelKavenorIDLog& other);
  CQelKavenorIDLog& operator=(const CQelKavenorIDLog& other);
  virtual ~CQelKavenorIDLog();

  // Appends one record to the named file (created with a new header when
  // missing) and notes the time as "LogLastTime".
  int WriteNewLogEx(const char* file_name, const void* record, unsigned int length);
  // Appends to today's log of every server in "sncfg.ini"; always 1.
  int WriteNewLog(const void* record, unsigned int length);
  // Append to today's unauthorised-event log and BC log.
  int WriteUnAuthLog(const void* record, unsigned int length);
  int WriteBCLog(const void* record, unsigned int length);

  // The next unread record (yesterday's file first) into `buffer`; 0 when
  // none is available. `kind` 0 reads the plain daily log, any other kind the
  // log of the server `server_ip`:`server_port`.
  int ReadNewGameLog(void* buffer, unsigned int length, int kind, char* server_ip, int server_port);
  // Moves this reader's pointer past the record the last read delivered.
  int RefreshLogPointer(unsigned long length);

  // Records in the plain daily log of the day (0 today, -1 yesterday), and
  // those behind its upload and hardware-audit read pointers; -1 on failure.
  int GetRecordCount(int day_offset);
  int GetReadCount(int day_offset);
  int GetSendToHDCount(int day_offset);

  // Loads today's plain daily header: 1, 0 when the file is missing or short,
  // -1 when no name can be formed. Both arguments are ignored.
  int GetCount(const char* unused_name, long unused_value);
  // Does nothing; 1.
  int GetItemData(long unused_index, int unused_kind, void* unused_buffer,
                  unsigned int unused_size);

  // Name of the day's log: kind 0 the plain daily log, any other kind the log
  // of one server (needs `server_ip` and a port). 0 when the buffer is null or
  // too small, an argument is missing, or the log directory can't be made.
  static int GetLogFileName(char* buffer, unsigned int buffer_size, int day_offset, int kind,
                            char* server_ip, int server_port);
  static int GetBCLogFileName(char* buffer, unsigned int buffer_size, int day_offset);
  // "LogLastTime" in seconds since 1970; 0 when absent.
  static long _GetLogLastTime();
  static int _SetLogLastTime(long seconds);

 private:
  void InitLogHeader(ID_HEAD_LOG& header);
  // The host program's directory, no trailing separator (260 bytes).
  void GetQelCurrentPath(char* path);
  // `milliseconds` 0xFFFFFFFF waits without time-out. 1 when held.
  int Lock(unsigned long milliseconds);
  void Unlock();

  std::unique_ptr<char[]> m_currentFile;   // file of the last delivered record
  ID_HEAD_LOG m_head;                      // header as the last read or write saw it
  ostrel::platform::NamedMutex* m_mutex;   // the process's handle when made; not owned
  unsigned int m_mode;                     // reader mode
  std::unique_ptr<char[]> m_finishedFile;  // yesterday's file, once it has nothing unread
};

#endif  // OSTREL_ID_LOG_H_
