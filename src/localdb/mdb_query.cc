/*
 * Parses the one query shape the databases accept: SELECT * or COUNT(*) [AS name], FROM a table,
 * an optional WHERE column = 'value', and an optional semicolon. The result goes into an MdbQuery.
 * A Scanner keeps a position in the text and skips blanks before each token; each method either
 * takes its token and returns true or leaves the position at that token. ParseMdbQuery calls the
 * methods in the order of the grammar and fails unless the whole text is used.
 */
#include "localdb/mdb_query.h"

#include <strings.h>

namespace ostrel {

namespace {

// A cursor over the query text.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool AtEnd() {
    SkipSpace();
    return pos_ == text_.size();
  }

  // The keyword (letters only), case-insensitive, as a whole word.
  bool Keyword(std::string_view word) {
    SkipSpace();
    if (text_.size() - pos_ < word.size() ||
        strncasecmp(text_.data() + pos_, word.data(), word.size()) != 0) {
      return false;
    }
    size_t end = pos_ + word.size();
    // Whole word: "from" does not match the start of "fromage", because 'a' is a name character.
    if (end < text_.size() && IsNameChar(text_[end])) return false;
    pos_ = end;
    return true;
  }

  bool Symbol(char c) {
    SkipSpace();
    if (pos_ == text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  // A bare name of letters, digits and '_' (or bytes of a GBK character), or
  // any text within brackets.
  bool Name(std::string* name) {
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == '[') {
      size_t close = text_.find(']', pos_ + 1);
      // Empty brackets are rejected; the first ']' ends the name, so a bracketed name cannot
      // contain one.
      if (close == std::string_view::npos || close == pos_ + 1) return false;
      *name = text_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
      return true;
    }
    size_t end = pos_;
    while (end < text_.size() && IsNameChar(text_[end])) ++end;
    if (end == pos_) return false;
    *name = text_.substr(pos_, end - pos_);
    pos_ = end;
    return true;
  }

  // A text in single quotes; a doubled quote inside stands for one.
  bool Quoted(std::string* value) {
    SkipSpace();
    if (pos_ == text_.size() || text_[pos_] != '\'') return false;
    value->clear();
    for (size_t p = pos_ + 1; p < text_.size(); ++p) {
      if (text_[p] == '\'') {
        // Example: 'O''Neil' gives O'Neil; text with no closing quote fails.
        if (p + 1 < text_.size() && text_[p + 1] == '\'') {
          ++p;
        } else {
          pos_ = p + 1;
          return true;
        }
      }
      *value += text_[p];
    }
    return false;
  }

 private:
  static bool IsNameChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    // Every byte from 0x80 up counts, so names written in GBK parse without brackets.
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' ||
           u >= 0x80;
  }

  void SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\n')) {
      ++pos_;
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

bool ParseMdbQuery(std::string_view text, MdbQuery* query) {
  *query = {};
  Scanner s(text);
  if (!s.Keyword("select")) return false;
  if (s.Keyword("count")) {
    if (!s.Symbol('(') || !s.Symbol('*') || !s.Symbol(')')) return false;
    query->count = true;
    // The result column's name when no AS follows.
    query->count_name = "Expr1000";
    // An AS with no name after it fails the parse.
    if (s.Keyword("as") && !s.Name(&query->count_name)) return false;
  } else if (!s.Symbol('*')) {
    return false;
  }
  if (!s.Keyword("from") || !s.Name(&query->table)) return false;
  if (s.Keyword("where")) {
    query->has_filter = true;
    if (!s.Name(&query->column) || !s.Symbol('=') || !s.Quoted(&query->value)) return false;
  }
  // Any text after the filter, such as an ORDER BY, makes AtEnd false.
  s.Symbol(';');
  return s.AtEnd();
}

}  // namespace ostrel
