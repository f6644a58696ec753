// Where the ID logs live: the log directory, the daily file names and the
// time of the latest append.
#ifndef OSTREL_IDLOG_LOG_PATHS_H_
#define OSTREL_IDLOG_LOG_PATHS_H_

#include <cstdint>
#include <span>
#include <string>

namespace ostrel {

// Name of the day's log (0 today, -1 yesterday) into `buffer`. 1, or 0 when
// it doesn't fit or the directory can't be made. `format` takes the log
// directory, then `server_ip` and `server_port` when given, then the date.
//
// The log directory: "IdLogPath" of the product key when it names a usable
// directory, else <host directory>/IdLog, which is then written back there.
// Made when missing. Looked up once per process (per system root and host
// directory).
int FormatDailyName(char* buffer, unsigned int buffer_size, int day_offset, const char* format,
                    const char* server_ip = nullptr, int server_port = 0);

// Several days' names of one log at once, cheaper than one by one (a reader
// wants yesterday's and today's at every read). 1 when every one was formed;
// one that was not is left empty.
struct DailyName {
  int day_offset;
  char* buffer;
  unsigned int buffer_size;
};
int FormatDailyNames(std::span<const DailyName> names, const char* format,
                     const char* server_ip = nullptr, int server_port = 0);

// "qel.ini" at the system root.
std::string QelIniPath();

// "LogLastTime" in "qel.ini": seconds since 1970, 0 when absent.
long LogLastTime();
bool SetLogLastTime(long seconds);

// Stores `seconds` as "LogLastTime" unless this process already stored that
// same value; appends call this once each.
void NoteLogLastTime(int64_t seconds);

}  // namespace ostrel

#endif  // OSTREL_IDLOG_LOG_PATHS_H_
