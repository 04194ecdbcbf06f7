/*
 * Wraps a C stdio stream over a descriptor opened with POSIX flags, and reports I/O failures as
 * EInOutError through Fail. Assign sets the name; Rewrite, Append and Reset go through Open, which
 * sets the stream and mode_ together, and Close clears both. Reads, writes and Flush check mode_
 * first, so a file used in the wrong direction raises before stdio is touched. The free functions
 * forward to the methods.
 */
#include "platform/rtl/text_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/path_mapping.h"
#include "platform/rtl/utf.h"

namespace rtl {

void TextFile::FileCloser::operator()(std::FILE* f) const noexcept { std::fclose(f); }

TextFile::TextFile() = default;

TextFile::~TextFile() = default;

// mode_ is reset in the source by hand because a moved-from enum keeps its value; the source would
// otherwise claim an open mode with a null stream.
TextFile::TextFile(TextFile&& other) noexcept
    : fileName_(std::move(other.fileName_)),
      file_(std::move(other.file_)),
      mode_(std::exchange(other.mode_, Mode::Closed)) {}

TextFile& TextFile::operator=(TextFile&& other) noexcept {
  fileName_ = std::move(other.fileName_);
  // Moving into file_ closes any stream this object held, through FileCloser, so a flush error
  // there is not reported.
  file_ = std::move(other.file_);
  mode_ = std::exchange(other.mode_, Mode::Closed);
  return *this;
}

void TextFile::Fail(const char16_t* what, int error) const {
  String message(what);
  message += u" \"" + fileName_ + u"\"";
  if (error != 0) message += u". " + FromUtf8(std::strerror(error));
  throw EInOutError(std::move(message), error);
}

void TextFile::Assign(StringView fileName) {
  CloseIfOpen();
  fileName_ = String(fileName);
}

void TextFile::CloseIfOpen() {
  if (IsOpen()) Close();
}

void TextFile::Open(int flags, Mode mode) {
  CloseIfOpen();
  const std::string path = MapToFs(fileName_).string();
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) Fail(u"Cannot open file", errno);
  // The stdio mode must agree with the descriptor's flags. "w" does not truncate here; O_TRUNC has
  // already done that for Rewrite.
  std::FILE* f = ::fdopen(fd, mode == Mode::Input ? "r" : (flags & O_APPEND) ? "a" : "w");
  if (f == nullptr) {
    // errno is saved because close may overwrite it. No stream owns the descriptor yet, so it is
    // closed by hand.
    const int error = errno;
    ::close(fd);
    Fail(u"Cannot open file", error);
  }
  file_.reset(f);
  mode_ = mode;
  // Best effort: the lock only tells exclusive openers that the file is held.
  ::flock(fd, LOCK_SH | LOCK_NB);
}

void TextFile::Rewrite() { Open(O_WRONLY | O_CREAT | O_TRUNC, Mode::Output); }

void TextFile::Append() { Open(O_WRONLY | O_APPEND, Mode::Output); }

void TextFile::Reset() {
  Open(O_RDONLY, Mode::Input);
  // Only the exact bytes EF BB BF are skipped. Any other start, even a file shorter than three
  // bytes, is rewound so no content is lost; rewind also clears the end-of-file flag.
  const int c1 = std::getc(file_.get());
  if (c1 == 0xEF) {
    const int c2 = std::getc(file_.get());
    const int c3 = std::getc(file_.get());
    if (c2 == 0xBB && c3 == 0xBF) return;
  }
  std::rewind(file_.get());
}

void TextFile::RequireMode(Mode mode) const {
  if (mode_ == Mode::Closed) Fail(u"File not open", EBADF);
  if (mode_ != mode)
    Fail(mode == Mode::Input ? u"File not open for input" : u"File not open for output", EBADF);
}

void TextFile::Write(StringView text) {
  RequireMode(Mode::Output);
  const std::string bytes = ToUtf8(text);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size())
    Fail(u"Cannot write to file", errno);
}

void TextFile::Writeln(StringView text) {
  Write(text);
  if (std::fputc('\n', file_.get()) == EOF) Fail(u"Cannot write to file", errno);
}

String TextFile::Readln() {
  RequireMode(Mode::Input);
  // Bytes are collected first and decoded per line, so a multi-byte character is not split. A last
  // line without a break is still returned, and at most one trailing CR is dropped.
  std::string line;
  int c;
  while ((c = std::getc(file_.get())) != EOF && c != '\n') line += static_cast<char>(c);
  if (c == EOF && std::ferror(file_.get())) Fail(u"Cannot read from file", errno);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return FromUtf8(line);
}

bool TextFile::Eof() {
  RequireMode(Mode::Input);
  const int c = std::getc(file_.get());
  if (c == EOF) {
    if (std::ferror(file_.get())) Fail(u"Cannot read from file", errno);
    return true;
  }
  std::ungetc(c, file_.get());
  return false;
}

void TextFile::Flush() {
  RequireMode(Mode::Output);
  if (std::fflush(file_.get()) != 0) Fail(u"Cannot write to file", errno);
}

void TextFile::Close() {
  if (!IsOpen()) Fail(u"File not open", EBADF);
  // Ownership and mode_ are given up before anything can fail, so the object counts as closed even
  // when Fail throws, and FileCloser cannot close f twice. The flush error is saved before fclose
  // can change errno.
  std::FILE* f = file_.release();
  mode_ = Mode::Closed;
  const bool flushed = std::fflush(f) == 0;
  const int flushError = errno;
  const bool closed = std::fclose(f) == 0;
  if (!flushed) Fail(u"Cannot write to file", flushError);
  if (!closed) Fail(u"Cannot close file", errno);
}

void AssignFile(TextFile& f, StringView fileName) { f.Assign(fileName); }
void Rewrite(TextFile& f) { f.Rewrite(); }
void Append(TextFile& f) { f.Append(); }
void Reset(TextFile& f) { f.Reset(); }
void Write(TextFile& f, StringView text) { f.Write(text); }
void Writeln(TextFile& f, StringView text) { f.Writeln(text); }
void Readln(TextFile& f, String& line) { line = f.Readln(); }
bool Eof(TextFile& f) { return f.Eof(); }
void Flush(TextFile& f) { f.Flush(); }
void CloseFile(TextFile& f) { f.Close(); }

}  // namespace rtl
