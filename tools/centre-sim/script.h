// What centre-sim answers: for each kind of packet a list of answers used in
// turn, the last one repeating.
#ifndef OSTREL_TOOLS_CENTRE_SIM_SCRIPT_H_
#define OSTREL_TOOLS_CENTRE_SIM_SCRIPT_H_

#include <cstdint>
#include <string>

#include "answer_script.h"

namespace ostrel::centre_sim {

enum class Kind { kHandShake, kHandShakeEnd, kCheck, kUpLog, kUpEnd, kMachine, kOther };

const char* KindName(Kind kind);

struct Answer {
  enum class Type {
    kOk,        // the kind's positive answer
    kError,     // the kind's negative answer
    kText,      // a reply carrying `text`
    kEmpty,     // a head with length 0
    kCommand,   // a head with length 0 and command byte `value`
    kOversize,  // a reply of `value` body bytes beginning "OK"
    kPartial,   // a head announcing `value` bytes, `sent` of them, then close
    kNone,      // no reply; go on reading
    kStall,     // no reply to this or any later packet of the connection
    kClose,     // close the connection without a reply
  };
  Type type = Type::kOk;
  std::string text;  // GBK
  uint32_t value = 0;
  uint32_t sent = 0;
};

class Script : public tools::AnswerScript<Kind, Answer> {
 public:
  using Base = tools::AnswerScript<Kind, Answer>;
  Script();
};

}  // namespace ostrel::centre_sim

#endif  // OSTREL_TOOLS_CENTRE_SIM_SCRIPT_H_
