#include "libostrel/application.h"

#include <mutex>

#include "base/library_state.h"
#include "libostrel/audit_startup.h"
#include "platform/env.h"
#include "platform/process_exit.h"
#include "platform/thread.h"
#include "text/startup_texts.h"
#include "ui/ui.h"
#include "versioncfg/version_config.h"

namespace ostrel {

bool Application::InitInstance() {
  // The first accessor of the process fills the shared block and reloads
  // the file into it.
  VersionConfig config;
  ClearLibraryStopping();
  if (config->initialised == 0) {
    SetLibraryRefused(true);
    ui::ShowMessage(text::kStartupRefused);
    return false;
  }
  SetLibraryRefused(false);
  if (config->hardware_audit_mode == 1 && !SettleAuditServer(config.record(), &reset_marker_)) {
    platform::EndProcessNow(0);
  }

  if (platform::HostExecutableName() != kRegistrationClientName) return true;

  auto start_all = [&](bool once_per_system) {
    for (const WorkerEntry& worker : Workers()) {
      if (worker.once_per_system != once_per_system) continue;
      if (worker.wanted != nullptr && !worker.wanted(config.record())) continue;
      workers_.Start(worker.name, worker.run);
    }
  };
  start_all(false);
  // A marker that cannot be made at all counts as first in the system.
  main_marker_ = std::make_unique<platform::ProcessMarker>(kMainMarkerName);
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

void StartLibrary() {
  std::lock_guard<std::mutex> lock(g_app_mu);
  if (g_app != nullptr) return;
  g_app = new Application;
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
