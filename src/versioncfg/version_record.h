// The version configuration record: the product's feature switches and
// parameters, 2540 bytes, shared with the configuration tool. Fields this
// library neither reads nor changes are kept as raw bytes ("tool_NNN", NNN
// being the offset) and must survive every load and save unchanged.
#ifndef OSTREL_VERSIONCFG_VERSION_RECORD_H_
#define OSTREL_VERSIONCFG_VERSION_RECORD_H_

#include <cstddef>
#include <cstdint>

namespace ostrel {

inline constexpr size_t kVersionRecordSize = 2540;
// Bytes covered by the checksum; the checksum itself follows.
inline constexpr size_t kVersionPayloadSize = 2536;
// The older format: 478 bytes of record plus their checksum, sealed.
inline constexpr size_t kOlderVersionFileSize = 482;
inline constexpr size_t kOlderVersionRecordSize = 478;

inline constexpr uint32_t kVersionNumber = 29;
inline constexpr uint32_t kDefaultAuditPort = 8998;
// 192.168.0.250 as stored: network byte order, first octet in the lowest byte.
inline constexpr uint32_t kDefaultAuditIp = 192u | 168u << 8 | 0u << 16 | 250u << 24;

inline constexpr size_t kIdTypeSlots = 10;
inline constexpr size_t kIdTypeSize = 10;

#pragma pack(push, 1)
struct VersionConfigRecord {
  uint32_t version_number;               // 0
  uint32_t cafedesk_edition;             // 4
  uint32_t provincial_centre;            // 8
  uint32_t opened_card_info;             // 12
  uint32_t temporary_cards_allowed;      // 16
  uint32_t restrict_minor_card_opening;  // 20
  uint32_t restrict_minor_logon;         // 24
  uint32_t provincial_card_check;        // 28
  uint32_t net110_required;              // 32
  uint32_t check_names;                  // 36
  uint32_t check_documents;              // 40
  uint32_t rc4_packets;                  // 44
  // Not 0: database fields are stored encoded.
  uint32_t field_encoding;                            // 48
  char selected_id_types[kIdTypeSlots][kIdTypeSize];  // 52, each up to 8 characters
  uint32_t selected_id_type_count;                    // 152, 0..10
  // 0 off; 1 a hardware-audit server is in use.
  uint32_t hardware_audit_mode;      // 156
  uint32_t fetch_ip_file_remotely;   // 160
  char remote_ip_file_url[101];      // 164
  uint32_t centre_failure_limit;     // 265
  uint32_t machine_report_interval;  // 269, seconds
  char remark[101];                  // 273
  // 0 makes start-up refuse.
  uint32_t initialised;             // 374
  uint32_t minor_age_limit;         // 378
  char destination_region[21];      // 382
  uint8_t wanxiang_no_password;     // 403
  uint8_t block_wanxiang_unlock;    // 404
  uint8_t reserved_405;             // 405
  char logon_url[31];               // 406, handed to the Sicent billing client
  uint16_t usable_billing_systems;  // 437, bit mask
  uint8_t automatic_update;         // 439
  uint8_t tool_440;                 // 440
  uint8_t version_number_copy;      // 441
  uint8_t card_opening_disabled;    // 442
  // 1: start-up copies bar ID and host IP from the cafe configuration.
  uint8_t bar_id_from_cafe_config;    // 443
  uint16_t reserved_444;              // 444
  uint8_t formal_cards_need_id_card;  // 446
  uint8_t fast_channel;               // 447
  uint8_t tool_448[3];                // 448
  // Not 0: the upload completes records from the barcode database.
  uint8_t barcode_enrichment;                // 451
  uint8_t tool_452;                          // 452
  uint8_t card_lookup_switch1;               // 453
  uint8_t tool_454[8];                       // 454
  uint8_t centre_restricts_temporary_cards;  // 462
  uint8_t card_lookup_switch2;               // 463
  uint16_t billing_system;                   // 464
  uint8_t tool_466[7];                       // 466
  uint8_t tool_473[15];                      // 473, a text
  uint8_t tool_488[3];                       // 488
  // Not 0: start-up takes the audit address from audit_port and audit_ip.
  uint8_t fixed_audit_address;  // 491
  uint32_t audit_port;          // 492
  uint32_t audit_ip;            // 496, network byte order
  // 3: the unactivated-card warning only for registration type 1.
  uint8_t registration_mode_gate;    // 500
  uint8_t unactivated_card_warning;  // 501
  uint8_t tool_502[2];               // 502
  uint16_t logoff_kind_switch;       // 504
  uint8_t tool_506[2];               // 506
  // 1 or 2: the citizen-ID-entry bridge is active.
  uint8_t citizen_id_entry;    // 508
  uint8_t tool_509[6];         // 509
  uint8_t machine_change_tip;  // 515
  uint8_t tool_516;            // 516
  // Mapped 1 to 2, 2 to 1, other to 0 in every uploaded record.
  uint8_t upload_kind;            // 517
  uint8_t tool_518[128];          // 518
  uint32_t machine_report_value;  // 646
  uint8_t tool_650[7];            // 650
  uint8_t audit_interface;        // 657
  uint8_t tool_658[85];           // 658
  uint32_t download_server_ip;    // 743, network byte order
  uint32_t warning_limit;         // 747
  uint8_t tool_751;               // 751
  uint8_t tool_752;               // 752, the tool's default is 1
  uint8_t tool_753[4];            // 753
  uint32_t download_server_port;  // 757
  uint8_t tool_761[95];           // 761
  uint8_t reserved_856[12];       // 856
  uint8_t tool_868[51];           // 868
  // Not 0: the Jubao bridge is active.
  uint8_t jubao;             // 919
  uint8_t tool_920[11];      // 920
  uint8_t unused_931[1605];  // 931
  uint32_t checksum;         // 2536, CRC-32 of bytes 0..2535
};
#pragma pack(pop)

static_assert(sizeof(VersionConfigRecord) == kVersionRecordSize);
static_assert(offsetof(VersionConfigRecord, field_encoding) == 48);
static_assert(offsetof(VersionConfigRecord, selected_id_types) == 52);
static_assert(offsetof(VersionConfigRecord, selected_id_type_count) == 152);
static_assert(offsetof(VersionConfigRecord, hardware_audit_mode) == 156);
static_assert(offsetof(VersionConfigRecord, remote_ip_file_url) == 164);
static_assert(offsetof(VersionConfigRecord, centre_failure_limit) == 265);
static_assert(offsetof(VersionConfigRecord, machine_report_interval) == 269);
static_assert(offsetof(VersionConfigRecord, remark) == 273);
static_assert(offsetof(VersionConfigRecord, initialised) == 374);
static_assert(offsetof(VersionConfigRecord, minor_age_limit) == 378);
static_assert(offsetof(VersionConfigRecord, destination_region) == 382);
static_assert(offsetof(VersionConfigRecord, wanxiang_no_password) == 403);
static_assert(offsetof(VersionConfigRecord, logon_url) == 406);
static_assert(offsetof(VersionConfigRecord, usable_billing_systems) == 437);
static_assert(offsetof(VersionConfigRecord, automatic_update) == 439);
static_assert(offsetof(VersionConfigRecord, version_number_copy) == 441);
static_assert(offsetof(VersionConfigRecord, bar_id_from_cafe_config) == 443);
static_assert(offsetof(VersionConfigRecord, formal_cards_need_id_card) == 446);
static_assert(offsetof(VersionConfigRecord, barcode_enrichment) == 451);
static_assert(offsetof(VersionConfigRecord, card_lookup_switch1) == 453);
static_assert(offsetof(VersionConfigRecord, centre_restricts_temporary_cards) == 462);
static_assert(offsetof(VersionConfigRecord, card_lookup_switch2) == 463);
static_assert(offsetof(VersionConfigRecord, billing_system) == 464);
static_assert(offsetof(VersionConfigRecord, tool_473) == 473);
static_assert(offsetof(VersionConfigRecord, fixed_audit_address) == 491);
static_assert(offsetof(VersionConfigRecord, audit_port) == 492);
static_assert(offsetof(VersionConfigRecord, audit_ip) == 496);
static_assert(offsetof(VersionConfigRecord, registration_mode_gate) == 500);
static_assert(offsetof(VersionConfigRecord, unactivated_card_warning) == 501);
static_assert(offsetof(VersionConfigRecord, logoff_kind_switch) == 504);
static_assert(offsetof(VersionConfigRecord, citizen_id_entry) == 508);
static_assert(offsetof(VersionConfigRecord, machine_change_tip) == 515);
static_assert(offsetof(VersionConfigRecord, upload_kind) == 517);
static_assert(offsetof(VersionConfigRecord, machine_report_value) == 646);
static_assert(offsetof(VersionConfigRecord, audit_interface) == 657);
static_assert(offsetof(VersionConfigRecord, download_server_ip) == 743);
static_assert(offsetof(VersionConfigRecord, warning_limit) == 747);
static_assert(offsetof(VersionConfigRecord, tool_752) == 752);
static_assert(offsetof(VersionConfigRecord, download_server_port) == 757);
static_assert(offsetof(VersionConfigRecord, reserved_856) == 856);
static_assert(offsetof(VersionConfigRecord, jubao) == 919);
static_assert(offsetof(VersionConfigRecord, unused_931) == 931);
static_assert(offsetof(VersionConfigRecord, checksum) == kVersionPayloadSize);

// Fills `record` with zeros and the product's defaults.
void SetVersionDefaults(VersionConfigRecord* record);

// The repairs made after every load: a zero version number copy, audit port
// or audit address takes its default.
void RepairVersionRecord(VersionConfigRecord* record);

}  // namespace ostrel

#endif  // OSTREL_VERSIONCFG_VERSION_RECORD_H_
