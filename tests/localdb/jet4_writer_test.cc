// The fixture writer's files must be Access files to other readers too: the
// mdbtools programs read them here.
#include "testing/jet4_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testing/temp_site.h"

namespace ostrel {
namespace {

using testing::Jet4Writer;
using testing::JetColumnType;

std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << command;
  return out;
}

TEST(Jet4WriterTest, MdbtoolsReadTablesRowsAndTypes) {
  testing::TempSite site;
  Jet4Writer w;
  w.SetPassword("kvm5730");
  w.AddTable("Cards", {{"id_num"},
                       {"id_name"},
                       {"id_sex", JetColumnType::kInteger},
                       {"big", JetColumnType::kLongInteger}});
  ASSERT_TRUE(w.AddRow("Cards", {std::string("0000000123"), std::string("张三"), 1, 70000}));
  ASSERT_TRUE(w.AddRow("Cards", {std::string("0000000456"), std::nullopt, std::nullopt, -5}));
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(w.AddRow("Cards", {std::to_string(i), std::string(200, 'x'), i, i}));
  }
  w.AddTable("Second", {{"a"}});
  ASSERT_TRUE(w.AddRow("Second", {std::string("a \"quoted\" text")}));
  const std::string file = site.dir() + "/w.mdb";
  ASSERT_TRUE(w.WriteFile(file));

  EXPECT_EQ(Output("mdb-ver '" + file + "'"), "JET4\n");
  EXPECT_EQ(Output("mdb-tables -1 '" + file + "'"), "Cards\nSecond\n");
  EXPECT_EQ(Output("mdb-count '" + file + "' Cards"), "202\n");
  std::string csv = Output("mdb-export '" + file + "' Cards");
  EXPECT_EQ(csv.substr(0, csv.find("\"0\"")),
            "id_num,id_name,id_sex,big\n"
            "\"0000000123\",\"张三\",1,70000\n"
            "\"0000000456\",,,-5\n");
  EXPECT_NE(csv.find("\"199\",\"" + std::string(200, 'x') + "\",199,199\n"), std::string::npos);
  EXPECT_EQ(Output("mdb-export '" + file + "' Second"), "a\n\"a \"\"quoted\"\" text\"\n");
}

TEST(Jet4WriterTest, RefusesWhatItCannotStore) {
  Jet4Writer w;
  w.AddTable("T", {{"text"}, {"n", JetColumnType::kInteger}});
  EXPECT_FALSE(w.AddRow("Nope", {std::string("a"), 1}));
  EXPECT_FALSE(w.AddRow("T", {std::string("a")}));
  EXPECT_FALSE(w.AddRow("T", {1, 1}));
  EXPECT_FALSE(w.AddRow("T", {std::string("a"), std::string("1")}));
  EXPECT_FALSE(w.AddRow("T", {std::string(256, 'a'), 1}));
  EXPECT_TRUE(w.AddRow("T", {std::string(255, 'a'), 1}));
  EXPECT_FALSE(w.Build().empty());
}

}  // namespace
}  // namespace ostrel
