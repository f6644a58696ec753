/*
 * Describes each named field of the version record by name, byte offset, size, kind and label in
 * one static table, and reads and writes a record's bytes through those descriptions. Lookups walk
 * the table in order. The number accessors build little-endian values byte by byte, and the text
 * accessors treat a field, or one ID-type slot, as a fixed-size zero-terminated text. The
 * accessors rely on a field taken from this table, so that its offset and size match the packed
 * record.
 */
#include "versioncfg/version_fields.h"

#include <cstring>

#include "base/fixed_text.h"
#include "text/versioncfg_texts.h"

namespace ostrel {

namespace {

// Offset and size come from the record's own layout, so a moved or resized member carries its
// entry with it. The member name, stringized, becomes the name FindVersionField matches.
#define OSTREL_FIELD(member, kind, label)                                                \
  VersionField {                                                                         \
#member, offsetof(VersionConfigRecord, member), sizeof(VersionConfigRecord::member), \
        FieldKind::kind, label                                                           \
  }

// Entries follow the record's offsets. The tool_, reserved and unused bytes and the checksum have
// no entry, so tools working through this table leave them as they are. An empty label marks a
// field that has no label text.
const VersionField kFields[] = {
    OSTREL_FIELD(version_number, kNumber, text::kLabelVersionNumber),
    OSTREL_FIELD(cafedesk_edition, kNumber, text::kLabelCafedeskEdition),
    OSTREL_FIELD(provincial_centre, kNumber, text::kLabelProvincialCentre),
    OSTREL_FIELD(opened_card_info, kNumber, text::kLabelOpenedCardInfo),
    OSTREL_FIELD(temporary_cards_allowed, kNumber, text::kLabelTemporaryCardsAllowed),
    OSTREL_FIELD(restrict_minor_card_opening, kNumber, text::kLabelRestrictMinorCardOpening),
    OSTREL_FIELD(restrict_minor_logon, kNumber, text::kLabelRestrictMinorLogon),
    OSTREL_FIELD(provincial_card_check, kNumber, text::kLabelProvincialCardCheck),
    OSTREL_FIELD(net110_required, kNumber, text::kLabelNet110Required),
    OSTREL_FIELD(check_names, kNumber, text::kLabelCheckNames),
    OSTREL_FIELD(check_documents, kNumber, text::kLabelCheckDocuments),
    OSTREL_FIELD(rc4_packets, kNumber, text::kLabelRc4Packets),
    OSTREL_FIELD(field_encoding, kNumber, text::kLabelFieldEncoding),
    OSTREL_FIELD(selected_id_types, kIdTypes, text::kLabelSelectedIdTypes),
    OSTREL_FIELD(selected_id_type_count, kNumber, text::kLabelSelectedIdTypeCount),
    OSTREL_FIELD(hardware_audit_mode, kNumber, text::kLabelHardwareAuditMode),
    OSTREL_FIELD(fetch_ip_file_remotely, kNumber, text::kLabelFetchIpFileRemotely),
    OSTREL_FIELD(remote_ip_file_url, kText, text::kLabelRemoteIpFileUrl),
    OSTREL_FIELD(centre_failure_limit, kNumber, text::kLabelCentreFailureLimit),
    OSTREL_FIELD(machine_report_interval, kNumber, text::kLabelMachineReportInterval),
    OSTREL_FIELD(remark, kText, text::kLabelRemark),
    OSTREL_FIELD(initialised, kNumber, text::kLabelInitialised),
    OSTREL_FIELD(minor_age_limit, kNumber, text::kLabelMinorAgeLimit),
    OSTREL_FIELD(destination_region, kText, text::kLabelDestinationRegion),
    OSTREL_FIELD(wanxiang_no_password, kNumber, text::kLabelWanxiangNoPassword),
    OSTREL_FIELD(block_wanxiang_unlock, kNumber, text::kLabelBlockWanxiangUnlock),
    OSTREL_FIELD(logon_url, kText, text::kLabelLogonUrl),
    OSTREL_FIELD(usable_billing_systems, kNumber, text::kLabelUsableBillingSystems),
    OSTREL_FIELD(automatic_update, kNumber, text::kLabelAutomaticUpdate),
    OSTREL_FIELD(version_number_copy, kNumber, ""),
    OSTREL_FIELD(card_opening_disabled, kNumber, text::kLabelCardOpeningDisabled),
    OSTREL_FIELD(bar_id_from_cafe_config, kNumber, text::kLabelBarIdFromCafeConfig),
    OSTREL_FIELD(formal_cards_need_id_card, kNumber, text::kLabelFormalCardsNeedIdCard),
    OSTREL_FIELD(fast_channel, kNumber, text::kLabelFastChannel),
    OSTREL_FIELD(barcode_enrichment, kNumber, ""),
    OSTREL_FIELD(card_lookup_switch1, kNumber, ""),
    OSTREL_FIELD(centre_restricts_temporary_cards, kNumber,
                 text::kLabelCentreRestrictsTemporaryCards),
    OSTREL_FIELD(card_lookup_switch2, kNumber, ""),
    OSTREL_FIELD(billing_system, kNumber, ""),
    OSTREL_FIELD(fixed_audit_address, kNumber, ""),
    OSTREL_FIELD(audit_port, kNumber, ""),
    OSTREL_FIELD(audit_ip, kIpv4, ""),
    OSTREL_FIELD(registration_mode_gate, kNumber, ""),
    OSTREL_FIELD(unactivated_card_warning, kNumber, ""),
    OSTREL_FIELD(logoff_kind_switch, kNumber, ""),
    OSTREL_FIELD(citizen_id_entry, kNumber, ""),
    OSTREL_FIELD(machine_change_tip, kNumber, ""),
    OSTREL_FIELD(upload_kind, kNumber, ""),
    OSTREL_FIELD(machine_report_value, kNumber, ""),
    OSTREL_FIELD(audit_interface, kNumber, ""),
    OSTREL_FIELD(download_server_ip, kIpv4, ""),
    OSTREL_FIELD(warning_limit, kNumber, ""),
    OSTREL_FIELD(download_server_port, kNumber, ""),
    OSTREL_FIELD(jubao, kNumber, ""),
};

#undef OSTREL_FIELD

// Both overloads add the field's offset to the record's first byte. The record is packed, so each
// offset is an exact byte position.
const uint8_t* Bytes(const VersionConfigRecord& record, const VersionField& field) {
  return reinterpret_cast<const uint8_t*>(&record) + field.offset;
}

uint8_t* Bytes(VersionConfigRecord* record, const VersionField& field) {
  return reinterpret_cast<uint8_t*>(record) + field.offset;
}

// Bytes of one text: the whole field, or one ID-type slot.
size_t TextSize(const VersionField& field) {
  // selected_id_types spans 100 bytes, ten slots of 10, but each text is a single slot.
  return field.kind == FieldKind::kIdTypes ? kIdTypeSize : field.size;
}

}  // namespace

std::span<const VersionField> VersionFields() { return kFields; }

// Exact, case-sensitive match on the member name. Returns null when no entry matches.
const VersionField* FindVersionField(std::string_view name) {
  for (const VersionField& field : kFields) {
    if (name == field.name) return &field;
  }
  return nullptr;
}

// Reads at most four bytes, least significant first. For example, a 2-byte billing_system holding
// 0x34 0x12 gives 0x1234. An address field comes back as its stored value, first octet in the low
// byte.
uint32_t GetFieldNumber(const VersionConfigRecord& record, const VersionField& field) {
  const uint8_t* p = Bytes(record, field);
  uint32_t value = 0;
  for (size_t i = 0; i < field.size && i < 4; ++i) value |= static_cast<uint32_t>(p[i]) << (8 * i);
  return value;
}

// Only field.size bytes are written, so higher bits are dropped. For example, 300 stored in a
// 1-byte field reads back as 44.
void SetFieldNumber(VersionConfigRecord* record, const VersionField& field, uint32_t value) {
  uint8_t* p = Bytes(record, field);
  for (size_t i = 0; i < field.size && i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

std::string GetFieldText(const VersionConfigRecord& record, const VersionField& field,
                         size_t slot) {
  size_t size = TextSize(field);
  // The slot moves the start by whole texts. Slot 3 of selected_id_types begins at record byte 52
  // + 3 × 10 = 82. Every other kind uses slot 0.
  const char* p = reinterpret_cast<const char*>(Bytes(record, field)) + slot * size;
  return FixedText(p, size);
}

bool SetFieldText(VersionConfigRecord* record, const VersionField& field, std::string_view text,
                  size_t slot) {
  size_t size = TextSize(field);
  // One byte is kept for the terminator. remark has 101 bytes, so 100 characters fit, and 101 are
  // refused with the field unchanged.
  if (text.size() >= size) return false;
  char* p = reinterpret_cast<char*>(Bytes(record, field)) + slot * size;
  // Clearing the whole field first leaves no bytes of a longer earlier text after the new
  // terminator.
  std::memset(p, 0, size);
  std::memcpy(p, text.data(), text.size());
  return true;
}

// Returns the first entry of text::kBillingSystems with this value. Values not in that table get
// text::kBillingUnspecified.
const char* BillingSystemName(uint32_t value) {
  for (const text::NamedValue& system : text::kBillingSystems) {
    if (system.value == value) return system.name;
  }
  return text::kBillingUnspecified;
}

}  // namespace ostrel
