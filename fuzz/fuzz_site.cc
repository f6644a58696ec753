/*
 * Makes one temporary directory per process, with "root" and "host" folders below it, and points
 * $OSTREL_ROOT and $OSTREL_HOST_DIR at them. A function-local static builds it on first use and
 * removes the whole tree when the process exits normally. The remaining helpers write a target's
 * input file byte for byte and delete files an earlier run left behind.
 */
#include "fuzz_site.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace ostrel::fuzz {
namespace {

struct Site {
  std::string dir, root, host;
  Site() {
    // Atomic writes sync to disk; on a memory file system that costs
    // nothing, and the file-based targets run many times faster.
    const char* tmp = std::getenv("TMPDIR");
    // $TMPDIR when set and not empty; otherwise /dev/shm when writable, else /tmp.
    std::string base = tmp && *tmp ? tmp : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/ostrel-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    dir = pattern;
    root = dir + "/root";
    host = dir + "/host";
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(host);
    setenv("OSTREL_ROOT", root.c_str(), 1);
    setenv("OSTREL_HOST_DIR", host.c_str(), 1);
  }
  ~Site() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// Built on the first call, so the environment variables are set before a target reads them.
Site& TheSite() {
  static Site site;
  return site;
}

}  // namespace

void EnsureSite() { TheSite(); }
const std::string& SiteRoot() { return TheSite().root; }
const std::string& SiteHostDir() { return TheSite().host; }

void WriteInputFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  // Checked after close, so a failed final flush also aborts.
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

void ClearFiles(const std::string& dir) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(dir, ec)) {
    std::filesystem::remove(dir, ec);
    return;
  }
  // Only regular files are removed; the folders stay in place.
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) std::filesystem::remove(it->path(), ec);
  }
}

}  // namespace ostrel::fuzz
