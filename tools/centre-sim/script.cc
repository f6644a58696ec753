/*
 * Names the packet kinds and parses the answer words of centre-sim's rules, and hands both to the
 * Base that Script is built on. KindName reads the same table given to the base, so the words in
 * rules and the names in log lines come from one list. Script's constructor then overrides the
 * defaults for two kinds.
 */
#include "script.h"

#include "platform/encoding.h"

namespace ostrel::centre_sim {

namespace {

constexpr Script::KindName kKinds[] = {
    {Kind::kHandShake, "handshake"}, {Kind::kHandShakeEnd, "handshake-close"},
    {Kind::kCheck, "check"},         {Kind::kUpLog, "uplog"},
    {Kind::kUpEnd, "upend"},         {Kind::kMachine, "machine"},
    {Kind::kOther, "other"},
};

// Splits the word at the first colon only, so text:a:b keeps "a:b" as its text. Returns false for
// an unknown word or a bad argument, and the type may already have been set by then.
bool ParseAnswer(std::string_view word, Answer* answer) {
  using Type = Answer::Type;
  std::string_view name = word.substr(0, word.find(':'));
  std::string_view arg = name.size() < word.size() ? word.substr(name.size() + 1) : "";
  if (name == "text") {
    answer->type = Type::kText;
    // The text is converted from UTF-8 to GBK here, and a text that GBK cannot hold is refused.
    std::optional<std::string> gbk = platform::Utf8ToGbk(arg);
    if (!gbk) return false;
    answer->text = std::move(*gbk);
    return true;
  }
  if (name == "command") {
    answer->type = Type::kCommand;
    return tools::ParseWholeNumber(arg, &answer->value) && answer->value <= 0xFF;
  }
  // The bytes sent are built in memory; the length announced may be anything.
  constexpr uint32_t kMaxSent = 16 << 20;
  if (name == "oversize") {
    answer->type = Type::kOversize;
    // This preset means oversize with no number sends 6000 bytes.
    answer->value = 6000;
    return arg.empty() ||
           (tools::ParseWholeNumber(arg, &answer->value) && answer->value <= kMaxSent);
  }
  // partial:100:10 passes. partial:10:100 fails, because it would send more than it announces, and
  // the part that is sent is held to 16 MiB.
  if (name == "partial") {
    answer->type = Type::kPartial;
    size_t colon = arg.find(':');
    return colon != std::string_view::npos &&
           tools::ParseWholeNumber(arg.substr(0, colon), &answer->value) &&
           tools::ParseWholeNumber(arg.substr(colon + 1), &answer->sent) &&
           answer->sent <= answer->value && answer->sent <= kMaxSent;
  }
  // The plain words take no argument.
  if (!arg.empty()) return false;
  static constexpr std::pair<std::string_view, Type> kPlain[] = {
      {"ok", Type::kOk},     {"error", Type::kError}, {"empty", Type::kEmpty},
      {"none", Type::kNone}, {"stall", Type::kStall}, {"close", Type::kClose},
  };
  for (const auto& [n, type] : kPlain) {
    if (name == n) {
      answer->type = type;
      return true;
    }
  }
  return false;
}

}  // namespace

const char* KindName(Kind kind) {
  for (const auto& [k, name] : kKinds) {
    if (k == kind) return name;
  }
  // A kind missing from the table is named "other".
  return "other";
}

Script::Script() : Base(kKinds, ParseAnswer) {
  // The centre that accepts everything; the close marker awaits no answer.
  Answer none;
  none.type = Answer::Type::kNone;
  SetDefault(Kind::kHandShakeEnd, none);
  SetDefault(Kind::kOther, none);
}

}  // namespace ostrel::centre_sim
