// qelkavenor: the registration-client host on the command line.
//
//   qelkavenor [--library PATH]                  runs until SIGINT or SIGTERM,
//                                                taking operator commands on
//                                                standard input, one a line
//   qelkavenor [--library PATH] COMMAND ARGS...  runs one command
//
// The library is PATH, else $OSTREL_LIBRARY, else libostrel.so beside the
// executable or in ../lib, else the system's search. Either build loads:
// libostrel-legacy.so has only QelUp, QelVerifyBarID, QelWriteMachineInfo
// and QelWriteNewLog, and the commands that need more say so.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "platform/dynamic_library.h"
#include "platform/env.h"
#include "platform/process_id.h"
#include "platform/stop_request.h"

namespace ostrel::host {

static std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

CommandRegistrar::CommandRegistrar(const Command& command) { Registry().push_back(command); }

const std::vector<Command>& Commands() { return Registry(); }

}  // namespace ostrel::host

namespace {

using ostrel::host::Commands;
using ostrel::host::Library;

constexpr char kLibraryName[] = "libostrel.so";

std::string FindLibrary(const std::string& option) {
  if (!option.empty()) return option;
  if (const char* env = std::getenv("OSTREL_LIBRARY"); env != nullptr && env[0] != '\0') return env;
  std::string dir = ostrel::platform::ExecutableDirectory();
  for (const std::string& candidate : {dir + "/" + kLibraryName, dir + "/../lib/" + kLibraryName}) {
    if (ostrel::platform::PathExists(candidate)) return candidate;
  }
  return kLibraryName;
}

void PrintUsage(FILE* out) {
  std::fprintf(out, "usage: qelkavenor [--library PATH] [COMMAND ARGS...]\ncommands:\n");
  std::fprintf(out, "  help\n  quit\n");
  for (const auto& c : Commands()) std::fprintf(out, "  %s\n", c.usage);
}

// The exit status of one command; -1 for "quit".
int RunCommand(const Library& library, const std::vector<std::string>& words) {
  if (words.empty()) return 0;
  if (words[0] == "help") {
    PrintUsage(stdout);
    return 0;
  }
  if (words[0] == "quit" || words[0] == "exit") return -1;
  for (const auto& c : Commands()) {
    if (words[0] == c.name) {
      return c.run(library, std::vector<std::string>(words.begin() + 1, words.end()));
    }
  }
  std::fprintf(stderr, "qelkavenor: unknown command '%s'\n", words[0].c_str());
  return 2;
}

std::vector<std::string> SplitWords(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Runs until a signal, "quit", or, once standard input is closed, a signal.
void Serve(const Library& library) {
  std::printf("qelkavenor: running (pid %lld)\n",
              static_cast<long long>(ostrel::platform::CurrentProcessId()));
  std::fflush(stdout);
  std::string pending;
  bool input_open = true;
  for (;;) {
    const auto event = ostrel::platform::WaitForInputOrStop(input_open);
    if (event != ostrel::platform::ConsoleEvent::kInput) return;
    char buf[4096];
    const int64_t n = ostrel::platform::ReadStandardInput(buf, sizeof(buf));
    if (n <= 0) {
      input_open = false;
      continue;
    }
    pending.append(buf, static_cast<size_t>(n));
    for (size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, eol);
      pending.erase(0, eol + 1);
      int status = RunCommand(library, SplitWords(line));
      std::fflush(stdout);
      if (status == -1) return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string library_option;
  if (args.size() >= 2 && args[0] == "--library") {
    library_option = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    PrintUsage(stdout);
    return 0;
  }
  if (const auto caught = ostrel::platform::CatchStopRequests(); !caught.ok()) {
    std::fprintf(stderr, "qelkavenor: %s\n", caught.ToString().c_str());
    return 1;
  }

  std::string path = FindLibrary(library_option);
  ostrel::platform::DynamicLibrary module;
  if (const auto loaded = module.Open(path); !loaded.ok()) {
    std::fprintf(stderr, "qelkavenor: cannot load %s: %s\n", path.c_str(),
                 loaded.ToString().c_str());
    return 1;
  }
  Library library(&module);
  auto refused = library.Get<int (*)()>("OstrelLoadRefused");
  if (refused != nullptr && refused() != 0) {
    std::fprintf(stderr,
                 "qelkavenor: the library refused to start: the version configuration is not "
                 "initialised\n");
    return 3;
  }
  // A command waiting on the centre must not wait out its time-outs after the
  // operator asked to end.
  ostrel::platform::OnStopRequest(library.Get<void (*)()>("OstrelStop"));

  int status = 0;
  if (args.empty()) {
    Serve(library);
  } else {
    status = RunCommand(library, args);
    if (status < 0) status = 0;
  }
  ostrel::platform::OnStopRequest(nullptr);
  return status;
}
