// What the relay's pipeline tests share: a site with one log server, event
// records, and the records written for that server.
#ifndef OSTREL_TESTS_RELAY_RELAY_TEST_UTIL_H_
#define OSTREL_TESTS_RELAY_RELAY_TEST_UTIL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ostrel/id_log.h"

namespace ostrel::testing {

inline constexpr char kLogServerIp[] = "127.0.0.1";
inline constexpr int kLogServerPort = 5000;

// Writes "sncfg.ini" with the one log server above into the host directory.
void ConfigureOneLogServer(const std::string& host_dir);

// A log-on or log-off of `card` at `ip`: user 张三, certificate
// 110101199001011234 of type 11, machine PC01, time 2026-01-02 03:04:05.
ID_LOG_RECORD MakeEvent(uint8_t kind, const char* card, const char* ip);

uint32_t Ipv4(const char* text);

// Today's records, decoded, in order: of the log server's copy (what the
// library writes) or, with kPlainDailyLog, of the plain daily log.
std::vector<ID_LOG_RECORD> WrittenRecords(int kind = kServerDailyLog);

// Waits until the pipeline's event threads have ended; false after 15 s.
bool WaitForEventThreads();

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_RELAY_RELAY_TEST_UTIL_H_
