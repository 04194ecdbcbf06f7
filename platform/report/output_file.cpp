/*
 * Collects an export's bytes in a ".part" file next to the target and renames it over the target
 * on Commit. The first write error is kept in error_, turns later writes away and is thrown by
 * Commit. While temporary_ is not empty, the destructor still removes that file.
 */
#include "platform/report/output_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/report/report_error.h"
#include "platform/rtl/path_mapping.h"
#include "platform/rtl/utf.h"

namespace report::render {

OutputFile::OutputFile(rtl::StringView fileName) : fileName_(fileName) {
  if (fileName.empty()) throw EReportError(u"The export has no file name");
  target_ = rtl::MapToFs(fileName);
  temporary_ = target_;
  temporary_ += ".part";
  file_ = std::fopen(temporary_.c_str(), "wb");
  if (file_ == nullptr) fail(errno);
}

OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (!temporary_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
  }
}

bool OutputFile::Write(const void* data, std::size_t size) noexcept {
  if (error_ != 0) return false;
  if (std::fwrite(data, 1, size, file_) != size) {
    // Zero means "no error" in error_, so EIO stands in when errno was not set.
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

void OutputFile::Commit() {
  if (error_ != 0) fail(error_);
  std::FILE* file = file_;
  // Cleared first because fclose ends the stream even when it fails, and the destructor must not
  // close it again.
  file_ = nullptr;
  if (std::fclose(file) != 0) fail(errno);
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
  temporary_.clear();
}

void OutputFile::fail(int error) {
  rtl::String message = u"Cannot write to file \"" + fileName_ + u"\"";
  if (error != 0) message += u". " + rtl::FromUtf8(std::strerror(error));
  throw rtl::EInOutError(std::move(message), error);
}

}  // namespace report::render
