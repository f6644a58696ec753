#include "centre/ipport_config.h"

#include <cstring>

#include "base/rejected_copy.h"
#include "crypto/crc32.h"
#include "crypto/rc4.h"
#include "crypto/sealed_file.h"
#include "platform/env.h"
#include "platform/file.h"

namespace ostrel {

namespace {

constexpr size_t kPayloadSize = offsetof(IPPORT_CONFIG, crc);

// Copies a field of `capacity` bytes (terminated or full) as a terminated
// text of at most size - 1 characters. 0 when the field is empty.
int CopyOut(const char* field, size_t capacity, char* out, size_t size) {
  size_t length = strnlen(field, capacity);
  if (out == nullptr || size == 0) return length == 0 ? 0 : 1;
  if (length >= size) length = size - 1;
  std::memcpy(out, field, length);
  out[length] = '\0';
  return length == 0 ? 0 : 1;
}

// Clears a field and copies at most `limit` characters of the text into it.
void CopyIn(char* field, size_t capacity, const char* text, size_t limit) {
  std::memset(field, 0, capacity);
  if (text != nullptr) std::memcpy(field, text, strnlen(text, limit));
}

}  // namespace

void SetIpPortDefaults(IPPORT_CONFIG* config) {
  std::memset(config, 0, sizeof *config);
  config->centre_port = kDefaultCentrePort;
  config->unknown_port_92 = 7777;
  config->unknown_port_96 = 4500;
  config->unknown_port_100 = 4501;
  config->unknown_port_104 = 6500;
  config->unknown_port_108 = 8001;
  config->unknown_value_112 = 2;
  config->unknown_flag_116 = 1;
  config->unknown_value_117 = 1001;
  config->unknown_count_187 = 2;
}

CIpPortConfig::CIpPortConfig() : record_(std::make_unique<IPPORT_CONFIG>()) {
  SetIpPortDefaults(record_.get());
  Load();
}

CIpPortConfig::~CIpPortConfig() = default;

std::string CIpPortConfig::FilePath() {
  return platform::JoinPath(platform::HostDirectory(), "ipportconfig.ini");
}

namespace {

// The record of the file at `path` when it is whole and checks.
bool ReadRecord(const std::string& path, IPPORT_CONFIG* record) {
  platform::File file;
  if (!file.Open(path, platform::File::Mode::kRead)) return false;
  auto sealed = std::make_unique<uint8_t[]>(sizeof(IPPORT_CONFIG));
  if (file.ReadAt(0, sealed.get(), sizeof(IPPORT_CONFIG)) != sizeof(IPPORT_CONFIG)) return false;
  auto plain = std::make_unique<IPPORT_CONFIG>();
  if (!Rc4FileKey(sealed.get(), sizeof(IPPORT_CONFIG), plain.get(), sizeof(IPPORT_CONFIG))) {
    return false;
  }
  if (Crc32(plain.get(), kPayloadSize) != plain->crc) return false;
  *record = *plain;
  return true;
}

}  // namespace

int CIpPortConfig::Load() { return ReadRecord(FilePath(), record_.get()) ? 1 : 0; }

int CIpPortConfig::Save() {
  const std::string path = FilePath();
  // A damaged file holds settings of the product's other programs that this
  // record (the defaults, or what was set on them) lacks: kept aside.
  if (platform::PathExists(path)) {
    auto current = std::make_unique<IPPORT_CONFIG>();
    if (!ReadRecord(path, current.get())) KeepRejectedCopy(path);
  }
  return SaveSealedFile(path, record_.get(), kPayloadSize).ok() ? 1 : 0;
}

int CIpPortConfig::GetBarId(char* out, size_t size) const {
  return CopyOut(record_->bar_id, sizeof record_->bar_id, out, size);
}

int CIpPortConfig::SetBarId(const char* text) {
  CopyIn(record_->bar_id, sizeof record_->bar_id, text, sizeof record_->bar_id);
  return Save();
}

int CIpPortConfig::GetCenterHost(char* out, size_t size) const {
  return CopyOut(record_->centre_host, sizeof record_->centre_host, out, size);
}

int CIpPortConfig::SetCenterHost(const char* text) {
  CopyIn(record_->centre_host, sizeof record_->centre_host, text, sizeof record_->centre_host);
  return Save();
}

int CIpPortConfig::GetCenterPort() const { return record_->centre_port; }

int CIpPortConfig::SetHostFromCafe(int value) {
  record_->host_from_cafe = value;
  return Save();
}

int CIpPortConfig::GetAuditIp(char* out, size_t size) const {
  return CopyOut(record_->audit_ip, sizeof record_->audit_ip, out, size);
}

int CIpPortConfig::SetAuditIp(const char* text) {
  CopyIn(record_->audit_ip, sizeof record_->audit_ip, text, sizeof record_->audit_ip - 1);
  return Save();
}

int CIpPortConfig::GetAuditPort() const { return record_->audit_port; }

int CIpPortConfig::SetAuditPort(int value) {
  record_->audit_port = value;
  return Save();
}

}  // namespace ostrel
