/*
 * Answers questions about files and folders through std::filesystem and POSIX calls, and creates
 * folders or removes files. Names pass through MapToFs before the disk is touched. No state is
 * kept, so an answer holds only for the moment it was taken.
 */
#include "platform/rtl/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/path_mapping.h"

namespace fs = std::filesystem;

namespace rtl {
namespace {

// Closes the descriptor on every return path of FileInUse; a copy would close it twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool FileExists(StringView fileName) {
  std::error_code ec;
  return fs::is_regular_file(MapToFs(fileName), ec);
}

bool DirectoryExists(StringView directory) {
  std::error_code ec;
  return fs::is_directory(MapToFs(directory), ec);
}

bool ForceDirectories(StringView directory) {
  if (directory.empty()) throw EInOutError(u"Unable to create directory", ENOENT);
  const fs::path path = MapToFs(directory);
  std::error_code ec;
  fs::create_directories(path, ec);
  // create_directories returns false for a folder that already exists, so the answer is what
  // stands on disk now.
  return fs::is_directory(path, ec);
}

bool FileInUse(StringView fileName) {
  const fs::path path = MapToFs(fileName);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Without any write permission the file is read-only, even for a user whom the system
  // would let write anyway.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  const FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return true;
  // flock conflicts between separate opens, even within one process; LOCK_NB makes it fail at once
  // instead of waiting.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return true;
  ::flock(fd.get(), LOCK_UN);
  return false;
}

bool DeleteFile(StringView fileName) {
  const fs::path path = MapToFs(fileName);
  std::error_code ec;
  return fs::is_regular_file(path, ec) && fs::remove(path, ec);
}

}  // namespace rtl
