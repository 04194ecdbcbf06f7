#pragma once
// The file an export writes: written beside its final name and moved into place only when
// complete, so a failed export never leaves a truncated file behind (nor spoils an old one).
#include <cstdio>
#include <filesystem>

#include "platform/rtl/types.h"

namespace report::render {

class OutputFile {
 public:
  // Raises EReportError for an empty name, EInOutError when the file cannot be created.
  explicit OutputFile(rtl::StringView fileName);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the unfinished file unless Commit succeeded.
  ~OutputFile();

  // False once a write failed; the failure is reported by Commit.
  bool Write(const void* data, std::size_t size) noexcept;
  // Closes the file and gives it its final name. Raises EInOutError when anything failed.
  void Commit();

 private:
  [[noreturn]] void fail(int error);

  rtl::String fileName_;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::FILE* file_ = nullptr;
  int error_ = 0;
};

}  // namespace report::render
