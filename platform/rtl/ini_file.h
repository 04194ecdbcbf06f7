#pragma once
// An INI settings file as Windows reads it: sections and keys match ignoring case, values are
// trimmed and lose one pair of surrounding quotes, ";" and "#" start comment lines only, and
// a missing file reads as empty. Writes rewrite the file keeping every other line. The name
// goes through MapPath; the file is read anew by every call, as on Windows.
#include "platform/api.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/types.h"

namespace rtl {

class PLATFORM_API TIniFile {
 public:
  explicit TIniFile(StringView fileName);

  const String& FileName() const noexcept { return fileName_; }

  // The first value of the key in the section, or `def` when there is none.
  String ReadString(StringView section, StringView key, StringView def) const;
  // The value as an integer ("0x" for hexadecimal), or `def` when missing or not a number.
  Integer ReadInteger(StringView section, StringView key, Integer def) const;
  // A non-zero integer is true; missing or non-numeric values give `def`.
  bool ReadBool(StringView section, StringView key, bool def) const;
  // A section exists when it has at least one key.
  bool SectionExists(StringView section) const;
  bool ValueExists(StringView section, StringView key) const;
  // Replaces `keys` with the section's keys, in file order.
  void ReadSection(StringView section, TStringList& keys) const;
  // Replaces `sections` with the names of the sections that have keys, in file order; keys
  // above the first section header belong to no section.
  void ReadSections(TStringList& sections) const;

  // Sets the key, replacing its first line or adding it at the end of the section (the section
  // is added at the end of the file when missing). The file is written to a temporary file in
  // its folder and renamed over the old one, so readers see the old or the new file, whole.
  // Raises EInOutError "Unable to write to <file>" when that fails, and for a section, key
  // or value that a line cannot hold (line breaks, "]" in a section, "=" or ":" in a key).
  void WriteString(StringView section, StringView key, StringView value);
  void WriteInteger(StringView section, StringView key, Integer value);
  void WriteBool(StringView section, StringView key, bool value);

 private:
  String fileName_;
};

}  // namespace rtl
