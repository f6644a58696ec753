// Writes small Microsoft Access (Jet 4) files for tests: tables of text and
// integer columns, their rows and the database password in the header. The
// files hold no indexes and no long values, which is all libmdb and the
// mdbtools programs need to read them.
#ifndef OSTREL_TESTS_TESTING_JET4_WRITER_H_
#define OSTREL_TESTS_TESTING_JET4_WRITER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel::testing {

enum class JetColumnType : uint8_t {
  kInteger = 0x03,      // 16 bits
  kLongInteger = 0x04,  // 32 bits
  kText = 0x0A,         // up to 255 characters
  kLongBinary = 0x0B,   // OLE object; this writer stores only NULL in it
};

struct JetColumn {
  std::string name;  // UTF-8
  JetColumnType type = JetColumnType::kText;
};

// A text (UTF-8) or an integer; std::nullopt is NULL.
using JetValue = std::optional<std::variant<std::string, int32_t>>;

class Jet4Writer {
 public:
  // At most 20 characters; empty means no password.
  void SetPassword(std::string_view utf8) { password_ = utf8; }
  // Days since 1899-12-30; its integer part masks the stored password.
  void SetCreationDate(double days) { creation_date_ = days; }

  void AddTable(std::string_view name, std::vector<JetColumn> columns);
  // False when the table is unknown, the values do not match its columns, a
  // text is longer than 255 characters or the row would not fit in a page.
  bool AddRow(std::string_view table, const std::vector<JetValue>& values);

  // The file's bytes; empty when a table definition, or the tables' usage
  // maps together, do not fit in one page.
  std::string Build() const;
  bool WriteFile(const std::string& path) const;

 private:
  struct Table {
    std::string name;
    std::vector<JetColumn> columns;
    std::vector<std::string> rows;  // encoded
  };
  Table* FindTable(std::string_view name);

  std::string password_;
  double creation_date_ = 44927.5;  // 2023-01-01 12:00
  std::vector<Table> tables_;
};

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_TESTING_JET4_WRITER_H_
