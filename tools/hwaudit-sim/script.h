// What hwaudit-sim answers: for each kind of request a list of answers used
// in turn, the last one repeating.
#ifndef OSTREL_TOOLS_HWAUDIT_SIM_SCRIPT_H_
#define OSTREL_TOOLS_HWAUDIT_SIM_SCRIPT_H_

#include <cstdint>
#include <string>

#include "answer_script.h"

namespace ostrel::hwaudit_sim {

enum class Kind { kEvent, kReg, kIdentity, kNotices, kOther };

const char* KindName(Kind kind);
Kind KindOf(uint8_t first_byte);

struct Answer {
  enum class Type {
    kOk,            // "OK"; the whole identity; every notice, then close
    kAct,           // "ACT"
    kOff,           // "OFF"
    kText,          // `text`
    kBytes,         // `value` bytes of 'x'
    kSplit,         // the kind's positive answer in pieces of `value` bytes
    kShort,         // identity: its first `value` bytes; notices: every
                    // notice and `value` bytes of one more; then close
    kUnterminated,  // identity with every text slot filled to its end
    kNone,          // no reply; the connection stays until the client closes
    kClose,         // close without a reply
    kStall,         // the request is not even read; the connection stays
  };
  Type type = Type::kOk;
  std::string text;  // GBK
  uint32_t value = 0;
};

class Script : public tools::AnswerScript<Kind, Answer> {
 public:
  using Base = tools::AnswerScript<Kind, Answer>;
  Script();
};

}  // namespace ostrel::hwaudit_sim

#endif  // OSTREL_TOOLS_HWAUDIT_SIM_SCRIPT_H_
