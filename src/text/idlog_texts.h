// Names and texts of the ID-log store (all ASCII, so GBK as they stand).
#ifndef OSTREL_TEXT_IDLOG_TEXTS_H_
#define OSTREL_TEXT_IDLOG_TEXTS_H_

namespace ostrel::text {

// Shared by every process that appends to, or rewrites the header of, a log.
inline constexpr char kIdLogMutexName[] = "ID_LOG_SHARE90A1D_F833_421F_A5AE_C6EC28E97FBD";
// The first 16 bytes of every log file (no terminator on disk).
inline constexpr char kIdLogSignature[] = "m3kqv7Hweld52pan";

// The log directory: a value of the product key, else <host>/IdLog.
inline constexpr char kIdLogPathValue[] = "IdLogPath";
inline constexpr char kIdLogDefaultDir[] = "IdLog";

// File names, with the log directory, server address and date filled in.
inline constexpr char kDailyLogName[] = "%s/id%04d%02d%02d.log";
inline constexpr char kServerLogName[] = "%s/uplog/%s-%d/id%04d%02d%02d.log";
inline constexpr char kBcLogName[] = "%s/bc%04d%02d%02d.log";
inline constexpr char kUnauthSuffix[] = "_unauth";
// Where a damaged frame is copied, beside its log.
inline constexpr char kBadFrameSuffix[] = ".bad";

// The time of the latest append, in "qel.ini" at the system root.
inline constexpr char kQelIni[] = "qel.ini";
inline constexpr char kLogLastTimeSection[] = "var";
inline constexpr char kLogLastTimeKey[] = "LogLastTime";

// The log-server list, in the product directory.
inline constexpr char kServerListFile[] = "sncfg.ini";
inline constexpr char kServerListSection[] = "LOGSERVER_CONF";
inline constexpr char kServerListCount[] = "COUNT";
inline constexpr char kServerSection[] = "LOGSERVER_%d";
inline constexpr char kServerIp[] = "ip";
inline constexpr char kServerPort[] = "port";

// Trace lines.
inline constexpr char kTraceTornFrame[] =
    "CQelKavenorIDLog: %s ends in a torn frame (%lld bytes); cut back to %lld";
inline constexpr char kTraceBadFrame[] =
    "CQelKavenorIDLog: bad checksum in %s at offset %u; frame set aside in %s, reader %u steps "
    "past it";
inline constexpr char kTraceUnknownVersion[] =
    "CQelKavenorIDLog: the header of %s names format version %u, which no build writes; the file "
    "is neither read nor appended to";
inline constexpr char kTraceMisalignedPointer[] =
    "CQelKavenorIDLog: read pointer %u of %s is off a frame boundary; reading from %u";
inline constexpr char kTraceServerListCapped[] =
    "CLogServerList: %s names %d servers; only the first %d are read";

}  // namespace ostrel::text

#endif  // OSTREL_TEXT_IDLOG_TEXTS_H_
