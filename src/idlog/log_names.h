// The names of the daily logs: the plain daily log, one per log server, and
// the BC log. Day 0 is today, -1 yesterday.
#ifndef OSTREL_IDLOG_LOG_NAMES_H_
#define OSTREL_IDLOG_LOG_NAMES_H_

namespace ostrel::idlog {

// Room for any name the store forms.
inline constexpr unsigned int kLogNameSize = 4096;

// 1 and the name of the day's log of `kind` (kPlainDailyLog, or any other
// for the log of the server `server_ip`:`server_port`); 0 when the buffer is
// null or too small, a server log lacks its server, or the log directory
// can't be made.
int DailyLogName(char* buffer, unsigned int buffer_size, int day_offset, int kind,
                 const char* server_ip, int server_port);

// Yesterday's and today's names at once, as a reader wants them at every
// read; a name that can't be formed is left empty. 0 when neither can be.
int RecentLogNames(char (&yesterday)[kLogNameSize], char (&today)[kLogNameSize], int kind,
                   const char* server_ip, int server_port);

int BcLogName(char* buffer, unsigned int buffer_size, int day_offset);

}  // namespace ostrel::idlog

#endif  // OSTREL_IDLOG_LOG_NAMES_H_
