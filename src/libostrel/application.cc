#include "libostrel/application.h"

#include <mutex>

#include "base/library_state.h"
#include "platform/env.h"
#include "platform/thread.h"

namespace ostrel {

bool Application::InitInstance() {
  ClearLibraryStopping();
  auto config = std::make_unique<VersionConfigRecord>();
  if (!profile_.open(config.get(), &reset_marker_)) {
    SetLibraryRefused(true);
    return false;
  }
  SetLibraryRefused(false);

  if (profile_.registration_client != nullptr &&
      platform::HostExecutableName() != profile_.registration_client) {
    return true;
  }

  auto start_all = [&](bool once_per_system) {
    for (const WorkerEntry& worker : profile_.workers()) {
      if (worker.once_per_system != once_per_system) continue;
      if (worker.wanted != nullptr && !worker.wanted(*config)) continue;
      workers_.Start(worker.name, worker.run);
    }
  };
  start_all(false);
  // A marker that cannot be made at all counts as first in the system.
  main_marker_ = std::make_unique<platform::ProcessMarker>(profile_.main_marker);
  if (!main_marker_->already_exists()) start_all(true);
  return true;
}

void Application::ExitInstance() {
  // Ends an exchange a worker is waiting in, so that joining it waits for
  // no centre.
  RaiseLibraryStopping();
  workers_.StopAndJoin();
  main_marker_.reset();
  reset_marker_.reset();
}

namespace {

std::mutex g_app_mu;
Application* g_app = nullptr;

}  // namespace

void StartLibrary(const BuildProfile& profile) {
  std::lock_guard<std::mutex> lock(g_app_mu);
  if (g_app != nullptr) return;
  g_app = new Application(profile);
  g_app->InitInstance();
  // At process exit the library's static objects are destroyed before its
  // unload routine runs; stopping the workers here, registered after every
  // object that start-up made, keeps them from running on destroyed state.
  platform::RunAtProcessExit(StopLibrary);
}

void StopLibrary() {
  std::lock_guard<std::mutex> lock(g_app_mu);
  if (g_app == nullptr) return;
  g_app->ExitInstance();
  delete g_app;
  g_app = nullptr;
}

}  // namespace ostrel
