/*
 * Defines hwaudit-sim's side of the shared answer script. It supplies the kind names accepted in
 * rules, the parser for each comma-separated answer word, and the mapping from a request's first
 * byte to its kind. The Script constructor hands the name table and ParseAnswer to AnswerScript,
 * and makes only the other kind default to close.
 */
#include "script.h"

#include <optional>
#include <utility>

#include "platform/encoding.h"

namespace ostrel::hwaudit_sim {
namespace {

// The names a rule may use before '='; KindName looks names up here too.
constexpr Script::KindName kKinds[] = {
    {Kind::kEvent, "event"},     {Kind::kReg, "reg"},     {Kind::kIdentity, "identity"},
    {Kind::kNotices, "notices"}, {Kind::kOther, "other"},
};

// Splits the word at its first ':'. Text keeps everything after it, colons included, as GBK. The
// counted words need a whole number up to 1 << 20 (1048576), so "bytes:1048577" fails, and split
// must be above zero. A plain word may have no ':' at all, so "ok:" fails even with nothing after
// the colon.
bool ParseAnswer(std::string_view word, Answer* answer) {
  using Type = Answer::Type;
  const std::string_view name = word.substr(0, word.find(':'));
  const bool has_arg = name.size() < word.size();
  const std::string_view arg = has_arg ? word.substr(name.size() + 1) : "";
  if (name == "text") {
    answer->type = Type::kText;
    std::optional<std::string> gbk = platform::Utf8ToGbk(arg);
    if (!gbk) return false;
    answer->text = std::move(*gbk);
    return true;
  }
  static constexpr std::pair<std::string_view, Type> kCounted[] = {
      {"bytes", Type::kBytes}, {"split", Type::kSplit}, {"short", Type::kShort}};
  for (const auto& [n, type] : kCounted) {
    if (name == n) {
      answer->type = type;
      return tools::ParseWholeNumber(arg, &answer->value) && answer->value <= (1u << 20) &&
             (type != Type::kSplit || answer->value > 0);
    }
  }
  if (has_arg) return false;
  static constexpr std::pair<std::string_view, Type> kPlain[] = {
      {"ok", Type::kOk},
      {"act", Type::kAct},
      {"off", Type::kOff},
      {"none", Type::kNone},
      {"close", Type::kClose},
      {"stall", Type::kStall},
      {"unterminated", Type::kUnterminated},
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
  // A kind missing from kKinds is named "other".
  return "other";
}

// The first byte of a request selects its kind; any value not listed is kOther.
Kind KindOf(uint8_t first_byte) {
  switch (first_byte) {
    case 36:
      return Kind::kEvent;
    case 38:
      return Kind::kReg;
    case 64:
      return Kind::kIdentity;
    case 33:
      return Kind::kNotices;
    default:
      return Kind::kOther;
  }
}

// Only the other kind gets a default, and that is close. Event, reg, identity and notices with no
// rule get a default-made Answer from Next, which is kOk.
Script::Script() : Base(kKinds, ParseAnswer) {
  Answer close;
  close.type = Answer::Type::kClose;
  SetDefault(Kind::kOther, close);
}

}  // namespace ostrel::hwaudit_sim
