// The card and barcode databases the tests read, written with the project's
// own Jet 4 writer. Their rows follow the shared Access fixtures, so the same
// expectations hold for both.
#ifndef OSTREL_TESTS_TESTING_DATABASE_FIXTURES_H_
#define OSTREL_TESTS_TESTING_DATABASE_FIXTURES_H_

#include <string>

namespace ostrel::testing {

inline constexpr char kDatabasePassword[] = "kvm5730";

struct DatabaseOptions {
  // Texts stored as the upper-case hex of their GBK bytes (the card
  // database's id_num excepted), as the product writes them when the
  // field-encoding switch is set.
  bool encoded = false;
  // UserInfo has the column id_police.
  bool police = true;
  std::string password = kDatabasePassword;
};

// "QELCard.mdb". UserInfo: 0000000123 张三 (every column, id_police 城关派出所,
// id_userinfokind 2); 0000000456 李四 (id_workcompany of 150 ASCII characters,
// 120 when encoded; id_police NULL); 0000000999 (all else NULL); 0000000555
// (id_name "A" and 15 times 测, 31 GBK bytes); 0000000666 (id_name 张😀三, the
// middle character not in GBK). TempUserInfo: 0000000789 王五.
bool WriteCardDatabase(const std::string& path, const DatabaseOptions& options = {});

// "qelinfo.mdb". BarcodeInfo: 0000000123 BC-MAIN-0000000123 张三;
// 0000000777 a 40-character barcode, 孙八. BarcodeInfoUpload: 0000000123
// BC-UPLOAD-0000000123 张三旧; 0000000888 BC-ONLY-UPLOAD-888 周九.
bool WriteBarcodeDatabase(const std::string& path, const DatabaseOptions& options = {});

// Large databases for benchmarks. "QELCard.mdb" with `cards` formal cards
// numbered from 0000000000, every column filled; TempUserInfo empty.
bool WriteManyCardsDatabase(const std::string& path, int cards);
// "qelinfo.mdb" with a BarcodeInfo row for every `step`-th of the card
// numbers below `cards` ("BC<n>", "ID<n>"); BarcodeInfoUpload empty.
bool WriteManyBarcodesDatabase(const std::string& path, int cards, int step);

// The shared fixtures: Access files with the same rows, made by an
// independent library, in ../shared/fixtures beside the repository.
bool SharedFixturesPresent();
std::string SharedFixture(const std::string& name);

enum class FixtureSource { kOwnWriter, kSharedFixture };

// Puts a database at `path`: written as above, or copied from the shared
// fixture of the same content ("QELCard-encoded.mdb" for `encoded`,
// "-nopolice" without id_police, "-wrongpw" for the password "secret99").
bool PlaceCardDatabase(FixtureSource source, const std::string& path,
                       const DatabaseOptions& options = {});
bool PlaceBarcodeDatabase(FixtureSource source, const std::string& path,
                          const DatabaseOptions& options = {});

// For parameterised tests: "OwnWriter" or "SharedFixture".
std::string FixtureSourceName(FixtureSource source);

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_TESTING_DATABASE_FIXTURES_H_
