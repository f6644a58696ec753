// The event relay's counterparts in tests: the fake plug-in modules (built
// beside the tests, placed where the library looks for them), what they
// logged, and the windows of the programs the relay informs.
#ifndef OSTREL_TESTS_FAKES_RELAY_RELAY_FAKES_H_
#define OSTREL_TESTS_FAKES_RELAY_RELAY_FAKES_H_

#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_window.h"

namespace ostrel::testing {

// Full path of a fake module, e.g. "fake_jubao.so".
std::string FakeModulePath(const std::string& file_name);

// Copies a fake module to `destination` (a full path). False on failure.
bool InstallFakeModule(const std::string& file_name, const std::string& destination);

// The lines a fake module logged under the current system root, split at
// tabs: "load", "unload", then one line per call with its arguments.
std::vector<std::vector<std::string>> FakeModuleCalls(const std::string& module);

// Runs the current test again in a child process whose library search path
// holds only `module` (a fake module's file name) under the name
// `installed_as`; with an empty `module` the folder stays empty. Returns true
// in the child, which then runs the test's body; in the parent it waits for
// the child, checks that its test passed, and returns false. In a child made
// for another module it returns false at once.
bool RunInChildWithLibrary(const std::string& module, const std::string& installed_as);

// The windows of the programs that events are relayed to, by their titles.
std::unique_ptr<FakeWindow> MakeRegistrationWindow(int64_t result = 0);
std::unique_ptr<FakeWindow> MakeNet110Window(int64_t result = 0);
std::unique_ptr<FakeWindow> MakeCitizenIdWindow(int64_t result = 0);

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_FAKES_RELAY_RELAY_FAKES_H_
