#include "script.h"

#include <charconv>

#include "platform/encoding.h"

namespace ostrel::centre_sim {

namespace {

struct KindEntry {
  Kind kind;
  const char* name;
};
constexpr KindEntry kKinds[] = {
    {Kind::kHandShake, "handshake"}, {Kind::kHandShakeEnd, "handshake-close"},
    {Kind::kCheck, "check"},         {Kind::kUpLog, "uplog"},
    {Kind::kUpEnd, "upend"},         {Kind::kMachine, "machine"},
    {Kind::kOther, "other"},
};

bool ParseNumber(std::string_view text, uint32_t* value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseAnswer(std::string_view word, Answer* answer) {
  using Type = Answer::Type;
  std::string_view name = word.substr(0, word.find(':'));
  std::string_view arg = name.size() < word.size() ? word.substr(name.size() + 1) : "";
  if (name == "text") {
    answer->type = Type::kText;
    std::optional<std::string> gbk = platform::Utf8ToGbk(arg);
    if (!gbk) return false;
    answer->text = std::move(*gbk);
    return true;
  }
  if (name == "command") {
    answer->type = Type::kCommand;
    return ParseNumber(arg, &answer->value) && answer->value <= 0xFF;
  }
  // The bytes sent are built in memory; the length announced may be anything.
  constexpr uint32_t kMaxSent = 16 << 20;
  if (name == "oversize") {
    answer->type = Type::kOversize;
    answer->value = 6000;
    return arg.empty() || (ParseNumber(arg, &answer->value) && answer->value <= kMaxSent);
  }
  if (name == "partial") {
    answer->type = Type::kPartial;
    size_t colon = arg.find(':');
    return colon != std::string_view::npos && ParseNumber(arg.substr(0, colon), &answer->value) &&
           ParseNumber(arg.substr(colon + 1), &answer->sent) && answer->sent <= answer->value &&
           answer->sent <= kMaxSent;
  }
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
  for (const KindEntry& e : kKinds) {
    if (e.kind == kind) return e.name;
  }
  return "other";
}

Script::Script() {
  // The centre that accepts everything; the close marker awaits no answer.
  Answer none;
  none.type = Answer::Type::kNone;
  for (const KindEntry& e : kKinds) queues_[e.kind].answers = {Answer{}};
  queues_[Kind::kHandShakeEnd].answers = {none};
  queues_[Kind::kOther].answers = {none};
}

bool Script::Add(std::string_view rule, std::string* error) {
  size_t eq = rule.find('=');
  std::string_view name = rule.substr(0, eq);
  const KindEntry* entry = nullptr;
  for (const KindEntry& e : kKinds) {
    if (name == e.name) entry = &e;
  }
  if (eq == std::string_view::npos || entry == nullptr) {
    *error =
        "expected KIND=ANSWER[,ANSWER...] with KIND one of handshake, handshake-close, "
        "check, uplog, upend, machine, other: " +
        std::string(rule);
    return false;
  }
  std::vector<Answer> answers;
  std::string_view rest = rule.substr(eq + 1);
  // A text answer runs to the end of the rule, so it may hold commas.
  while (!rest.empty()) {
    size_t comma = rest.starts_with("text:") ? std::string_view::npos : rest.find(',');
    std::string_view word = rest.substr(0, comma);
    Answer answer;
    if (!ParseAnswer(word, &answer)) {
      *error = "unknown answer: " + std::string(word);
      return false;
    }
    answers.push_back(std::move(answer));
    rest = comma == std::string_view::npos ? "" : rest.substr(comma + 1);
  }
  if (answers.empty()) {
    *error = "no answer given: " + std::string(rule);
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // The first rule for a kind replaces its default; later ones add to it.
  Queue& q = queues_[entry->kind];
  if (scripted_.insert(entry->kind).second) q.answers.clear();
  q.answers.insert(q.answers.end(), answers.begin(), answers.end());
  return true;
}

Answer Script::Next(Kind kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  Queue& q = queues_[kind];
  Answer a = q.answers[std::min(q.used, q.answers.size() - 1)];
  ++q.used;
  return a;
}

}  // namespace ostrel::centre_sim
