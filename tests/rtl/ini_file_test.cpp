/*
 * Checks TIniFile on real files in a temporary drive, first reading and then writing. Reading is
 * tested for lookup by section and key, defaults, number parsing and listing. Writing is tested by
 * comparing the file's bytes with an edited copy of kFixture, so a change outside the intended
 * line shows up. Later tests cover refused names, symbolic links and agreement between the reader
 * and the writer.
 */
#include "platform/rtl/ini_file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "rtl/temp_drive.h"

namespace rtl {
namespace {

namespace fs = std::filesystem;
using testing::TempDrive;

constexpr const char16_t* kTextos = u"C:\\Tarvex\\Version\\Textos.ini";

// A settings file with the shapes Windows accepts: comments, blanks, indentation, CRLF,
// quotes, duplicates, a ';' inside a value and keys before any section.
const std::string kFixture =
    "\xEF\xBB\xBF"
    "suelta=antes\r\n"
    "; comentario\r\n"
    "[FormatoFechaServidor]\r\n"
    "Formato = yyyy-mm-dd hh:nn:ss ;no es comentario\r\n"
    "\r\n"
    "  [ VERSION ]\r\n"
    "   MSSQL=80\r\n"
    "Hex=0x1F\r\n"
    "Texto=\"  con comillas  \"\r\n"
    "Vacia=\r\n"
    "Activo=1\r\n"
    "Cero=0\r\n"
    "Si=yes\r\n"
    "MSSQL=90\r\n"
    "# otro comentario\r\n"
    "Ruta:C:\\Tarvex\r\n"
    "[Vacía]\r\n"
    "[version]\r\n"
    "Extra=1\r\n";

class IniFiles : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so writes made by one test do not reach
  // the next.
  void SetUp() override { file_ = drive_.Put("Tarvex/Version/Textos.ini", kFixture); }
  TempDrive drive_;
  fs::path file_;
};

TEST_F(IniFiles, ReadsTheWayWindowsDoes) {
  const TIniFile ini(u"c:\\tarvex\\version\\textos.ini");
  // Names match regardless of case and surrounding blanks. A pair of quotes is removed but the
  // blanks inside it stay. The colon in the Ruta line acts as the separator, and the later one in
  // C:\Tarvex remains part of the value. Keys ahead of the first section are found under an empty
  // section name, with the leading byte order mark not counted as part of the key.
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* expected;
  } cases[] = {
      {u"FormatoFechaServidor", u"Formato", u"yyyy-mm-dd hh:nn:ss ;no es comentario"},
      {u"formatofechaservidor", u"FORMATO", u"yyyy-mm-dd hh:nn:ss ;no es comentario"},
      {u"VERSION", u"MSSQL", u"80"},  // the first of two lines wins
      {u"Version", u" mssql ", u"80"},
      {u"VERSION", u"Texto", u"  con comillas  "},
      {u"VERSION", u"Vacia", u""},
      {u"VERSION", u"Ruta", u"C:\\Tarvex"},
      {u"VERSION", u"Extra", u"1"},  // a repeated section adds to the first
      {u"", u"suelta", u"antes"},
      {u"VERSION", u"Falta", u"<def>"},
      {u"Falta", u"MSSQL", u"<def>"},
      {u"VERSION", u"comentario", u"<def>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToUtf8(ini.ReadString(c.section, c.key, u"<def>")), ToUtf8(c.expected))
        << ToUtf8(c.section) << "/" << ToUtf8(c.key);
}

TEST_F(IniFiles, NumbersAndBooleans) {
  const TIniFile ini(kTextos);
  EXPECT_EQ(ini.ReadInteger(u"VERSION", u"MSSQL", 65), 80);
  // Hexadecimal is accepted: 0x1F is 1 * 16 + 15 = 31.
  EXPECT_EQ(ini.ReadInteger(u"VERSION", u"Hex", 65), 31);
  // Text that is no number gives the default, just like an absent key or an empty value.
  EXPECT_EQ(ini.ReadInteger(u"VERSION", u"Texto", 65), 65);
  EXPECT_EQ(ini.ReadInteger(u"VERSION", u"Falta", 65), 65);
  EXPECT_EQ(ini.ReadInteger(u"VERSION", u"Vacia", -3), -3);
  EXPECT_TRUE(ini.ReadBool(u"VERSION", u"Activo", false));
  EXPECT_FALSE(ini.ReadBool(u"VERSION", u"Cero", true));
  // The word yes is not understood as a boolean, so the default comes back; asking with both
  // defaults proves it.
  EXPECT_TRUE(ini.ReadBool(u"VERSION", u"Si", true));
  EXPECT_FALSE(ini.ReadBool(u"VERSION", u"Si", false));
}

TEST_F(IniFiles, SectionsAndKeys) {
  const TIniFile ini(kTextos);
  EXPECT_TRUE(ini.SectionExists(u"version"));
  EXPECT_FALSE(ini.SectionExists(u"Vacía"));  // a section without keys does not count
  EXPECT_FALSE(ini.SectionExists(u"Falta"));
  EXPECT_TRUE(ini.ValueExists(u"VERSION", u"vacia"));
  // Formato exists, but in another section, so the lookup must not cross sections.
  EXPECT_FALSE(ini.ValueExists(u"VERSION", u"Formato"));

  TStringList keys;
  // This entry must be gone afterwards: ReadSection replaces the list instead of appending to it.
  keys.Add(u"previo");
  ini.ReadSection(u"VERSION", keys);
  // Listing keeps file order and both MSSQL lines, although ReadString uses just the first. Extra
  // comes last, from the repeated section.
  EXPECT_EQ(ToUtf8(keys.CommaText()), "MSSQL,Hex,Texto,Vacia,Activo,Cero,Si,MSSQL,Ruta,Extra");
  TStringList sections;
  ini.ReadSections(sections);
  // A repeated section is listed once, under its first spelling and trimmed. The section without
  // keys is left out.
  EXPECT_EQ(ToUtf8(sections.CommaText()), "FormatoFechaServidor,VERSION");
}

TEST_F(IniFiles, AMissingFileReadsAsEmpty) {
  const TIniFile ini(u"C:\\Tarvex\\Version\\NoExiste.ini");
  EXPECT_EQ(ini.ReadString(u"FormatoFechaServidor", u"Formato", u""), u"");
  EXPECT_EQ(ini.ReadInteger(u"VERSION", u"MSSQL", 65), 65);
  EXPECT_FALSE(ini.SectionExists(u"VERSION"));
}

TEST_F(IniFiles, LongLinesAreReadWholeOrNotAtAll) {
  const std::string value(1000, 'v');
  // The 70000-character line must be dropped whole, not cut or split, and reading has to resume at
  // the line after it.
  drive_.Put("Largo.ini", "[A]\nLargo=" + value + "\nEnorme=" + std::string(70000, 'x') + "\nDespues=1\n");
  const TIniFile ini(u"C:\\Largo.ini");
  EXPECT_EQ(ToUtf8(ini.ReadString(u"A", u"Largo", u"")), value);
  EXPECT_EQ(ini.ReadString(u"A", u"Enorme", u"<def>"), u"<def>");
  EXPECT_EQ(ini.ReadString(u"A", u"Despues", u""), u"1");
}

TEST_F(IniFiles, WriteReplacesTheFirstLineAndKeepsEveryOtherByte) {
  TIniFile ini(u"c:\\TARVEX\\version\\TEXTOS.ini");
  ini.WriteString(u"version", u"mssql", u"100");
  std::string expected = kFixture;
  // The 11 characters replaced are three blanks, MSSQL, the equals sign and 80. The new line loses
  // the indentation but keeps the file's spelling of the key, not the caller's mssql. The later
  // MSSQL=90 stays.
  expected.replace(expected.find("   MSSQL=80"), 11, "MSSQL=100");
  EXPECT_EQ(TempDrive::Read(file_), expected);
  // The same object sees its own write, so no reload is needed.
  EXPECT_EQ(ini.ReadInteger(u"VERSION", u"MSSQL", 0), 100);
  EXPECT_EQ(fs::directory_iterator(file_.parent_path())->path(), file_) << "no temporary file left";
}

TEST_F(IniFiles, WriteAddsKeysToTheFirstSectionAndNewSectionsAtTheEnd) {
  TIniFile ini(kTextos);
  ini.WriteInteger(u"FormatoFechaServidor", u"Nuevo", 7);
  ini.WriteBool(u"Otra", u"Activa", true);
  std::string expected = kFixture;
  // The first double line break follows the Formato line. Adding 2 skips that line's own break, so
  // the new key lands before the blank line that closes the section.
  expected.insert(expected.find("\r\n\r\n") + 2, "Nuevo=7\r\n");
  // A new section is set off by a blank line and uses the CRLF breaks of the file. WriteBool
  // stores true as 1.
  expected += "\r\n[Otra]\r\nActiva=1\r\n";
  EXPECT_EQ(TempDrive::Read(file_), expected);
  EXPECT_EQ(ini.ReadInteger(u"formatofechaservidor", u"nuevo", 0), 7);
  EXPECT_TRUE(ini.ReadBool(u"OTRA", u"activa", false));
}

TEST_F(IniFiles, WriteCreatesAMissingFileAndKeepsPermissions) {
  TIniFile fresh(u"C:\\Tarvex\\Nuevo.ini");
  fresh.WriteString(u"S", u"k", u"v");
  // A new file gets plain LF breaks and no blank line before its first section.
  EXPECT_EQ(TempDrive::Read(drive_.Root() / "Tarvex/Nuevo.ini"), "[S]\nk=v\n");
  drive_.Put("Tarvex/SinSalto.ini", "[S]\nk=v");
  TIniFile noFinalBreak(u"C:\\Tarvex\\SinSalto.ini");
  // The last line has no break, so one must be added first; otherwise the text would run together
  // as k=vj=w.
  noFinalBreak.WriteString(u"S", u"j", u"w");
  EXPECT_EQ(TempDrive::Read(drive_.Root() / "Tarvex/SinSalto.ini"), "[S]\nk=v\nj=w\n");

  // An unusual mode is set first, so that a write falling back to default permissions would be
  // noticed.
  fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  TIniFile(kTextos).WriteString(u"VERSION", u"MSSQL", u"1");
  EXPECT_EQ(fs::status(file_).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(IniFiles, WriteFollowsASymbolicLink) {
  fs::create_symlink(file_, drive_.Root() / "Enlace.ini");
  TIniFile(u"C:\\enlace.ini").WriteString(u"VERSION", u"MSSQL", u"5");
  // The link must remain a link. Replacing it with a regular file would leave the old value 80 in
  // Textos.ini, which the next check would catch.
  EXPECT_TRUE(fs::is_symlink(drive_.Root() / "Enlace.ini"));
  EXPECT_EQ(TIniFile(kTextos).ReadInteger(u"VERSION", u"MSSQL", 0), 5);
}

TEST_F(IniFiles, WritesThatWouldBreakTheFileAreRefused) {
  TIniFile ini(kTextos);
  // Each row holds a name or value that would read back as something else: a line break starts a
  // new line, = or : moves the split between key and value, a leading semicolon makes a comment,
  // and ] ends the section name early. An empty section name can be read but not written.
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
  } cases[] = {
      {u"VERSION", u"MSSQL", u"1\r\n[Inyectada]"},
      {u"VERSION", u"a=b", u"1"},
      {u"VERSION", u"a:b", u"1"},
      {u"VERSION", u"", u"1"},
      {u"VERSION", u";k", u"1"},
      {u"A]B", u"k", u"1"},
      {u"", u"k", u"1"},
      {u"A\nB", u"k", u"1"},
      {u"VERSION", u"k\nx", u"1"},
  };
  for (const auto& c : cases) {
    try {
      ini.WriteString(c.section, c.key, c.value);
      ADD_FAILURE() << "accepted " << ToUtf8(c.section) << "/" << ToUtf8(c.key);
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode(), EINVAL);
      // Searching backwards from position 0 can match just at the start, so this tests the prefix
      // and leaves the rest of the message open.
      EXPECT_EQ(e.Message().rfind(u"Unable to write to C:\\Tarvex\\Version\\Textos.ini", 0), 0u);
    }
  }
  // After the refused writes the file is still byte for byte the original.
  EXPECT_EQ(TempDrive::Read(file_), kFixture);
}

// Names are trimmed of the same blanks on both sides, so a key that starts with another
// control character stays addressable and a write of a similar name leaves it alone.
TEST_F(IniFiles, ReaderAndWriterAgreeOnNames) {
  // The hex escape stops before k, which is no hex digit, so the key is the control character 0x12
  // followed by k.
  drive_.Put("Raro.ini", "[A]\n\x12k=v\n[ Larga" + std::string(60, 'x') + " ]\nk=1\n");
  TIniFile ini(u"C:\\Raro.ini");
  EXPECT_EQ(ini.ReadString(u"A", u"\x12k", u""), u"v");
  // This must add a separate key k instead of overwriting the one that begins with the control
  // character.
  ini.WriteString(u"A", u"k", u"w");
  EXPECT_EQ(ini.ReadString(u"A", u"\x12k", u""), u"v");
  EXPECT_EQ(ini.ReadString(u"A", u"k", u""), u"w");
  // The parser keeps 49 bytes of a section name; a write to that name lands in that section.
  const String cut = u"Larga" + String(43, u'x');  // " Larga" and 43 x
  // The leading blank counts towards the 49 bytes: 1 for it, 5 for Larga and 43 x. Trimming then
  // leaves the 48 characters of cut.
  EXPECT_EQ(ini.ReadString(cut, u"k", u""), u"1");
  ini.WriteString(cut, u"k", u"2");
  EXPECT_EQ(ini.ReadString(cut, u"k", u""), u"2");
}

TEST_F(IniFiles, WriteIntoAMissingFolderFails) {
  TIniFile ini(u"C:\\NoHay\\x.ini");
  try {
    // A missing file is created on write, but a missing folder is not, and the system error code
    // reaches the caller.
    ini.WriteString(u"S", u"k", u"v");
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), ENOENT);
  }
}

}  // namespace
}  // namespace rtl
