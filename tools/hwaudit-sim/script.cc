#include "script.h"

#include <charconv>
#include <optional>
#include <utility>

#include "platform/encoding.h"

namespace ostrel::hwaudit_sim {
namespace {

constexpr std::pair<Kind, const char*> kKinds[] = {
    {Kind::kEvent, "event"},     {Kind::kReg, "reg"},     {Kind::kIdentity, "identity"},
    {Kind::kNotices, "notices"}, {Kind::kOther, "other"},
};

bool ParseNumber(std::string_view text, uint32_t* value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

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
      return ParseNumber(arg, &answer->value) && answer->value <= (1u << 20) &&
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
  return "other";
}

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

bool Script::Add(std::string_view rule, std::string* error) {
  const size_t eq = rule.find('=');
  if (eq == std::string_view::npos) {
    *error = "expected KIND=ANSWER[,ANSWER...]";
    return false;
  }
  const std::string_view kind_name = rule.substr(0, eq);
  std::optional<Kind> kind;
  for (const auto& [k, name] : kKinds) {
    if (kind_name == name) kind = k;
  }
  if (!kind) {
    *error = "unknown kind '" + std::string(kind_name) + "'";
    return false;
  }
  std::vector<Answer> answers;
  std::string_view rest = rule.substr(eq + 1);
  while (!rest.empty()) {
    // A text takes the rest of the rule, commas and all.
    const size_t comma = rest.starts_with("text:") ? std::string_view::npos : rest.find(',');
    const std::string_view word = rest.substr(0, comma);
    Answer answer;
    if (!ParseAnswer(word, &answer)) {
      *error = "bad answer '" + std::string(word) + "'";
      return false;
    }
    answers.push_back(std::move(answer));
    rest = comma == std::string_view::npos ? "" : rest.substr(comma + 1);
  }
  if (answers.empty()) {
    *error = "no answer";
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  Queue& queue = queues_[*kind];
  if (scripted_.insert(*kind).second) queue.answers.clear();
  queue.answers.insert(queue.answers.end(), answers.begin(), answers.end());
  return true;
}

Answer Script::Next(Kind kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  Queue& queue = queues_[kind];
  if (queue.answers.empty()) {
    Answer none;
    none.type = kind == Kind::kOther ? Answer::Type::kClose : Answer::Type::kOk;
    return none;
  }
  const Answer& answer = queue.answers[std::min(queue.used, queue.answers.size() - 1)];
  ++queue.used;
  return answer;
}

}  // namespace ostrel::hwaudit_sim
