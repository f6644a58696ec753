/*
 * Builds a CScanCertificate inside the ScanObject's own storage by calling the library's
 * constructor. This happens only when both the constructor and destructor resolve, so the
 * destructor runs exactly when construction happened. LastErrorMsg yields an empty string when its
 * member is missing.
 */
#include "scan_object.h"

namespace ostrel::host {

namespace {

constexpr char kConstructor[] = "_ZN16CScanCertificateC1Eii";
constexpr char kDestructor[] = "_ZN16CScanCertificateD1Ev";
constexpr char kLastErrorMsg[] = "_ZN16CScanCertificate15GetLastErrorMsgEv";

}  // namespace

ScanObject::ScanObject(const Library& library, int load, int scanner_type) : library_(library) {
  auto construct = Member<void, int, int>(kConstructor);
  if (construct == nullptr || Member<void>(kDestructor) == nullptr) return;
  construct(get(), load, scanner_type);
  constructed_ = true;
}

ScanObject::~ScanObject() {
  if (constructed_) Member<void>(kDestructor)(get());
}

const char* ScanObject::LastErrorMsg() {
  auto message = Member<char*>(kLastErrorMsg);
  return message != nullptr ? message(get()) : "";
}

}  // namespace ostrel::host
