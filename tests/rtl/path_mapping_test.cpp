/*
 * Checks how Windows-style paths are turned into real paths below a folder that stands for a
 * drive. The fixture supplies a temporary drive C: holding one known file, and MapToFs is then
 * given different spellings of paths on it. Parts that exist are matched without regard to case,
 * parts that do not are kept as written, and paths that would climb out of the root raise
 * EInOutError. The tests outside the fixture cover the default drive folder, which depends on
 * environment variables, and the rule that tells Windows paths from POSIX ones.
 */
#include "platform/rtl/path_mapping.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "rtl/temp_drive.h"

namespace rtl {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDrive;

// GoogleTest builds a new fixture object for each test, so folders that one test creates cannot
// affect the matches of another.
class PathMapping : public ::testing::Test {
 protected:
  void SetUp() override { drive_.Put("Tarvex/Version/Textos.ini", "[VERSION]\n"); }
  TempDrive drive_;
};

// Besides case, the spellings vary the slashes, double them, leave out the drive or leave out the
// slash after it. Otro does not exist on the drive, so the ".." after it has to cancel it by name,
// without looking on disk.
TEST_F(PathMapping, AnySpellingOfAnExistingPathNamesTheSameFile) {
  const fs::path expected = drive_.Root() / "Tarvex/Version/Textos.ini";
  for (const char16_t* spelling :
       {u"C:\\Tarvex\\Version\\Textos.ini", u"c:\\tarvex\\version\\textos.ini",
        u"C:\\TARVEX\\VERSION\\TEXTOS.INI", u"C:/Tarvex/Version/Textos.ini",
        u"c:\\\\tarvex\\.\\version\\\\textos.ini", u"\\Tarvex\\Version\\Textos.ini",
        u"C:Tarvex\\Version\\Textos.ini", u"C:\\Tarvex\\Otro\\..\\Version\\Textos.ini"})
    EXPECT_EQ(MapToFs(spelling), expected) << ToUtf8(spelling);
  EXPECT_EQ(MapPath(u"c:\\tarvex\\version\\textos.ini"), FromUtf8(expected.string()));
}

// Matching goes on as far as the path exists: TARVEX is found and becomes Tarvex, Nuevo is not,
// and from there the given spelling stays. This lets callers name files they are about to create.
TEST_F(PathMapping, MissingComponentsKeepTheGivenSpelling) {
  EXPECT_EQ(MapToFs(u"c:\\TARVEX\\Nuevo\\Informe.TXT"), drive_.Root() / "Tarvex/Nuevo/Informe.TXT");
  EXPECT_EQ(MapToFs(u"C:\\tarvex\\version\\Nuevo.ini"), drive_.Root() / "Tarvex/Version/Nuevo.ini");
  EXPECT_EQ(MapToFs(u"C:\\"), drive_.Root());
  EXPECT_EQ(MapToFs(u"C:"), drive_.Root());
}

TEST_F(PathMapping, MatchingIgnoresCaseBeyondAscii) {
  fs::create_directories(drive_.Root() / "Año" / "Ñandú");
  EXPECT_EQ(MapToFs(u"C:\\AÑO\\ñandú"), drive_.Root() / "Año" / "Ñandú");
}

// The two folders need a file system that tells case apart. C:\Data equals neither name exactly,
// so both are candidates, and DATA has to be picked whatever order the folder is listed in.
TEST_F(PathMapping, TheExactSpellingWinsAndOtherwiseTheChoiceIsStable) {
  fs::create_directories(drive_.Root() / "data");
  fs::create_directories(drive_.Root() / "DATA");
  EXPECT_EQ(MapToFs(u"C:\\data"), drive_.Root() / "data");
  EXPECT_EQ(MapToFs(u"C:\\DATA"), drive_.Root() / "DATA");
  EXPECT_EQ(MapToFs(u"C:\\Data"), drive_.Root() / "DATA");
}

// What counts is the depth along the way: in C:\Tarvex\..\..\x the first ".." returns to the root
// and the second would leave it. The message must quote the path as the caller wrote it.
TEST_F(PathMapping, RefusesPathsThatLeaveTheDriveRoot) {
  for (const char16_t* path : {u"C:\\..\\etc\\passwd", u"C:\\Tarvex\\..\\..\\x", u"\\..\\x", u"C:..",
                               u"c:/tarvex/../../../../etc"}) {
    try {
      MapToFs(path);
      ADD_FAILURE() << "accepted " << ToUtf8(path);
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode(), EACCES);
      EXPECT_NE(e.Message().find(path), String::npos) << ToUtf8(e.Message());
    }
  }
}

