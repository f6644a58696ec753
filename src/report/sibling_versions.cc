#include "report/sibling_versions.h"

#include "base/decimal.h"
#include "base/fixed_text.h"
#include "platform/env.h"
#include "platform/version_info.h"

namespace ostrel {

namespace {

enum SiblingIndex { kHost, kSaltrin, kNorvex, kOstrel, kPellion };

}  // namespace

SiblingVersions GatherSiblingVersions(const std::string& directory) {
  SiblingVersions versions;
  for (size_t i = 0; i < kSiblingCount; ++i) {
    platform::FileVersionInfo info;
    if (!platform::GetFileVersion(platform::JoinPath(directory, kSiblingFiles[i]), &info)) {
      continue;
    }
    SiblingVersions::File& file = versions.files[i];
    file.private_build = DecimalValue(info.private_build);
    SetFixedText(file.version, info.version);
    switch (i) {
      case kSaltrin:
      case kNorvex:
        versions.norvex_read = i == kNorvex ? 1 : 0;
        versions.card_interface_build = file.private_build;
        break;
      case kOstrel:
        versions.card_interface_build = file.private_build;
        break;
      case kPellion:
        versions.pellion_build = file.private_build;
        break;
      default:
        break;
    }
  }
  return versions;
}

const SiblingVersions& ProcessSiblingVersions() {
  // Two reports starting at once gather them once, not side by side.
  static const SiblingVersions versions = GatherSiblingVersions(platform::HostDirectory());
  return versions;
}

}  // namespace ostrel
