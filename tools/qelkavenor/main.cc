// qelkavenor: the registration-client host on the command line.
//
//   qelkavenor [--library PATH]                  runs until SIGINT or SIGTERM,
//                                                taking operator commands on
//                                                standard input, one a line
//   qelkavenor [--library PATH] COMMAND ARGS...  runs one command
//
// The library is $OSTREL_LIBRARY, else libostrel.so beside the executable or
// in ../lib, else the system's search.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"

namespace ostrel::host {

static std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

CommandRegistrar::CommandRegistrar(const Command& command) { Registry().push_back(command); }

const std::vector<Command>& Commands() { return Registry(); }

void* Library::Symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace ostrel::host

namespace {

using ostrel::host::Commands;
using ostrel::host::Library;

constexpr char kLibraryName[] = "libostrel.so";

int g_signal_pipe[2] = {-1, -1};
// The library's OstrelStop, once it is loaded: a command in progress must not
// wait out the centre's time-outs after the operator asked to end.
std::atomic<void (*)()> g_stop_library{nullptr};
static_assert(std::atomic<void (*)()>::is_always_lock_free, "read in a signal handler");

void OnSignal(int) {
  if (void (*stop)() = g_stop_library.load(); stop != nullptr) stop();
  char c = 1;
  ssize_t ignored = write(g_signal_pipe[1], &c, 1);
  (void)ignored;
}

bool InstallSignalHandlers() {
  if (pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

std::string ExecutableDirectory() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return ".";
  std::string exe(path, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

std::string FindLibrary(const std::string& option) {
  if (!option.empty()) return option;
  if (const char* env = std::getenv("OSTREL_LIBRARY"); env != nullptr && env[0] != '\0') return env;
  std::string dir = ExecutableDirectory();
  for (const std::string& candidate : {dir + "/" + kLibraryName, dir + "/../lib/" + kLibraryName}) {
    if (access(candidate.c_str(), R_OK) == 0) return candidate;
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
  std::printf("qelkavenor: running (pid %d)\n", static_cast<int>(getpid()));
  std::fflush(stdout);
  std::string pending;
  bool input_open = true;
  for (;;) {
    pollfd fds[2] = {{g_signal_pipe[0], POLLIN, 0}, {input_open ? 0 : -1, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    if (fds[1].revents == 0) continue;
    char buf[4096];
    ssize_t n = read(0, buf, sizeof(buf));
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
  if (!InstallSignalHandlers()) {
    std::perror("qelkavenor: signals");
    return 1;
  }

  std::string path = FindLibrary(library_option);
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "qelkavenor: cannot load %s: %s\n", path.c_str(), dlerror());
    return 1;
  }
  Library library(handle);
  g_stop_library.store(library.Get<void (*)()>("OstrelStop"));
  auto refused = library.Get<int (*)()>("OstrelLoadRefused");
  if (refused != nullptr && refused() != 0) {
    std::fprintf(stderr,
                 "qelkavenor: the library refused to start: the version configuration is not "
                 "initialised\n");
    dlclose(handle);
    return 3;
  }

  int status = 0;
  if (args.empty()) {
    Serve(library);
  } else {
    status = RunCommand(library, args);
    if (status < 0) status = 0;
  }
  g_stop_library.store(nullptr);
  dlclose(handle);
  return status;
}
