/*
 * Produces the card and barcode test databases with Jet4Writer, or copies matching prebuilt files
 * from the shared fixture directory, so the same tests can run against either source. Rows are
 * built as JetValue vectors in column order, and RowMaker decides for each database whether text
 * is stored as plain UTF-8 or as hex of its GBK bytes. Each Write function adds its tables, then
 * its rows, and chains the results with &&, so the first rejected row stops the rest and WriteFile
 * runs only when every row was accepted. The Place functions choose between writing and copying by
 * FixtureSource, and take the shared file name from the options.
 */
#include "testing/database_fixtures.h"

#include <cstdio>
#include <vector>

#include "platform/encoding.h"
#include "platform/env.h"
#include "testing/jet4_writer.h"

namespace ostrel::testing {

namespace {

// Upper-case hex of the GBK bytes: what the field codec stores.
std::string Encode(const std::string& utf8) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // value() assumes the conversion succeeds for the text passed in.
  const std::string gbk = platform::Utf8ToGbk(utf8).value();
  for (unsigned char c : gbk) {
    // Each byte gives two digits, high nibble first, so byte 0xD5 becomes "D5" and an encoded text
    // is twice its GBK length.
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Texts go through `text`, which encodes them when asked.
struct RowMaker {
  bool encoded;
  JetValue text(const char* utf8) const {
    // A null pointer gives a NULL column, not an empty text.
    if (utf8 == nullptr) return std::nullopt;
    return encoded ? Encode(utf8) : std::string(utf8);
  }
};

// TempUserInfo gets only the 13 common columns. UserInfo adds id_validtime, then id_police when
// police is set, then id_userinfokind, so a formal row has 15 or 16 values.
std::vector<JetColumn> CardColumns(bool formal, bool police) {
  std::vector<JetColumn> c = {{"id_num"},
                              {"id_usernum"},
                              {"id_name"},
                              {"id_key"},
                              {"id_sex", JetColumnType::kInteger},
                              {"id_cardkind"},
                              {"id_idcard"},
                              {"id_workcompany"},
                              {"id_nationname"},
                              {"id_born"},
                              {"id_barname"},
                              {"id_barid"},
                              {"id_begintime"}};
  if (!formal) return c;
  c.push_back({"id_validtime"});
  if (police) c.push_back({"id_police"});
  c.push_back({"id_userinfokind", JetColumnType::kInteger});
  return c;
}

std::vector<JetColumn> BarcodeColumns() {
  return {{"id_num"}, {"id_barcode"}, {"id_name"}, {"id_cardkind"}, {"id_idcard"}};
}

std::string CardNumber(int n) {
  char number[16];
  // Zero-padded to ten digits, so 123 becomes "0000000123", the number form every fixture row
  // uses.
  std::snprintf(number, sizeof number, "%010d", n);
  return number;
}

std::string LongCompany(size_t n) {
  static const char kPattern[] =
      "A123456789B123456789C123456789D123456789E123456789F123456789"
      "G123456789H123456789I123456789J123456789K123456789L123456789"
      "M123456789N123456789O123456789";
  // The pattern is 150 characters long, so n may be at most 150, because the constructor copies n
  // bytes from it.
  return std::string(kPattern, n);
}

}  // namespace

bool WriteCardDatabase(const std::string& path, const DatabaseOptions& options) {
  Jet4Writer w;
  w.SetPassword(options.password);
  // A fixed creation date makes the file the same on every run; the writer also uses this date to
  // mask the stored password.
  w.SetCreationDate(38143.546523784724);
  w.AddTable("UserInfo", CardColumns(true, options.police));
  w.AddTable("TempUserInfo", CardColumns(false, false));
  RowMaker m{options.encoded};
  // Jet text columns hold at most 255 characters, and hex encoding doubles the length. 150
  // characters would become 300 and be rejected, while 120 become 240 and fit.
  std::string company = LongCompany(options.encoded ? 120 : 150);
  // id_num itself stays plain: the pipeline looks cards up by the plain number.
  auto formal = [&](const char* num, std::vector<JetValue> rest, JetValue validtime,
                    JetValue police, JetValue kind) {
    // Builds a UserInfo row in column order: id_num, the 12 values of rest, id_validtime,
    // id_police only when the table has that column, then id_userinfokind.
    std::vector<JetValue> v = {std::string(num)};
    v.insert(v.end(), rest.begin(), rest.end());
    v.push_back(validtime);
    if (options.police) v.push_back(police);
    v.push_back(kind);
    return w.AddRow("UserInfo", v);
  };
  // nulls(12) fills the 12 columns between id_num and id_validtime with NULL.
  auto nulls = [](size_t n) { return std::vector<JetValue>(n, std::nullopt); };
  // The integers 1 and 2 go to id_sex and id_userinfokind, the only integer columns; a text in
  // either column would make AddRow fail.
  bool ok = formal("0000000123",
                   {m.text("U0000000123"), m.text("张三"), m.text("123"), 1, m.text("11"),
                    m.text("110101199001011234"), m.text("测试科技有限公司"), m.text("汉"),
                    m.text("1990-01-01"), m.text("星光网吧"), m.text("2006101012"),
                    m.text("2026-01-01 08:00:00")},
                   m.text("2027-01-01"), m.text("城关派出所"), 2) &&
            formal("0000000456",
                   {m.text("U0000000456"), m.text("李四"), m.text("456"), 2, m.text("94"),
                    m.text("220102198505055678"), m.text(company.c_str()), m.text("回"),
                    m.text("1985-05-05"), m.text("星光网吧"), m.text("2006101012"),
                    m.text("2026-02-02 09:30:00")},
                   m.text("2028-02-02"), std::nullopt, 1) &&
            formal("0000000999", nulls(12), std::nullopt, std::nullopt, std::nullopt);
  std::vector<JetValue> odd = nulls(12), unmappable = nulls(12);
  // Index 1 of the 12 middle values is id_name.
  odd[1] = m.text("A测测测测测测测测测测测测测测测");
  unmappable[1] = m.text("张😀三");
  ok = ok && formal("0000000555", odd, std::nullopt, std::nullopt, std::nullopt) &&
       formal("0000000666", unmappable, std::nullopt, std::nullopt, std::nullopt);
  // TempUserInfo has no id_validtime, id_police or id_userinfokind columns, so its row holds just
  // the 13 common values.
  ok = ok && w.AddRow("TempUserInfo",
                      {std::string("0000000789"), m.text("T0000000789"), m.text("王五"),
                       m.text("789"), 1, m.text("90"), m.text("330103197707077777"),
                       m.text("临时单位"), m.text("满"), m.text("1977-07-07"), m.text("星光网吧"),
                       m.text("2006101012"), m.text("2026-03-03 10:10:10")});
  return ok && w.WriteFile(path);
}

bool WriteBarcodeDatabase(const std::string& path, const DatabaseOptions& options) {
  Jet4Writer w;
  w.SetPassword(options.password);
  w.AddTable("BarcodeInfo", BarcodeColumns());
  w.AddTable("BarcodeInfoUpload", BarcodeColumns());
  RowMaker m{options.encoded};
  auto row = [&](const char* table, const char* num, const char* barcode, const char* name,
                 const char* kind, const char* idcard) {
    return w.AddRow(table,
                    {m.text(num), m.text(barcode), m.text(name), m.text(kind), m.text(idcard)});
  };
  // Here id_num also goes through m.text, so it is hex when encoded, unlike in the card database.
  bool ok =
      row("BarcodeInfo", "0000000123", "BC-MAIN-0000000123", "张三", "11", "110101199001011234") &&
      row("BarcodeInfo", "0000000777", "B123456789C123456789D123456789E123456789", "孙八", "90",
          "777777197707077777") &&
      row("BarcodeInfoUpload", "0000000123", "BC-UPLOAD-0000000123", "张三旧", "11",
          "110101199001011234") &&
      row("BarcodeInfoUpload", "0000000888", "BC-ONLY-UPLOAD-888", "周九", "94",
          "888888198808088888");
  return ok && w.WriteFile(path);
}

bool WriteManyCardsDatabase(const std::string& path, int cards) {
  Jet4Writer w;
  w.SetPassword(kDatabasePassword);
  w.AddTable("UserInfo", CardColumns(true, true));
  w.AddTable("TempUserInfo", CardColumns(false, false));
  bool ok = true;
  // Every row repeats the same texts and only id_num and id_usernum vary; the loop stops at the
  // first rejected row.
  for (int n = 0; ok && n < cards; ++n) {
    const std::string number = CardNumber(n);
    ok = w.AddRow("UserInfo", {number, "U" + number, std::string("张三"), std::string("123"), 1,
                               std::string("11"), std::string("110101199001011234"),
                               std::string("测试科技有限公司"), std::string("汉"),
                               std::string("1990-01-01"), std::string("星光网吧"),
                               std::string("2006101012"), std::string("2026-01-01 08:00:00"),
                               std::string("2027-01-01"), std::string("城关派出所"), 2});
  }
  return ok && w.WriteFile(path);
}

bool WriteManyBarcodesDatabase(const std::string& path, int cards, int step) {
  Jet4Writer w;
  w.SetPassword(kDatabasePassword);
  w.AddTable("BarcodeInfo", BarcodeColumns());
  w.AddTable("BarcodeInfoUpload", BarcodeColumns());
  bool ok = true;
  // With cards 10 and step 3, rows are written for 0, 3, 6 and 9.
  for (int n = 0; ok && n < cards; n += step) {
    ok = w.AddRow("BarcodeInfo", {CardNumber(n), "BC" + std::to_string(n), std::string("Name"),
                                  std::string("11"), "ID" + std::to_string(n)});
  }
  return ok && w.WriteFile(path);
}

bool SharedFixturesPresent() { return platform::IsDirectory(OSTREL_SHARED_FIXTURES); }

std::string SharedFixture(const std::string& name) {
  return std::string(OSTREL_SHARED_FIXTURES) + "/" + name;
}

namespace {

// Reads the whole shared file into memory and writes it with WriteFileAtomic; if the shared file
// is missing, the read fails and the result is false.
bool CopyShared(const std::string& name, const std::string& path) {
  std::string bytes;
  return platform::ReadFile(SharedFixture(name), &bytes) &&
         platform::WriteFileAtomic(path, bytes).ok();
}

// Only one suffix is returned, and the checks run in a fixed order: encoded comes before a missing
// id_police column, which comes before a different password.
std::string Variant(const DatabaseOptions& options) {
  if (options.encoded) return "-encoded";
  if (!options.police) return "-nopolice";
  if (options.password != kDatabasePassword) return "-wrongpw";
  return "";
}

}  // namespace

bool PlaceCardDatabase(FixtureSource source, const std::string& path,
                       const DatabaseOptions& options) {
  if (source == FixtureSource::kOwnWriter) return WriteCardDatabase(path, options);
  // Default options give "QELCard.mdb", and encoded gives "QELCard-encoded.mdb".
  return CopyShared("QELCard" + Variant(options) + ".mdb", path);
}

bool PlaceBarcodeDatabase(FixtureSource source, const std::string& path,
                          const DatabaseOptions& options) {
  if (source == FixtureSource::kOwnWriter) return WriteBarcodeDatabase(path, options);
  // The same suffixes apply here, so encoded gives "qelinfo-encoded.mdb".
  return CopyShared("qelinfo" + Variant(options) + ".mdb", path);
}

std::string FixtureSourceName(FixtureSource source) {
  return source == FixtureSource::kOwnWriter ? "OwnWriter" : "SharedFixture";
}

}  // namespace ostrel::testing
