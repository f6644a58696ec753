// The bridge to the Jubao real-name system: each event becomes one short XML
// text handed to Jubao's own module, loaded for the life of one object.
#ifndef OSTREL_JUBAO_JUBAO_REAL_NAME_OPT_H_
#define OSTREL_JUBAO_JUBAO_REAL_NAME_OPT_H_

#include <cstddef>

#include "ostrel/export.h"
#include "ostrel/id_log.h"
#include "platform/dynamic_library.h"

namespace ostrel {

class CJubaoRealNameOpt {
 public:
  using SendMsgFunction = int(OSTREL_STDCALL*)(const char* xml);
  // The entries the bridge requires but never calls.
  using EntryFunction = void (*)();

  CJubaoRealNameOpt() = default;
  CJubaoRealNameOpt(const CJubaoRealNameOpt&) = delete;
  CJubaoRealNameOpt& operator=(const CJubaoRealNameOpt&) = delete;

  // True when the Jubao switch is on, the module is loaded and has all four
  // entries. A failure is retried by the next call.
  bool Initailize();

  // Sends the event as "<header><root><key>value</key>...</root>". False
  // (with a reason in `error` for bad arguments or no memory) when nothing
  // was sent.
  bool SendMsg(const char* header, const char* root, const ID_LOG_RECORD* record, char* error,
               size_t error_size);

  // The record's certificate-type code as Jubao's type; 12 (traced) for an
  // unknown code.
  static int GetCertType(int cert_type);
  // The record's event kind as Jubao's state; 0 (traced) for an unknown one.
  static int GetOnMachState(int event);

 private:
  SendMsgFunction sendmsg = nullptr;
  EntryFunction setnetbarid = nullptr;
  EntryFunction realnamecbregister = nullptr;
  EntryFunction savejpeg = nullptr;
  bool m_bInit = false;
  platform::DynamicLibrary m_hJubao;  // unloaded with the object
};

}  // namespace ostrel

#endif  // OSTREL_JUBAO_JUBAO_REAL_NAME_OPT_H_
