// Puts fake scanner SDKs where a host looks for them and reads what they
// were called with.
#ifndef OSTREL_TESTS_FAKES_SCAN_SCAN_FAKES_H_
#define OSTREL_TESTS_FAKES_SCAN_SCAN_FAKES_H_

#include <string>
#include <vector>

namespace ostrel::testing {

// The SDKs' places under the host folder.
inline constexpr char kTchSdk[] = "ScanLib/TCH/Scan/Scan.so";
inline constexpr char kIdrCoreSdk[] = "ScanLib/idiway/IDRCore.so";
inline constexpr char kIdrCheckSdk[] = "ScanLib/idiway/IDRCheck.so";
inline constexpr char kWsOcrSdk[] = "ScanLib/idiway/WSOCR.so";
inline constexpr char kGScanSdk[] = "GScan_Qel.so";

// Copies the fake module `fake` (a target name such as "fake_tch") to
// `place` under the host folder of the current site.
void PlaceFakeSdk(const std::string& fake, const std::string& place);

// The whole idiway back end: core, copy check and licence engine.
void PlaceIdiwayFakes();

// Replaces the script of `module` ("Scan", "IDRCore", "IDRCheck", "WSOCR",
// "GScan_Qel"): one KEY=VALUE a line.
void ScriptFakeSdk(const std::string& module, const std::string& script);

// The calls `module` logged, one line each ("load" and "unload" included).
std::vector<std::string> FakeSdkCalls(const std::string& module);

// The calls without "load" and "unload".
std::vector<std::string> FakeSdkEntries(const std::string& module);

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_FAKES_SCAN_SCAN_FAKES_H_
