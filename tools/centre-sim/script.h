// What centre-sim answers: for each kind of packet a list of answers used in
// turn, the last one repeating.
#ifndef OSTREL_TOOLS_CENTRE_SIM_SCRIPT_H_
#define OSTREL_TOOLS_CENTRE_SIM_SCRIPT_H_

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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

class Script {
 public:
  Script();

  // "KIND=ANSWER[,ANSWER...]"; false with a reason in `error`. The first
  // rule for a kind replaces its default answer, later ones add theirs.
  bool Add(std::string_view rule, std::string* error);
  // The next answer for a packet of this kind.
  Answer Next(Kind kind);

 private:
  struct Queue {
    std::vector<Answer> answers;
    size_t used = 0;
  };
  std::mutex mutex_;
  std::map<Kind, Queue> queues_;
  std::set<Kind> scripted_;
};

}  // namespace ostrel::centre_sim

#endif  // OSTREL_TOOLS_CENTRE_SIM_SCRIPT_H_
