// Tests of the link to the centre that upload nothing: the bar-ID check and
// the port check.
#ifndef OSTREL_CENTRE_LINK_CHECKS_H_
#define OSTREL_CENTRE_LINK_CHECKS_H_

#include "centre/centre_client.h"

namespace ostrel {

// Sends the check text to the centre: 2 it answered "OK...", 1 "Error...",
// 0 no answer or any other.
int VerifyBarId(const char* host, int port, const char* check_text,
                const CentreTimeouts& timeouts = {}, uint8_t packet_version = kPacketVersion);

// 1 when a TCP connection to host:port can be made within 2 s, else 0; the
// matching text into `message`, at most `size` bytes, terminated when it fits.
int CheckPort(const char* host, int port, char* message, int size);

}  // namespace ostrel

#endif  // OSTREL_CENTRE_LINK_CHECKS_H_
