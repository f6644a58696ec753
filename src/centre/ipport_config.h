// The address configuration "ipportconfig.ini" in the host directory: the
// cafe's bar ID, the centre's host and port, the hardware-audit server. Other
// programs of the product share the file, so every field is kept as read.
#ifndef OSTREL_CENTRE_IPPORT_CONFIG_H_
#define OSTREL_CENTRE_IPPORT_CONFIG_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ostrel {

// Fields named unknown_<offset> belong to other programs of the product; they
// are kept as read and never interpreted here.
#pragma pack(push, 1)
struct IPPORT_CONFIG {
  char bar_id[16];  // 16 characters fill it without a terminator
  char unknown_text_16[36];
  char centre_host[36];  // dotted IPv4 or a host name
  int32_t centre_port;
  int32_t unknown_port_92;
  int32_t unknown_port_96;
  int32_t unknown_port_100;
  int32_t unknown_port_104;
  int32_t unknown_port_108;
  int32_t unknown_value_112;
  uint8_t unknown_flag_116;
  int32_t unknown_value_117;
  int32_t host_from_cafe;  // 1 once the centre host came from the cafe configuration
  char unknown_text_125[31];
  char unknown_text_156[31];
  uint8_t unknown_count_187;
  char unknown_text_188[100];
  char audit_ip[20];  // hardware-audit server, dotted, at most 19 characters
  int32_t audit_port;
  uint8_t unknown_bytes_312[16];
  int32_t unknown_value_328;
  uint16_t unknown_value_332;
  uint8_t zero_334[10094];
  uint32_t crc;  // CRC-32 of everything before it
};
#pragma pack(pop)
static_assert(sizeof(IPPORT_CONFIG) == 10432);
static_assert(offsetof(IPPORT_CONFIG, unknown_text_16) == 16);
static_assert(offsetof(IPPORT_CONFIG, centre_host) == 52);
static_assert(offsetof(IPPORT_CONFIG, centre_port) == 88);
static_assert(offsetof(IPPORT_CONFIG, unknown_port_92) == 92);
static_assert(offsetof(IPPORT_CONFIG, unknown_port_108) == 108);
static_assert(offsetof(IPPORT_CONFIG, unknown_value_112) == 112);
static_assert(offsetof(IPPORT_CONFIG, unknown_flag_116) == 116);
static_assert(offsetof(IPPORT_CONFIG, unknown_value_117) == 117);
static_assert(offsetof(IPPORT_CONFIG, host_from_cafe) == 121);
static_assert(offsetof(IPPORT_CONFIG, unknown_text_125) == 125);
static_assert(offsetof(IPPORT_CONFIG, unknown_text_156) == 156);
static_assert(offsetof(IPPORT_CONFIG, unknown_count_187) == 187);
static_assert(offsetof(IPPORT_CONFIG, unknown_text_188) == 188);
static_assert(offsetof(IPPORT_CONFIG, audit_ip) == 288);
static_assert(offsetof(IPPORT_CONFIG, audit_port) == 308);
static_assert(offsetof(IPPORT_CONFIG, unknown_bytes_312) == 312);
static_assert(offsetof(IPPORT_CONFIG, unknown_value_328) == 328);
static_assert(offsetof(IPPORT_CONFIG, unknown_value_332) == 332);
static_assert(offsetof(IPPORT_CONFIG, zero_334) == 334);
static_assert(offsetof(IPPORT_CONFIG, crc) == 10428);

inline constexpr int kDefaultCentrePort = 5000;

// The record with its defaults.
void SetIpPortDefaults(IPPORT_CONFIG* config);

// One view of the file, read when constructed; every setter saves at once.
// Getters copy at most size - 1 characters and terminate them.
class CIpPortConfig {
 public:
  CIpPortConfig();  // the defaults, then Load()
  ~CIpPortConfig();
  CIpPortConfig(const CIpPortConfig&) = delete;
  CIpPortConfig& operator=(const CIpPortConfig&) = delete;

  // 1 when the file was read and its checksum matched; otherwise 0 and the
  // record keeps what it had. A file shorter than the record is ignored; of
  // a longer one only the record's length is read.
  int Load();
  // 1 when the file was replaced (atomically) by the record; 0 otherwise. A
  // file there that does not check is first kept as "ipportconfig.ini.bad".
  int Save();

  int GetBarId(char* out, size_t size) const;  // 0 when empty
  int SetBarId(const char* text);              // at most 16 characters
  int GetCenterHost(char* out, size_t size) const;
  int SetCenterHost(const char* text);  // at most 36 characters
  int GetCenterPort() const;
  int SetHostFromCafe(int value);
  int GetAuditIp(char* out, size_t size) const;
  int SetAuditIp(const char* text);  // at most 19 characters
  int GetAuditPort() const;
  int SetAuditPort(int value);

  // The whole record, for tools that show or edit every field.
  const IPPORT_CONFIG& record() const { return *record_; }
  IPPORT_CONFIG* mutable_record() { return record_.get(); }

  // "<host directory>/ipportconfig.ini".
  static std::string FilePath();

 private:
  std::unique_ptr<IPPORT_CONFIG> record_;
};

}  // namespace ostrel

#endif  // OSTREL_CENTRE_IPPORT_CONFIG_H_
