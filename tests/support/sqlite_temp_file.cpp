/*
 * Gives each object its own temp folder for one SQLite file, so whatever SQLite writes beside it
 * is deleted too.
 */
#include "support/sqlite_temp_file.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/dac/open.h"

namespace test_support {

SqliteTempFile::SqliteTempFile() {
  std::string pattern = (std::filesystem::temp_directory_path() / "insignias-sqlite-XXXXXX").string();
  // mkdtemp replaces the X's inside pattern itself, so folder_ can only be taken afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temp folder for SQLite");
  folder_ = pattern;
  path_ = folder_ / "test.db";
}

SqliteTempFile::~SqliteTempFile() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing a filesystem_error out of the
  // destructor.
  std::filesystem::remove_all(folder_, ignored);
}

dac::ConnectionParams SqliteTempFile::params() const { return {{"Database", path_.string()}}; }

std::unique_ptr<dac::Connection> SqliteTempFile::open() const { return dac::Open("SQLITE", params()); }

}  // namespace test_support
