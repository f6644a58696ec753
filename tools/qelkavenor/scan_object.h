// One CScanCertificate as a host program holds it: the host allocates the
// object and calls its members in the loaded library. On Linux a member is
// reached by its Itanium-mangled name and called with the object first.
#ifndef OSTREL_TOOLS_QELKAVENOR_SCAN_OBJECT_H_
#define OSTREL_TOOLS_QELKAVENOR_SCAN_OBJECT_H_

#include "command.h"
#include "ostrel/scan_certificate.h"

namespace ostrel::host {

class ScanObject {
 public:
  // Constructs the object (load, back end); valid() tells whether the
  // library has the class.
  ScanObject(const Library& library, int load, int scanner_type);
  ~ScanObject();
  ScanObject(const ScanObject&) = delete;
  ScanObject& operator=(const ScanObject&) = delete;

  bool valid() const { return constructed_; }
  CScanCertificate* get() { return reinterpret_cast<CScanCertificate*>(storage_); }

  // The named member, called with the object first; null when missing.
  template <typename Result, typename... Args>
  Result (*Member(const char* mangled) const)(CScanCertificate*, Args...) {
    return library_.Get<Result (*)(CScanCertificate*, Args...)>(mangled);
  }

  const char* LastErrorMsg();

 private:
  const Library& library_;
  alignas(CScanCertificate) unsigned char storage_[sizeof(CScanCertificate)];
  bool constructed_ = false;
};

}  // namespace ostrel::host

#endif  // OSTREL_TOOLS_QELKAVENOR_SCAN_OBJECT_H_
