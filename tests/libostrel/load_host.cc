// A host that loads and unloads libostrel.so the way the registration
// client does; tests run copies of it under the client's name.
//
//   load_host LIBRARY loop N   loads and unloads N times; fails when a thread
//                              outlives an unload, the library stays mapped,
//                              or an unload waits for a sleeping worker
//   load_host LIBRARY exit     loads, then ends the process with exit(0)
//                              while the workers run
//   load_host LIBRARY refused  prints OstrelLoadRefused() and the threads
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

int ThreadCount() {
  int count = 0;
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return -1;
  while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
  closedir(dir);
  return count;
}

bool LibraryMapped() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find("libostrel.so") != std::string::npos) return true;
  }
  return false;
}

void* Load(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) std::printf("cannot load: %s\n", dlerror());
  return handle;
}

int Loop(const char* path, int rounds) {
  const int baseline = ThreadCount();
  for (int i = 0; i < rounds; ++i) {
    void* handle = Load(path);
    if (handle == nullptr) return 1;
    const int loaded = ThreadCount();
    // Let the workers get into their sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(i % 3 == 0 ? 50 : 0));
    auto start = std::chrono::steady_clock::now();
    dlclose(handle);
    auto took = std::chrono::steady_clock::now() - start;
    // A joined worker stays listed for a moment while the kernel finishes
    // its exit.
    int after = ThreadCount();
    for (int wait = 0; after != baseline && wait < 2000; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      after = ThreadCount();
    }
    if (i == 0) std::printf("workers %d\n", loaded - baseline);
    if (after != baseline) {
      std::printf("round %d: %d threads after unload, %d before load\n", i, after, baseline);
      return 1;
    }
    if (LibraryMapped()) {
      std::printf("round %d: still mapped after unload\n", i);
      return 1;
    }
    if (took > std::chrono::milliseconds(2500)) {
      std::printf("round %d: unloading waited for a sleeping worker\n", i);
      return 1;
    }
  }
  std::printf("ok\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const char* path = argv[1];
  std::string mode = argv[2];
  if (mode == "loop" && argc == 4) return Loop(path, std::atoi(argv[3]));
  if (mode == "exit") {
    if (Load(path) == nullptr) return 1;
    std::printf("loaded %d\n", ThreadCount());
    std::fflush(stdout);
    std::exit(0);
  }
  if (mode == "refused") {
    const int baseline = ThreadCount();
    void* handle = Load(path);
    if (handle == nullptr) return 1;
    auto refused = reinterpret_cast<int (*)()>(dlsym(handle, "OstrelLoadRefused"));
    std::printf("refused %d threads %d\n", refused(), ThreadCount() - baseline);
    dlclose(handle);
    return 0;
  }
  return 2;
}
