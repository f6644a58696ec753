// A stand-in for Jubao's jubaointerface module. sendmsg logs the text it got
// to <system root>/fakes/jubao.log, as do loading and unloading. Built in
// variants that each lack one entry point (FAKE_WITHOUT_<NAME>).
#include <string>

#include "fakes/relay/fake_module_log.h"

namespace {

void Log(const std::string& line) { ostrel::testing::AppendFakeModuleLog("jubao", line); }

__attribute__((constructor)) void Loaded() { Log("load"); }
__attribute__((destructor)) void Unloaded() { Log("unload"); }

}  // namespace

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef FAKE_WITHOUT_SENDMSG
FAKE_EXPORT int sendmsg(const char* xml) {
  Log(std::string("sendmsg\t") + (xml != nullptr ? xml : "(null)"));
  return 1;
}
#endif

#ifndef FAKE_WITHOUT_SETNETBARID
FAKE_EXPORT int setnetbarid(const char*) {
  Log("setnetbarid");
  return 1;
}
#endif

#ifndef FAKE_WITHOUT_REALNAMECBREGISTER
FAKE_EXPORT int realnamecbregister(void*) {
  Log("realnamecbregister");
  return 1;
}
#endif

#ifndef FAKE_WITHOUT_SAVEJPEG
FAKE_EXPORT int savejpeg(const char*, const char*) {
  Log("savejpeg");
  return 1;
}
#endif
