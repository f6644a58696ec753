// The library's C interface as a host sees it: every function the public
// header declares is exported by libostrel.so, and the export list names no
// C function the header does not declare.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "platform/dynamic_library.h"
#include "platform/env.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

std::string ReadText(const char* path) {
  std::string text;
  EXPECT_TRUE(platform::ReadFile(path, &text)) << path;
  return text;
}

std::set<std::string> DeclaredFunctions() {
  const std::string header = ReadText(OSTREL_PUBLIC_HEADER);
  static const std::regex kDeclaration(R"(OSTREL_EXPORT\s+\w+\s+(?:OSTREL_STDCALL\s+)?(\w+)\s*\()");
  std::set<std::string> names;
  for (std::sregex_iterator it(header.begin(), header.end(), kDeclaration), end; it != end; ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

// The plain names of the version script's global section.
std::set<std::string> ListedFunctions() {
  const std::string map = ReadText(OSTREL_EXPORT_MAP);
  const size_t begin = map.find("global:");
  const size_t end = map.find("extern \"C++\"");
  static const std::regex kName(R"(\n\s*(\w+);)");
  std::set<std::string> names;
  const std::string global = map.substr(begin, end - begin);
  for (std::sregex_iterator it(global.begin(), global.end(), kName), e; it != e; ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

TEST(ExportsTest, TheHeaderAndTheExportListNameTheSameFunctions) {
  const std::set<std::string> declared = DeclaredFunctions();
  ASSERT_GE(declared.size(), 9u) << "the header's declarations were not found";
  EXPECT_EQ(declared, ListedFunctions());
}

TEST(ExportsTest, EveryDeclaredFunctionIsFoundInTheLibrary) {
  testing::TempSite site;
  platform::DynamicLibrary library;
  ASSERT_TRUE(library.Open(OSTREL_LIBRARY_PATH).ok());
  for (const std::string& name : DeclaredFunctions()) {
    EXPECT_NE(library.Symbol(name.c_str()), nullptr) << name;
  }
  // A name the library keeps to itself is not found.
  EXPECT_EQ(library.Symbol("_ZN6ostrel11WriteNewLogEPKv"), nullptr);
}

}  // namespace
}  // namespace ostrel
