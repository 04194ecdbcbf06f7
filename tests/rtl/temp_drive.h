/*
 * Gives a test a folder of its own and sets TARVEX_DRIVE_C to it for as long as the object lives.
 * Files go in and come out as raw bytes, so tests can check exact encodings and line breaks.
 */
#pragma once
// A throwaway folder mapped as drive C: for one test, and scoped environment variables.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/scoped_env.h"

namespace rtl::testing {

using test_support::ScopedEnv;

class TempDrive {
 public:
  TempDrive() : root_(MakeFolder()), env_("TARVEX_DRIVE_C", root_.string()) {}
  // Owner rights are given back first, because a test may have taken them from the root and the
  // removal would then fail. The error_code overloads keep the destructor from throwing.
  ~TempDrive() {
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(root_, ec);
  }
  // A copy would remove the same folder a second time.
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  const std::filesystem::path& Root() const { return root_; }

  // Creates the file (and its folders) below the root with the given bytes.
  std::filesystem::path Put(const std::string& relative, const std::string& content) const {
    const std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the content is written out
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  static std::filesystem::path MakeFolder() {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, which
    // afterwards holds the real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "insignias-drive-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
  }

  // Must stay declared before env_, which is initialised from it.
  std::filesystem::path root_;
  ScopedEnv env_;
};

}  // namespace rtl::testing
