// An arbitrary settings file: reading never crashes, and a write changes exactly the entry it
// names (the value reads back, every other entry reads as before).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "platform/rtl/ini_file.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"

namespace {

using Snapshot = std::map<std::pair<rtl::String, rtl::String>, rtl::String>;

// Every section and key the file offers, keyed case-insensitively as the reader matches them.
Snapshot Read(const rtl::TIniFile& ini) {
  Snapshot values;
  rtl::TStringList sections, keys;
  ini.ReadSections(sections);
  for (const rtl::String& section : sections) {
    ini.ReadSection(section, keys);
    for (const rtl::String& key : keys)
      values.emplace(std::make_pair(rtl::AnsiUpperCase(section), rtl::AnsiUpperCase(key)),
                     ini.ReadString(section, key, u"\x1F<none>"));
  }
  return values;
}

// A scratch folder for the run, removed when the process exits.
class ScratchFolder {
 public:
  ScratchFolder() : path_((std::filesystem::temp_directory_path() / "ini-fuzz-XXXXXX").string()) {
    if (::mkdtemp(path_.data()) == nullptr) std::abort();
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

const std::string& Folder() {
  static const ScratchFolder folder;
  return folder.Path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the entry to write among names the input may well contain.
  static const char16_t* const kSections[] = {u"A", u"b", u"VERSION", u"Nueva"};
  static const char16_t* const kKeys[] = {u"k", u"K", u"MSSQL", u"x"};
  const std::uint8_t pick = size > 0 ? data[0] : 0;
  const rtl::String section = kSections[pick & 3];
  const rtl::String key = kKeys[(pick >> 2) & 3];

  const std::string path = Folder() + "/f.ini";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  rtl::TIniFile ini(rtl::FromUtf8(path));
  Snapshot before = Read(ini);
  (void)ini.ReadInteger(section, key, 0);
  (void)ini.ValueExists(section, key);

  ini.WriteString(section, key, u"escrito");
  if (ini.ReadString(section, key, u"") != u"escrito") std::abort();
  Snapshot after = Read(ini);
  const auto written = std::make_pair(rtl::AnsiUpperCase(section), rtl::AnsiUpperCase(key));
  before.erase(written);
  after.erase(written);
  if (before != after) std::abort();
  return 0;
}