TEST_F(PathMapping, RefusesNetworkPathsAndNulCharacters) {
  EXPECT_THROW(MapToFs(u"\\\\server\\share\\x.txt"), EInOutError);
  // The explicit length keeps the embedded NUL in the string; built from the bare literal, it
  // would end after Tarvex and be accepted.
  EXPECT_THROW(MapToFs(String(u"C:\\Tarvex\0\\x", 13)), EInOutError);
}

// Backslashes inside a POSIX path are ordinary characters and must survive, as in /tmp/a\b.
TEST_F(PathMapping, PosixPathsPassUnchanged) {
  for (const char16_t* path : {u"/etc/hosts", u"relativo/x.txt", u"", u"/tmp/a\\b", u"//double", u"1:x"}) {
    EXPECT_EQ(MapPath(path), path);
    EXPECT_EQ(MapToFs(path), fs::path(ToUtf8(path)));
  }
}

TEST_F(PathMapping, OtherDrivesNeedTheirOwnSetting) {
  // Clears any value from the surrounding environment first, so that the failure does not depend
  // on the machine. The error must name the variable to set.
  ScopedEnv unsetD("TARVEX_DRIVE_D", std::nullopt);
  try {
    MapToFs(u"D:\\Datos\\x.txt");
    FAIL() << "unmapped drive accepted";
  } catch (const EInOutError& e) {
    EXPECT_NE(e.Message().find(u"TARVEX_DRIVE_D"), String::npos);
  }
  const fs::path d = drive_.Root() / "d";
  fs::create_directories(d / "Datos");
  ScopedEnv setD("TARVEX_DRIVE_D", d.string());
  EXPECT_EQ(MapToFs(u"d:\\DATOS\\x.txt"), d / "Datos/x.txt");
}

TEST(DriveRoot, DefaultsToTheUserDataFolder) {
  ScopedEnv noDrive("TARVEX_DRIVE_C", std::nullopt);
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(DriveRoot(u'C'), fs::path("/srv/data/insignias/drive_c"));
    EXPECT_EQ(MapToFs(u"c:\\x.ini"), fs::path("/srv/data/insignias/drive_c/x.ini"));
  }
  {
    // A relative XDG_DATA_HOME is ignored and the folder below HOME is used, just as when the
    // variable is unset.
    ScopedEnv xdg("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(DriveRoot(u'c'), fs::path("/home/someone/.local/share/insignias/drive_c"));
  }
  ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(DriveRoot(u'C'), fs::path("/home/someone/.local/share/insignias/drive_c"));
}

TEST(IsWindowsPath, DriveOrLeadingBackslash) {
  EXPECT_TRUE(IsWindowsPath(u"C:\\x"));
  EXPECT_TRUE(IsWindowsPath(u"c:x"));
  EXPECT_TRUE(IsWindowsPath(u"\\x"));
  EXPECT_TRUE(IsWindowsPath(u"\\\\server\\share"));
  EXPECT_FALSE(IsWindowsPath(u"/x"));
  EXPECT_FALSE(IsWindowsPath(u"x\\y"));
  EXPECT_FALSE(IsWindowsPath(u"1:x"));
  EXPECT_FALSE(IsWindowsPath(u""));
}

}  // namespace
}  // namespace rtl
