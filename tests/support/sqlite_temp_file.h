#pragma once
// A path for an SQLite database file in a private temp folder, removed with its -wal and -shm
// companions on destruction.
#include <filesystem>
#include <memory>

#include "platform/dac/connection.h"
#include "platform/dac/connection_params.h"

namespace test_support {

class SqliteTempFile {
 public:
  SqliteTempFile();
  ~SqliteTempFile();
  SqliteTempFile(const SqliteTempFile&) = delete;
  SqliteTempFile& operator=(const SqliteTempFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Settings for dac::Open("SQLITE", ...); the file is created on the first open.
  dac::ConnectionParams params() const;
  std::unique_ptr<dac::Connection> open() const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path path_;
};

}  // namespace test_support
