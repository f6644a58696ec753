// A stand-in for the idiway "IDRCheck.so".
#include <string>

#include "fakes/scan/fake_sdk.h"

#ifndef FAKE_WITHOUT_IDR_ISCOPY
FAKE_EXPORT int IDR_IsCopy(const char* first, const char* second) {
  fake_sdk::Log("IDR_IsCopy\t" + fake_sdk::Text(first) + "\t" + fake_sdk::Text(second));
  return fake_sdk::Result("IDR_IsCopy", 0);
}
#endif
