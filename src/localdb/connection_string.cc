#include "localdb/connection_string.h"

#include <strings.h>

#include <algorithm>

namespace ostrel {

namespace {

std::string_view Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool KeyIs(std::string_view key, std::string_view name) {
  return key.size() == name.size() && strncasecmp(key.data(), name.data(), key.size()) == 0;
}

// Reads the value that starts at *pos and sets *pos past the ';' that ends it.
bool ReadValue(std::string_view text, size_t* pos, std::string* value) {
  size_t p = std::min(text.find_first_not_of(" \t", *pos), text.size());
  if (p < text.size() && (text[p] == '"' || text[p] == '\'')) {
    char quote = text[p++];
    for (;;) {
      if (p >= text.size()) return false;
      if (text[p] == quote) {
        if (p + 1 >= text.size() || text[p + 1] != quote) break;
        ++p;  // a doubled quote
      }
      *value += text[p++];
    }
    size_t end = std::min(text.find(';', ++p), text.size());
    if (!Trim(text.substr(p, end - p)).empty()) return false;
    *pos = end + 1;
    return true;
  }
  size_t end = std::min(text.find(';', p), text.size());
  *value = Trim(text.substr(p, end - p));
  *pos = end + 1;
  return true;
}

}  // namespace

bool ParseConnectionString(std::string_view text, ConnectionString* out) {
  *out = {};
  size_t pos = 0;
  while (pos < text.size()) {
    size_t stop = std::min(text.find_first_of("=;", pos), text.size());
    if (stop == text.size() || text[stop] == ';') {  // nothing but spaces allowed here
      if (!Trim(text.substr(pos, stop - pos)).empty()) return false;
      pos = stop + 1;
      continue;
    }
    std::string_view key = Trim(text.substr(pos, stop - pos));
    pos = stop + 1;
    std::string value;
    if (!ReadValue(text, &pos, &value)) return false;
    if (KeyIs(key, "Provider")) {
      out->provider = std::move(value);
    } else if (KeyIs(key, "Data Source")) {
      out->data_source = std::move(value);
    } else if (KeyIs(key, "Jet OLEDB:Database Password")) {
      out->password = std::move(value);
    }
  }
  return true;
}

}  // namespace ostrel
