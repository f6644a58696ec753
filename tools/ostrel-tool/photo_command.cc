// ostrel-tool photo-path KIND ID TIME and ostrel-tool time TEXT: the names the
// scanner front gives stored images, and the seconds of a time text.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command.h"
#include "scan/photo_files.h"

namespace ostrel::tool {

namespace {

// TIME as seconds since 1970, or as a local "YYYY-MM-DD[ hh:mm:ss]" text.
bool ParseTime(const std::string& text, long* seconds) {
  // Text made only of decimal digits, such as "86400", is taken as seconds.
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (!text.empty() && *end == '\0') {
    *seconds = value;
    return true;
  }
  *seconds = scan::StringToTime(text.c_str());
  // Other text goes to StringToTime; a result of 0 counts as failure there, although a literal "0"
  // is accepted by the path above.
  return *seconds != 0;
}

std::string Joined(const std::vector<std::string>& words, size_t from) {
  std::string text;
  // The words are joined with single spaces, so a date and a time given as two unquoted arguments
  // read as one text.
  for (size_t i = from; i < words.size(); ++i) text += (i > from ? " " : "") + words[i];
  return text;
}

int RunPhotoPath(const std::vector<std::string>& args) {
  if (args.size() < 3) {
    std::fprintf(stderr,
                 "usage: ostrel-tool photo-path KIND ID TIME  (KIND 1 USR, 2 CRT, 3 ZW, 4 LOG; "
                 "TIME seconds or \"YYYY-MM-DD hh:mm:ss\")\n");
    return 2;
  }
  long seconds = 0;
  // TIME is every argument from the third one on.
  const std::string time = Joined(args, 2);
  if (!ParseTime(time, &seconds)) {
    std::fprintf(stderr, "ostrel-tool photo-path: not a time: %s\n", time.c_str());
    return 2;
  }
  // atoi gives 0 for non-numeric text, which the range check rejects along with anything outside
  // 1..255. An empty name from LocalImageName is treated as "no name".
  const int kind = std::atoi(args[0].c_str());
  const std::string name =
      kind > 0 && kind < 256
          ? scan::LocalImageName(static_cast<unsigned char>(kind), args[1].c_str(), seconds)
          : std::string();
  if (name.empty()) {
    std::fprintf(stderr, "ostrel-tool photo-path: no name for kind %s, id %s, time %ld\n",
                 args[0].c_str(), args[1].c_str(), seconds);
    return 1;
  }
  std::printf("%s\n", name.c_str());
  return 0;
}

int RunTime(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fprintf(stderr, "usage: ostrel-tool time \"YYYY-MM-DD hh:mm:ss\"|YYYY-MM-DD\n");
    return 2;
  }
  // Unlike photo-path, a plain number is not accepted as seconds; everything goes through
  // StringToTime, and a result of 0 gives exit status 1.
  const long seconds = scan::StringToTime(Joined(args, 0).c_str());
  std::printf("%ld\n", seconds);
  return seconds != 0 ? 0 : 1;
}

}  // namespace

OSTREL_TOOL_COMMAND(photo_path, "photo-path",
                    "photo-path KIND ID TIME  (where the library stores that image; makes its "
                    "folders)",
                    RunPhotoPath);
OSTREL_TOOL_COMMAND(time, "time",
                    "time TEXT  (seconds since 1970 of a local time text, 0 if invalid)", RunTime);

}  // namespace ostrel::tool
