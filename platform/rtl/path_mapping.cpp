#include "platform/rtl/path_mapping.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"

namespace fs = std::filesystem;

namespace rtl {
namespace {

bool IsAsciiLetter(Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
Char UpperAscii(Char c) { return c >= u'a' && c <= u'z' ? static_cast<Char>(c - u'a' + u'A') : c; }
bool IsSeparator(Char c) { return c == u'\\' || c == u'/'; }

String Quoted(StringView path) {
  String s = u"'";
  s.append(path);
  s += u"'";
  return s;
}

std::optional<std::string> Environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

fs::path HomeFolder() {
  if (auto home = Environment("HOME")) return *home;
  // found->pw_dir points into this buffer; the path made on return copies the name before the
  // buffer is freed.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return found->pw_dir;
  throw EInOutError(u"Drive C: has no folder: set TARVEX_DRIVE_C", ENOENT);
}

fs::path DefaultDriveC() { return UserDataFolder() / "insignias" / "drive_c"; }

// The entry of `folder` that equals `name` ignoring case; the exact spelling wins, and among
// several spellings the smallest, so the choice does not depend on directory order.
std::optional<std::string> MatchEntry(const fs::path& folder, const String& name) {
  const std::string exact = ToUtf8(name);
  std::error_code ec;
  if (fs::symlink_status(folder / exact, ec).type() != fs::file_type::not_found && !ec) return exact;
  std::optional<std::string> best;
  fs::directory_iterator it(folder, ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::string candidate = it->path().filename().string();
    if (AnsiSameText(FromUtf8(candidate), name) && (!best || candidate < *best)) best = std::move(candidate);
  }
  return best;
}

// The components below the drive root after "." and ".." are resolved.
std::vector<String> Components(StringView original, StringView rest, Char drive) {
  // ".." removes the previous component as text, before the disk is consulted, so symbolic links
  // play no part: "\a\.\b\..\c" gives a and c. Empty parts from doubled or trailing separators are
  // dropped.
  std::vector<String> parts;
  std::size_t pos = 0;
  while (pos <= rest.size()) {
    std::size_t end = pos;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const StringView part = rest.substr(pos, end - pos);
    if (part == u"..") {
      if (parts.empty()) {
        String message = u"Path " + Quoted(original) + u" leaves drive ";
        message += drive;
        message += u":";
        throw EInOutError(std::move(message), EACCES);
      }
      parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.emplace_back(part);
    }
    pos = end + 1;
  }
  return parts;
}

}  // namespace

bool IsWindowsPath(StringView path) {
  if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == u':') return true;
  return !path.empty() && path[0] == u'\\';
}

fs::path UserDataFolder() {
  // XDG asks to ignore a relative XDG_DATA_HOME.
  const auto xdg = Environment("XDG_DATA_HOME");
  // The home folder is looked up only when needed, so an absolute XDG_DATA_HOME works without one.
  return xdg && fs::path(*xdg).is_absolute() ? fs::path(*xdg) : HomeFolder() / ".local/share";
}

fs::path DriveRoot(Char driveLetter) {
  const Char drive = UpperAscii(driveLetter);
  if (!IsAsciiLetter(drive)) throw EInOutError(u"Invalid drive letter", EINVAL);
  const std::string variable = std::string("TARVEX_DRIVE_") + static_cast<char>(drive);
  // Checked before the default, so a mapped drive C needs no home folder.
  if (auto folder = Environment(variable)) return *folder;
  if (drive == u'C') return DefaultDriveC();
  String message = u"Drive ";
  message += drive;
  message += u": is not mapped: set " + FromUtf8(variable);
  throw EInOutError(std::move(message), ENOENT);
}

fs::path MapToFs(StringView path) {
  if (!IsWindowsPath(path)) return fs::path(ToUtf8(path));
  if (path.find(u'\0') != StringView::npos)
    throw EInOutError(u"Path " + Quoted(path) + u" contains a NUL character", EINVAL);
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
    throw EInOutError(u"Network path " + Quoted(path) + u" is not supported", ENOENT);

  const bool hasDrive = path.size() >= 2 && path[1] == u':';
  const Char drive = hasDrive ? UpperAscii(path[0]) : u'C';
  // For "C:x" the rest is "x", so it names the same entry as "C:\x": there is no current folder
  // per drive.
  const StringView rest = hasDrive ? path.substr(2) : path;

  fs::path result = DriveRoot(drive);
  bool onDisk = true;  // once a component is missing, nothing below it exists either
  for (const String& part : Components(path, rest, drive)) {
    std::optional<std::string> entry;
    if (onDisk) entry = MatchEntry(result, part);
    onDisk = entry.has_value();
    // part holds no separator, so /= appends to the root and cannot replace it.
    result /= entry ? *entry : ToUtf8(part);
  }
  return result;
}

String MapPath(StringView path) {
  // Returned as given, without a trip through UTF-8.
  if (!IsWindowsPath(path)) return String(path);
  return FromUtf8(MapToFs(path).string());
}

}  // namespace rtl
