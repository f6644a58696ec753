// The handshake export: the opening handshake alone, closed with its marker,
// and a notice to the "DummyPolice" window on every second failure.
#ifndef OSTREL_UPLOAD_HANDSHAKE_H_
#define OSTREL_UPLOAD_HANDSHAKE_H_

#include <cstddef>
#include <cstdint>

#include "centre/centre_client.h"

namespace ostrel {

// What the notice carries: the text, zero-padded to a block of this size,
// under this data word.
inline constexpr uint64_t kNoticeDataKind = 1234;
inline constexpr size_t kNoticeSize = 1024;
inline constexpr int64_t kNoticeTimeoutMs = 1000;

// The opening handshake and its close marker: 1 when the centre accepted.
int HandShake(const char* host, int port, const CentreTimeouts& timeouts = {});

}  // namespace ostrel

#endif  // OSTREL_UPLOAD_HANDSHAKE_H_
