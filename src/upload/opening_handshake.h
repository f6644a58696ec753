// The opening of every exchange that needs the centre to know the cafe:
// connect, send the bar ID, wait for the centre's empty answer; the outcome
// goes to the status log.
#ifndef OSTREL_UPLOAD_OPENING_HANDSHAKE_H_
#define OSTREL_UPLOAD_OPENING_HANDSHAKE_H_

#include "centre/centre_client.h"

namespace ostrel {

// Status bytes of the status log.
inline constexpr unsigned char kStatusCentreReached = 1;
inline constexpr unsigned char kStatusCentreUnreachable = 2;

// 1 when connected and the centre accepted the bar ID; else 0. Every fifth
// failure since the last one logged is logged as unreachable. The
// connection stays as it is; the caller closes it.
int OpeningHandshake(CCenterClient* client, const char* host, int port);

}  // namespace ostrel

#endif  // OSTREL_UPLOAD_OPENING_HANDSHAKE_H_
