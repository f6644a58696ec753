// libostrel-legacy.so as a host sees it: exactly the older build's four
// functions, and of the product's libraries only merrow and tessel linked.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/env.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

const std::set<std::string> kOlderExports = {"QelUp", "QelVerifyBarID", "QelWriteMachineInfo",
                                             "QelWriteNewLog"};

std::string ReadBytes(const char* path) {
  std::string bytes;
  EXPECT_TRUE(platform::ReadFile(path, &bytes)) << path;
  return bytes;
}

// Every name a 64-bit ELF shared object exports (its defined dynamic
// symbols) or needs (DT_NEEDED), as the dynamic loader reads them.
struct DynamicNames {
  std::set<std::string> defined;
  std::set<std::string> needed;
};

DynamicNames ReadDynamicNames(const std::string& elf) {
  DynamicNames names;
  if (elf.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr eh;
  std::memcpy(&eh, elf.data(), sizeof eh);
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  for (size_t i = 0; i < sections.size(); ++i) {
    std::memcpy(&sections[i], elf.data() + eh.e_shoff + i * sizeof(Elf64_Shdr), sizeof(Elf64_Shdr));
  }
  auto text_at = [&](const Elf64_Shdr& strings, uint64_t offset) {
    return std::string(elf.data() + strings.sh_offset + offset);
  };
  for (const Elf64_Shdr& s : sections) {
    if (s.sh_type == SHT_DYNSYM) {
      for (uint64_t at = s.sh_offset; at + sizeof(Elf64_Sym) <= s.sh_offset + s.sh_size;
           at += sizeof(Elf64_Sym)) {
        Elf64_Sym sym;
        std::memcpy(&sym, elf.data() + at, sizeof sym);
        const int bind = ELF64_ST_BIND(sym.st_info);
        if (sym.st_shndx != SHN_UNDEF && sym.st_name != 0 && bind == STB_GLOBAL) {
          names.defined.insert(text_at(sections[s.sh_link], sym.st_name));
        }
      }
    } else if (s.sh_type == SHT_DYNAMIC) {
      for (uint64_t at = s.sh_offset; at + sizeof(Elf64_Dyn) <= s.sh_offset + s.sh_size;
           at += sizeof(Elf64_Dyn)) {
        Elf64_Dyn d;
        std::memcpy(&d, elf.data() + at, sizeof d);
        if (d.d_tag == DT_NEEDED) names.needed.insert(text_at(sections[s.sh_link], d.d_un.d_val));
      }
    }
  }
  return names;
}

TEST(OlderExportsTest, TheExportListNamesExactlyTheFourFunctions) {
  const std::string map = ReadBytes(OSTREL_OLDER_EXPORT_MAP);
  static const std::regex kName(R"(\n\s*(\w+);)");
  std::set<std::string> listed;
  const std::string global =
      map.substr(map.find("global:"), map.find("local:") - map.find("global:"));
  for (std::sregex_iterator it(global.begin(), global.end(), kName), e; it != e; ++it) {
    listed.insert((*it)[1]);
  }
  EXPECT_EQ(listed, kOlderExports);
}

TEST(OlderExportsTest, TheLibraryDefinesOnlyTheFourFunctions) {
  const DynamicNames names = ReadDynamicNames(ReadBytes(OSTREL_LEGACY_LIBRARY_PATH));
  ASSERT_FALSE(names.defined.empty()) << "no dynamic symbols were read";
  EXPECT_EQ(names.defined, kOlderExports);
}

TEST(OlderExportsTest, OfTheProductsLibrariesOnlyMerrowAndTesselAreLinked) {
  const DynamicNames names = ReadDynamicNames(ReadBytes(OSTREL_LEGACY_LIBRARY_PATH));
  ASSERT_FALSE(names.needed.empty()) << "no DT_NEEDED entries were read";
  std::set<std::string> product;
  for (const char* name : {"libmerrow.so", "libtessel.so", "libquillon.so", "libbrantor.so"}) {
    if (names.needed.count(name) != 0) product.insert(name);
  }
  EXPECT_EQ(product, (std::set<std::string>{"libmerrow.so", "libtessel.so"}));
  // The full build links all four, which shows the reading works.
  const DynamicNames full = ReadDynamicNames(ReadBytes(OSTREL_LIBRARY_PATH));
  EXPECT_EQ(full.needed.count("libquillon.so"), 1u);
  EXPECT_EQ(full.needed.count("libbrantor.so"), 1u);
}

TEST(OlderExportsTest, LoadedTheFourAreFoundAndTheFullBuildsOthersAreNot) {
  testing::TempSite site;
  platform::DynamicLibrary library;
  ASSERT_TRUE(library.Open(OSTREL_LEGACY_LIBRARY_PATH).ok());
  for (const std::string& name : kOlderExports) {
    EXPECT_NE(library.Symbol(name.c_str()), nullptr) << name;
  }
  for (const char* name : {"QelHandShake", "OstrelUpload", "GetQelIdLogCount",
                           "CheckSpecifyCommPort", "ShowSetAuditIP_idlog", "OstrelLoadRefused",
                           "_ZN16CQelKavenorIDLogC1Ev", "_ZN16CScanCertificateC1Ev"}) {
    EXPECT_EQ(library.Symbol(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace ostrel
