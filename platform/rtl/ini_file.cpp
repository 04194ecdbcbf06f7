#include "platform/rtl/ini_file.h"

#include <fcntl.h>
#include <ini.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/path_mapping.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"

namespace fs = std::filesystem;

namespace rtl {
namespace {

// The parser's line buffer; a longer line is skipped whole rather than split into two lines.
constexpr int kMaxLineBytes = 64 * 1024;
// The parser keeps section names in a fixed buffer of 50 bytes.
constexpr std::size_t kMaxSectionBytes = 49;

// Windows semantics: no continuation lines and no comments after a value. Set once, before
// the first parse, and never changed afterwards.
void ConfigureParser() {
  // The parser's options are process-wide variables, so they are set under call_once before Load
  // starts a parse; parses in other threads then only read them.
  static std::once_flag once;
  std::call_once(once, [] {
    ini_use_stack = false;
    ini_max_line = kMaxLineBytes;
    ini_initial_alloc = kMaxLineBytes;
    ini_allow_multiline = false;
    ini_allow_inline_comments = false;
    ini_allow_no_value = false;
    ini_allow_bom = true;
    ini_stop_on_first_error = false;
  });
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view TrimmedBytes(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// A section name as the parser keeps it: cut to its buffer, then trimmed.
std::string_view SectionName(std::string_view raw) { return TrimmedBytes(raw.substr(0, kMaxSectionBytes)); }

struct Entry {
  String section;
  String key;
  String value;
};

struct LineSource {
  std::string_view text;
  std::size_t pos = 0;
};

// Plays the part of fgets: copies the next line with its newline and a terminating zero, or
// returns null at the end. The zero needs room too, so a line of exactly size bytes is skipped.
extern "C" char* ReadLine(char* buffer, int size, void* stream) noexcept {
  auto* source = static_cast<LineSource*>(stream);
  while (source->pos < source->text.size()) {
    const std::size_t end = source->text.find('\n', source->pos);
    const std::size_t next = end == std::string_view::npos ? source->text.size() : end + 1;
    const std::string_view line = source->text.substr(source->pos, next - source->pos);
    source->pos = next;
    if (size <= 0 || line.size() >= static_cast<std::size_t>(size)) continue;
    std::memcpy(buffer, line.data(), line.size());
    buffer[line.size()] = '\0';
    return buffer;
  }
  return nullptr;
}

// Strips one matching pair of quotes; a lone quote stays, because the length must be at least 2.
String Unquoted(String value) {
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

struct ParseResult {
  std::vector<Entry> entries;
  std::exception_ptr error;
};

// Called from C code, through which no exception may pass, hence noexcept and the catch. The
// exception is kept for Load to rethrow.
extern "C" int OnEntry(void* user, const char* section, const char* name, const char* value) noexcept {
  auto* result = static_cast<ParseResult*>(user);
  try {
    result->entries.push_back({FromUtf8(SectionName(section ? section : "")), FromUtf8(name ? name : ""),
                               Unquoted(FromUtf8(value ? value : ""))});
    return 1;
  } catch (...) {
    // Parsing goes on after a 0, as ini_stop_on_first_error is off, so a later failure must not
    // replace the first.
    if (!result->error) result->error = std::current_exception();
    return 0;
  }
}

// The whole file; false when it cannot be read (a missing file among others).
bool ReadWholeFile(const fs::path& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::vector<Entry> Load(const String& fileName) {
  std::string content;
  // An unreadable file counts as an empty one, so readers fall back to their defaults.
  if (!ReadWholeFile(MapToFs(fileName), content)) return {};
  ConfigureParser();
  LineSource source{content};
  ParseResult result;
  ini_parse_stream(&ReadLine, &source, &OnEntry, &result);
  if (result.error) std::rethrow_exception(result.error);
  return std::move(result.entries);
}

// Names given by a caller are trimmed like the names in the file.
String TrimmedName(StringView name) {
  // The test against 0x80 comes first because the cast keeps only the low byte: U+0120 would turn
  // into 0x20, a space.
  const auto space = [](Char c) { return c < 0x80 && IsSpace(static_cast<char>(c)); };
  while (!name.empty() && space(name.front())) name.remove_prefix(1);
  while (!name.empty() && space(name.back())) name.remove_suffix(1);
  return String(name);
}

bool InSection(const Entry& e, StringView section) { return AnsiSameText(e.section, TrimmedName(section)); }

// How a raw line reads, the same way the parser reads it.
struct LineInfo {
  enum Kind { Other, Section, Key } kind = Other;
  std::string name;  // trimmed section or key name
};

// The first delimiter wins, so "a:b=c" has the key "a"; a header without "]" is Other.
LineInfo Classify(std::string_view line, bool first) {
  if (first && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  line = line.substr(0, line.find('\0'));  // the parser sees a C string
  const std::string_view s = TrimmedBytes(line);
  if (s.empty() || s.front() == ';' || s.front() == '#') return {};
  if (s.front() == '[') {
    const std::size_t close = s.find(']');
    if (close == std::string_view::npos) return {};
    return {LineInfo::Section, std::string(SectionName(s.substr(1, close - 1)))};
  }
  const std::size_t delimiter = s.find_first_of("=:");
  if (delimiter == std::string_view::npos) return {};
  return {LineInfo::Key, std::string(TrimmedBytes(s.substr(0, delimiter)))};
}

bool HasLineBreak(StringView s) { return s.find_first_of(u"\r\n") != StringView::npos; }

// Whether the entry can be written so that reading the file gives it back.
bool FitsOnALine(const String& section, const String& key, StringView value) {
  // A "]" would end the name early, and a name over 49 bytes would be cut when read back.
  if (section.empty() || HasLineBreak(section) || section.find(u']') != String::npos ||
      ToUtf8(section).size() > kMaxSectionBytes)
    return false;
  // The parser would split the key at "=" or ":", and a leading ";", "#" or "[" would turn the
  // line into a comment or header.
  if (key.empty() || HasLineBreak(key) || key.find_first_of(u"=:") != String::npos ||
      key.find_first_of(u";#[") == 0)
    return false;
  // The 4 bytes are "=", a CR LF and the terminating zero, so the longest line allowed still fits
  // ReadLine's buffer.
  return !HasLineBreak(value) && ToUtf8(key).size() + ToUtf8(value).size() + 4 <= kMaxLineBytes;
}

// The lines with their line ends.
std::vector<std::string> SplitLines(const std::string& content) {
  // Joined, the pieces give back content byte for byte. No piece is empty, which SetKeyLine relies
  // on when it looks at the last character.
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < content.size();) {
    const std::size_t end = content.find('\n', pos);
    const std::size_t next = end == std::string::npos ? content.size() : end + 1;
    lines.push_back(content.substr(pos, next - pos));
    pos = next;
  }
  return lines;
}

// The file's own line break, for the lines a write adds.
std::string LineBreakOf(const std::string& content) {
  const std::size_t first = content.find('\n');
  return first != std::string::npos && first > 0 && content[first - 1] == '\r' ? "\r\n" : "\n";
}

// Keeps the break of a line being replaced, even in a file with mixed breaks; an unterminated last
// line gets the fallback.
std::string LineEndOf(const std::string& line, const std::string& fallback) {
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) return "\r\n";
  return !line.empty() && line.back() == '\n' ? "\n" : fallback;
}

// The first line of the key in any matching section is replaced, since the reader takes the
// first value it meets; a new key goes after the last key of the first matching section, and
// a new section at the end of the file.
void SetKeyLine(std::vector<std::string>& lines, const String& section, const String& key,
                const std::string& value, const std::string& eol) {
  bool inSection = false, inFirstSection = false, seenSection = false;
  std::size_t insertAt = std::string::npos;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineInfo line = Classify(lines[i], i == 0);
    if (line.kind == LineInfo::Section) {
      inSection = AnsiSameText(FromUtf8(line.name), section);
      inFirstSection = inSection && !seenSection;
      if (inFirstSection) {
        seenSection = true;
        insertAt = i + 1;
      }
    } else if (line.kind == LineInfo::Key && inSection) {
      if (AnsiSameText(FromUtf8(line.name), key)) {
        lines[i] = line.name + "=" + value + LineEndOf(lines[i], eol);
        return;
      }
      if (inFirstSection) insertAt = i + 1;
    }
  }
  const std::string keyLine = ToUtf8(key) + "=" + value + eol;
  if (!lines.empty() && lines.back().back() != '\n') lines.back() += eol;
  if (insertAt != std::string::npos) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), keyLine);
    return;
  }
  if (!lines.empty()) lines.push_back(eol);
  lines.push_back("[" + ToUtf8(section) + "]" + eol);
  lines.push_back(keyLine);
}

// Owns the descriptor and the file on disk until RenameTo succeeds; on an earlier exit the
// destructor closes and deletes. The order is Opened, WriteAll, Finish, RenameTo.
class TempFile {
 public:
  // Created in the target's own folder because rename cannot cross file systems. For "app.ini" the
  // template is ".app.ini.XXXXXX", and mkostemp overwrites the X's in path_.
  explicit TempFile(const fs::path& target)
      : path_((target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string()) {
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool Opened() const { return fd_ >= 0; }
  bool WriteAll(std::string_view data) {
    while (!data.empty()) {
      // write may take only part of the data, so the rest is offered again; EINTR just means a
      // signal came first.
      const ssize_t n = ::write(fd_, data.data(), data.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  bool Finish(mode_t mode) {
    // mkostemp creates the file for its owner only, so the wanted mode is set here. fsync comes
    // before the rename, or after a crash the target's name could stand for missing data.
    if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) return false;
    const int fd = fd_;
    // Cleared before the close so that the destructor cannot close the same number again, even if
    // this close fails.
    fd_ = -1;
    return ::close(fd) == 0;
  }
  bool RenameTo(const fs::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return false;
    committed_ = true;
    return true;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

// Writes the lines to a temporary file beside the target and renames it over the target, so a
// reader never sees half a file. Returns 0 or the error code.
int ReplaceFile(const fs::path& target, const std::vector<std::string>& lines, mode_t mode) {
  TempFile temp(target);
  if (!temp.Opened()) return errno;
  for (const std::string& line : lines)
    if (!temp.WriteAll(line)) return errno;
  if (!temp.Finish(mode) || !temp.RenameTo(target)) return errno;
  return 0;
}

}  // namespace

TIniFile::TIniFile(StringView fileName) : fileName_(fileName) {}

String TIniFile::ReadString(StringView section, StringView key, StringView def) const {
  const String wantedKey = TrimmedName(key);
  for (const Entry& e : Load(fileName_))
    if (InSection(e, section) && AnsiSameText(e.key, wantedKey)) return e.value;
  return String(def);
}

Integer TIniFile::ReadInteger(StringView section, StringView key, Integer def) const {
  const String text = ReadString(section, key, u"");
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    // Ten characters are "0x" and eight digits, which fill 32 bits; more would push the high bits
    // out.
    if (text.size() > 10) return def;
    std::uint32_t value = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
      const Char c = text[i];
      const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                        : c >= u'a' && c <= u'f' ? c - u'a' + 10
                        : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                 : -1;
      if (digit < 0) return def;
      value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return static_cast<Integer>(value);
  }
  return StrToIntDef(text, def);
}

bool TIniFile::ReadBool(StringView section, StringView key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(StringView section) const {
  for (const Entry& e : Load(fileName_))
    if (InSection(e, section)) return true;
  return false;
}

bool TIniFile::ValueExists(StringView section, StringView key) const {
  const String wantedKey = TrimmedName(key);
  for (const Entry& e : Load(fileName_))
    if (InSection(e, section) && AnsiSameText(e.key, wantedKey)) return true;
  return false;
}

void TIniFile::ReadSection(StringView section, TStringList& keys) const {
  keys.Clear();
  for (const Entry& e : Load(fileName_))
    if (InSection(e, section)) keys.Add(e.key);
}

void TIniFile::ReadSections(TStringList& sections) const {
  sections.Clear();
  std::vector<String> seen;
  for (const Entry& e : Load(fileName_)) {
    if (e.section.empty()) continue;  // keys above the first section belong to none
    bool known = false;
    for (const String& s : seen) known = known || AnsiSameText(s, e.section);
    if (known) continue;
    seen.push_back(e.section);
    sections.Add(e.section);
  }
}

void TIniFile::WriteString(StringView section, StringView key, StringView value) {
  const auto fail = [&](int error) {
    if (error == 0) error = EIO;
    throw EInOutError(u"Unable to write to " + fileName_ + u". " + FromUtf8(std::strerror(error)), error);
  };
  const String wantedSection = TrimmedName(section);
  const String wantedKey = TrimmedName(key);
  if (!FitsOnALine(wantedSection, wantedKey, value)) fail(EINVAL);

  fs::path target = MapToFs(fileName_);
  std::error_code ec;
  // Renaming over a symbolic link would replace the link itself, so the file it points to becomes
  // the target.
  if (fs::symlink_status(target, ec).type() == fs::file_type::symlink) {
    target = fs::canonical(target, ec);
    if (ec) fail(ec.value());
  }
  std::string content;
  struct stat info {};
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists && !ReadWholeFile(target, content)) fail(errno);

  std::vector<std::string> lines = SplitLines(content);
  SetKeyLine(lines, wantedSection, wantedKey, ToUtf8(value), LineBreakOf(content));
  // An existing file keeps its permission bits; a new one gets 0644 whatever the umask, since
  // fchmod ignores it.
  if (const int error = ReplaceFile(target, lines, exists ? (info.st_mode & 07777) : 0644)) fail(error);
}

void TIniFile::WriteInteger(StringView section, StringView key, Integer value) {
  WriteString(section, key, IntToStr(value));
}

void TIniFile::WriteBool(StringView section, StringView key, bool value) {
  WriteString(section, key, value ? u"1" : u"0");
}

}  // namespace rtl
