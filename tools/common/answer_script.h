// What a simulator answers: for each kind of request a list of answers used
// in turn, the last one repeating. Shared by centre-sim and hwaudit-sim; each
// brings its kinds and its own answer parser.
#ifndef OSTREL_TOOLS_COMMON_ANSWER_SCRIPT_H_
#define OSTREL_TOOLS_COMMON_ANSWER_SCRIPT_H_

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::tools {

// A whole decimal number, nothing before or after it.
inline bool ParseWholeNumber(std::string_view text, uint32_t* value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

template <typename Kind, typename Answer>
class AnswerScript {
 public:
  using KindName = std::pair<Kind, const char*>;
  using Parser = bool (*)(std::string_view word, Answer* answer);

  AnswerScript(std::span<const KindName> kinds, Parser parse) : kinds_(kinds), parse_(parse) {}

  // What a kind answers until a rule names it.
  void SetDefault(Kind kind, Answer answer) { queues_[kind].answers = {std::move(answer)}; }

  // "KIND=ANSWER[,ANSWER...]"; false with a reason in `error`. The first
  // rule for a kind replaces its default answer, later ones add theirs.
  bool Add(std::string_view rule, std::string* error) {
    const size_t eq = rule.find('=');
    const std::string_view name = rule.substr(0, eq);
    const KindName* kind = nullptr;
    for (const KindName& k : kinds_) {
      if (name == k.second) kind = &k;
    }
    if (eq == std::string_view::npos || kind == nullptr) {
      *error = "expected KIND=ANSWER[,ANSWER...] with KIND one of";
      for (const auto& [k, n] : kinds_) *error += std::string(" ") + n;
      *error += ": " + std::string(rule);
      return false;
    }
    std::vector<Answer> answers;
    std::string_view rest = rule.substr(eq + 1);
    while (!rest.empty()) {
      // A text answer runs to the end of the rule, so it may hold commas.
      const size_t comma = rest.starts_with("text:") ? std::string_view::npos : rest.find(',');
      const std::string_view word = rest.substr(0, comma);
      Answer answer;
      if (!parse_(word, &answer)) {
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
    Queue& queue = queues_[kind->first];
    if (scripted_.insert(kind->first).second) queue.answers.clear();
    queue.answers.insert(queue.answers.end(), answers.begin(), answers.end());
    return true;
  }

  // Every rule of a file, one a line; blank lines and # comments are skipped.
  bool AddFile(const char* path, std::string* error) {
    std::ifstream in(path);
    if (!in.good()) {
      *error = "cannot read the file";
      return false;
    }
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      if (!Add(line, error)) return false;
    }
    return true;
  }

  // The next answer for a request of this kind; a kind with no default and
  // no rule answers with a default-made Answer.
  Answer Next(Kind kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    Queue& queue = queues_[kind];
    if (queue.answers.empty()) return Answer{};
    const Answer& answer = queue.answers[std::min(queue.used, queue.answers.size() - 1)];
    ++queue.used;
    return answer;
  }

 private:
  struct Queue {
    std::vector<Answer> answers;
    size_t used = 0;
  };
  const std::span<const KindName> kinds_;
  const Parser parse_;
  std::mutex mutex_;
  std::map<Kind, Queue> queues_;
  std::set<Kind> scripted_;
};

// Lines to standard output, whole, from any thread.
class LineLog {
 public:
  void Line(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

 private:
  std::mutex mutex_;
};

}  // namespace ostrel::tools

#endif  // OSTREL_TOOLS_COMMON_ANSWER_SCRIPT_H_
