// The library's application object: start-up when a process loads the
// library, shut-down when it unloads it.
#ifndef OSTREL_LIBOSTREL_APPLICATION_H_
#define OSTREL_LIBOSTREL_APPLICATION_H_

#include <memory>
#include <span>

#include "base/stop_signal.h"
#include "base/worker_group.h"
#include "platform/named_mutex.h"
#include "versioncfg/version_record.h"

namespace ostrel {

// The full build's workers run only in the registration client, found by
// this exact executable name.
inline constexpr char kRegistrationClientName[] = "qelkavenor";
// Held by the first registration client of the system for its whole life.
inline constexpr char kMainMarkerName[] = "QEL_OSTREL_891383764_MAIN";

// One worker thread of the library and when start-up runs it.
struct WorkerEntry {
  const char* name;      // thread name, at most 15 characters
  bool once_per_system;  // only in the first registration client of the system
  bool (*wanted)(const VersionConfigRecord& config);  // null: always
  void (*run)(const StopSignal& stop);
};

// Every worker of the full build, in start order (workers.cc).
std::span<const WorkerEntry> Workers();

// What sets one build's start-up apart from the other's; each library
// passes its own when it is loaded.
struct BuildProfile {
  // Opens the build's version configuration into `config` and settles what
  // must be settled before any worker runs. False refuses the load.
  bool (*open)(VersionConfigRecord* config, std::unique_ptr<platform::ProcessMarker>* reset_marker);
  // Workers run only in a host of this name; null: in every host.
  const char* registration_client;
  // Held by the first process of the system that runs workers.
  const char* main_marker;
  std::span<const WorkerEntry> (*workers)();
};

// The full build (workers.cc) and the older one (older_profile.cc).
const BuildProfile& FullProfile();
const BuildProfile& OlderProfile();

class Application {
 public:
  explicit Application(const BuildProfile& profile) : profile_(profile) {}
  // False when start-up refused; the library then stays inert.
  bool InitInstance();
  // Stops and joins the workers and releases the first-in-system marker.
  void ExitInstance();

 private:
  const BuildProfile& profile_;
  std::unique_ptr<platform::ProcessMarker> main_marker_;
  std::unique_ptr<platform::ProcessMarker> reset_marker_;  // hardware-audit mode only
  WorkerGroup workers_;
};

// The process's application object: created and started when the library is
// loaded, shut down and destroyed when it is unloaded or the process exits.
// Both are safe to call more than once.
void StartLibrary(const BuildProfile& profile);
void StopLibrary();

}  // namespace ostrel

#endif  // OSTREL_LIBOSTREL_APPLICATION_H_
