#pragma once
// A UTF-8 text file read or written line by line, with the platform's vocabulary: AssignFile,
// Rewrite / Append / Reset, Write / Writeln / Readln / Eof, Flush, CloseFile. Failures raise
// EInOutError with the system's error code. The name goes through MapPath. While open, the
// file holds a shared lock, so FileInUse reports it as in use.
#include <cstdio>
#include <memory>

#include "platform/api.h"
#include "platform/rtl/types.h"

namespace rtl {

class PLATFORM_API TextFile {
 public:
  TextFile();
  // Closes the file if still open; a failure to flush is lost here, so close explicitly.
  ~TextFile();
  TextFile(TextFile&&) noexcept;
  TextFile& operator=(TextFile&&) noexcept;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Names the file; closes it first when open.
  void Assign(StringView fileName);
  // Creates the file, or empties an existing one, for writing.
  void Rewrite();
  // Opens an existing file for writing at its end; a missing file raises (ENOENT).
  void Append();
  // Opens an existing file for reading from the start, past a UTF-8 byte order mark.
  void Reset();

  // Requires: open by Rewrite or Append.
  void Write(StringView text);
  // The text and a line break ("\n").
  void Writeln(StringView text = {});
  // Requires: open by Reset. The next line without its line break ("\n" or "\r\n"); "" at the end.
  String Readln();
  // Requires: open by Reset. True when nothing is left to read.
  bool Eof();
  // Hands written text to the system; raises when that fails.
  void Flush();
  // Flushes and closes; raises when either fails, and the file is closed in any case.
  // Requires: open.
  void Close();

  bool IsOpen() const noexcept { return file_ != nullptr; }
  const String& FileName() const noexcept { return fileName_; }

 private:
  enum class Mode { Closed, Input, Output };
  struct FileCloser {
    void operator()(std::FILE* f) const noexcept;
  };
  void Open(int flags, Mode mode);
  void CloseIfOpen();
  void RequireMode(Mode mode) const;
  [[noreturn]] void Fail(const char16_t* what, int error) const;

  String fileName_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  Mode mode_ = Mode::Closed;
};

// The platform's free-function forms.
PLATFORM_API void AssignFile(TextFile& f, StringView fileName);
PLATFORM_API void Rewrite(TextFile& f);
PLATFORM_API void Append(TextFile& f);
PLATFORM_API void Reset(TextFile& f);
PLATFORM_API void Write(TextFile& f, StringView text);
PLATFORM_API void Writeln(TextFile& f, StringView text = {});
PLATFORM_API void Readln(TextFile& f, String& line);
PLATFORM_API bool Eof(TextFile& f);
PLATFORM_API void Flush(TextFile& f);
PLATFORM_API void CloseFile(TextFile& f);

}  // namespace rtl
