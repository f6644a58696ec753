/*
 * Turns one ID log record into a flat XML text and hands it to the Jubao module's sendmsg entry,
 * loading the module and resolving its four entries on first use. SendMsg calls Initailize
 * whenever m_bInit is false, so a failed load or lookup is tried again on every send. The record's
 * fields pass through FixedText and the two mapping functions into a key-ordered map that
 * MakeXmlString serialises. The text is copied into a zero-filled heap buffer before the call, and
 * an allocation failure is reported through the caller's error buffer instead of being thrown.
 */
#include "jubao/jubao_real_name_opt.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "base/fixed_text.h"
#include "base/trace.h"
#include "text/jubao_texts.h"
#include "versioncfg/version_config.h"

namespace ostrel {

namespace {

void WriteError(char* error, size_t error_size, const char* reason) {
  // snprintf cuts the reason to error_size - 1 bytes and always ends it with a zero; "%s" keeps
  // any percent sign in the reason from being read as a format.
  if (error != nullptr && error_size > 0) std::snprintf(error, error_size, "%s", reason);
}

// "<header><root><key>value</key>...</root>", the keys in byte order, the
// values as they stand (Jubao takes them unescaped).
std::string MakeXmlString(const char* header, const char* root,
                          const std::map<std::string, std::string>& values) {
  std::string xml = header;
  xml.append("<").append(root).append(">");
  // std::map yields its keys in ascending byte order, so the six fields always come out as cardid,
  // cardnumber, machinename, state, username, usertype.
  for (const auto& [key, value] : values) {
    xml.append("<").append(key).append(">").append(value);
    xml.append("</").append(key).append(">");
  }
  xml.append("</").append(root).append(">");
  return xml;
}

}  // namespace

bool CJubaoRealNameOpt::Initailize() {
  VersionConfig config;
  // With the switch off the module is never touched and m_bInit stays false.
  if (config->jubao == 0) {
    QelTrace(text::kJubaoSwitchOff, text::kJubaoInitialize);
    return false;
  }
  // A module kept from a failed attempt is not loaded a second time.
  if (!m_hJubao.is_open() && !m_hJubao.Open(text::kJubaoModule).ok()) return false;
  // A retry looks up all four entries again and overwrites whatever an earlier attempt found.
  sendmsg = m_hJubao.Get<SendMsgFunction>("sendmsg");
  setnetbarid = m_hJubao.Get<EntryFunction>("setnetbarid");
  realnamecbregister = m_hJubao.Get<EntryFunction>("realnamecbregister");
  savejpeg = m_hJubao.Get<EntryFunction>("savejpeg");
  m_bInit = sendmsg != nullptr && setnetbarid != nullptr && realnamecbregister != nullptr &&
            savejpeg != nullptr;
  if (!m_bInit) {
    QelTrace(text::kJubaoEntriesMissing, text::kJubaoInitialize, sendmsg != nullptr ? 1 : 0,
             setnetbarid != nullptr ? 1 : 0, realnamecbregister != nullptr ? 1 : 0,
             savejpeg != nullptr ? 1 : 0);
  }
  return m_bInit;
}

bool CJubaoRealNameOpt::SendMsg(const char* header, const char* root, const ID_LOG_RECORD* record,
                                char* error, size_t error_size) {
  if (!m_bInit && !Initailize()) return false;
  if (header == nullptr || root == nullptr || record == nullptr) {
    WriteError(error, error_size, text::kJubaoBadArguments);
    return false;
  }
  std::unique_ptr<char[]> copy;
  try {
    std::map<std::string, std::string> values = {
        {"cardid", FixedText(record->card_number)},
        {"username", FixedText(record->user_name)},
        {"cardnumber", FixedText(record->cert_number)},
        {"usertype", std::to_string(GetCertType(record->cert_type))},
        {"machinename", FixedText(record->machine_name)},
        {"state", std::to_string(GetOnMachState(record->event_kind))},
    };
    std::string xml = MakeXmlString(header, root, values);
    // The trailing () zero-fills the buffer, so copying xml.size() bytes leaves the terminating
    // zero at index xml.size().
    copy.reset(new (std::nothrow) char[xml.size() + 1]());
    if (copy != nullptr) std::memcpy(copy.get(), xml.data(), xml.size());
  } catch (const std::bad_alloc&) {
    copy.reset();
  }
  if (copy == nullptr) {
    WriteError(error, error_size, text::kJubaoNoMemory);
    return false;
  }
  QelTrace(text::kJubaoSending, copy.get());
  // The copy is freed when SendMsg returns, so the pointer is only valid during this call; the
  // result is true whatever sendmsg returns.
  sendmsg(copy.get());
  return true;
}

int CJubaoRealNameOpt::GetCertType(int cert_type) {
  switch (cert_type) {
    // For example, 94 gives 2 and 91 gives 9; any code not listed, such as 0, is traced and gives
    // 12.
    case 11:
      return 1;
    case 94:
      return 2;
    case 90:
      return 3;
    case 92:
      return 4;
    case 95:
      return 5;
    case 91:
      return 9;
    case 93:
      return 10;
    case 96:
      return 11;
    default:
      QelTrace(text::kJubaoOtherCertType, text::kJubaoGetCertType, cert_type);
      return 12;
  }
}

int CJubaoRealNameOpt::GetOnMachState(int event) {
  switch (event) {
    // Event 1 gives 8881, 0 gives 8882 and 2 gives 8883; anything else is traced and gives 0.
    case 1:
      return 8881;
    case 0:
      return 8882;
    case 2:
      return 8883;
    default:
      QelTrace(text::kJubaoUnknownState, text::kJubaoGetOnMachState, event);
      return 0;
  }
}

}  // namespace ostrel
