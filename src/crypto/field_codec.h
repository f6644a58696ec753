// The codec for database texts that the product stores encoded when the
// version configuration's field-encoding switch is set: each byte becomes its
// two upper-case hex digits, through the DES hex codec under the field key.
// The caller reads the switch and hands it in.
#ifndef OSTREL_CRYPTO_FIELD_CODEC_H_
#define OSTREL_CRYPTO_FIELD_CODEC_H_

#include <array>
#include <cstddef>
#include <memory>

namespace ostrel {

// Results live in a ring of kRingSize buffers owned by the codec: a result
// stays valid until kRingSize further results have been made or the codec is
// destroyed. Not for sharing between threads; each user keeps its own.
class FieldCodec {
 public:
  static constexpr size_t kRingSize = 1024;

  explicit FieldCodec(bool encoding_on) : encoding_on_(encoding_on) {}
  FieldCodec(const FieldCodec&) = delete;
  FieldCodec& operator=(const FieldCodec&) = delete;

  // The encoded text ("abc" gives "616263"), or `text` itself when the
  // switch is off.
  const char* Encode(const char* text);
  // The decoded text ("616263" gives "abc"), or `text` itself when the switch
  // is off. A trailing odd digit is dropped.
  const char* Decode(const char* text);

 private:
  // Puts a result into the next ring slot.
  const char* Keep(std::unique_ptr<char[]> result);

  const bool encoding_on_;
  std::array<std::unique_ptr<char[]>, kRingSize> ring_;
  size_t next_ = 0;
};

}  // namespace ostrel

#endif  // OSTREL_CRYPTO_FIELD_CODEC_H_
