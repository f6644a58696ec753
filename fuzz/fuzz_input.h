// Splitting one fuzz input into a few texts and the file behind them.
#ifndef OSTREL_FUZZ_FUZZ_INPUT_H_
#define OSTREL_FUZZ_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ostrel::fuzz {

// Takes the text up to the next zero byte off the front of `rest`; the whole
// rest when there is none.
inline std::string_view TakeField(std::string_view* rest) {
  const size_t end = rest->find('\0');
  std::string_view field = rest->substr(0, end);
  rest->remove_prefix(end == std::string_view::npos ? rest->size() : end + 1);
  return field;
}

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace ostrel::fuzz

#endif  // OSTREL_FUZZ_FUZZ_INPUT_H_
