// The framing of every exchange with the city centre: an 8-byte head, then
// `length` body bytes. Multi-byte fields of the head are big-endian.
#ifndef OSTREL_CENTRE_PACKET_H_
#define OSTREL_CENTRE_PACKET_H_

#include <cstddef>
#include <cstdint>

#include "base/byte_order.h"

namespace ostrel {

#pragma pack(push, 1)
struct PACKET_HEAD {
  uint8_t magic;         // 'X'
  uint8_t version;       // kPacketVersion ('X' in the two markers)
  uint8_t command;       // kCmd*
  uint8_t magic2;        // 'X' (0 in the handshake-close marker)
  uint8_t length_be[4];  // body length, network byte order
};
#pragma pack(pop)
static_assert(sizeof(PACKET_HEAD) == 8);
static_assert(offsetof(PACKET_HEAD, command) == 2);
static_assert(offsetof(PACKET_HEAD, length_be) == 4);

inline constexpr uint8_t kPacketMagic = 0x58;
inline constexpr uint8_t kPacketVersion = 0x1E;
// The older build's requests carry this version instead.
inline constexpr uint8_t kOlderPacketVersion = 0x0E;

inline constexpr uint8_t kCmdCheckVer = 2;
inline constexpr uint8_t kCmdHandShake = 4;
inline constexpr uint8_t kCmdUpLog = 5;
inline constexpr uint8_t kCmdMachineInfo = 6;
inline constexpr uint8_t kCmdUpFinish = 0x58;  // the centre's final acknowledgement

// Complete packets without a body.
inline constexpr uint8_t kHandShakeEndMarker[8] = {0x00, 0x58, 0x04, 0x00, 0, 0, 0, 0};
inline constexpr uint8_t kUpEndMarker[8] = {0x58, 0x58, 0x05, 0x58, 0, 0, 0, 0};

// One packet, head and body, in the fixed buffer of a connection.
inline constexpr size_t kPacketBufferSize = 5008;
inline constexpr size_t kMaxBodyLength = kPacketBufferSize - sizeof(PACKET_HEAD);

inline PACKET_HEAD MakePacketHead(uint8_t command, uint32_t length,
                                  uint8_t version = kPacketVersion) {
  PACKET_HEAD head{kPacketMagic, version, command, kPacketMagic, {}};
  StoreBigEndian32(head.length_be, length);
  return head;
}

inline uint32_t PacketBodyLength(const PACKET_HEAD& head) {
  return LoadBigEndian32(head.length_be);
}

}  // namespace ostrel

#endif  // OSTREL_CENTRE_PACKET_H_
