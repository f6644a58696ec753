// The event time text of records and logs: local "YYYY-MM-DD hh:mm:ss".
#ifndef OSTREL_BASE_TIME_TEXT_H_
#define OSTREL_BASE_TIME_TEXT_H_

namespace ostrel {

// Seconds since 1970 of a local "%04d-%02d-%02d %02d:%02d:%02d" text of
// exactly 19 characters; 0 when it is not a valid time.
long ParseTimeText(const char* text, int length);

// The local time of `seconds` as that 19-character text (buffer of 20 bytes).
void FormatTimeText(long seconds, char* out);

}  // namespace ostrel

#endif  // OSTREL_BASE_TIME_TEXT_H_
