/*
 * Table tests for the helpers that take a file name apart and for the one that completes a folder
 * name. Each row is independent, and a failing row prints its input as UTF-8.
 */
#include "platform/rtl/file_names.h"

#include <gtest/gtest.h>

#include "platform/rtl/utf.h"

namespace rtl {
namespace {

TEST(FileNames, SplitIntoFolderNameAndExtension) {
  struct Case {
    const char16_t* fileName;
    const char16_t* path;
    const char16_t* name;
    const char16_t* ext;
  } cases[] = {
      {u"C:\\Temp\\Informe.txt", u"C:\\Temp\\", u"Informe.txt", u".txt"},
      {u"Informe", u"", u"Informe", u""},
      {u"Datos.txt.txt", u"", u"Datos.txt.txt", u".txt"},
      {u"C:Informe.txt", u"C:", u"Informe.txt", u".txt"},
      {u"C:\\Temp\\", u"C:\\Temp\\", u"", u""},
      {u"/tmp/a.b/c", u"/tmp/a.b/", u"c", u""},
      {u"/tmp/x:y.txt", u"/tmp/", u"x:y.txt", u".txt"},
      {u"C:/Mixto\\sub/f.ini", u"C:/Mixto\\sub/", u"f.ini", u".ini"},
      {u".profile", u"", u".profile", u".profile"},
      {u"", u"", u"", u""},
  };
  // In each row path plus name rebuilds the input, and ext runs from the last dot of name. So
  // Datos.txt.txt gives .txt, while the dot in /tmp/a.b/c belongs to the folder and gives nothing.
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.fileName), c.path) << ToUtf8(c.fileName);
    EXPECT_EQ(ExtractFileName(c.fileName), c.name) << ToUtf8(c.fileName);
    EXPECT_EQ(ExtractFileExt(c.fileName), c.ext) << ToUtf8(c.fileName);
  }
}

TEST(FileNames, IncludeTrailingPathDelimiter) {
  struct Case {
    const char16_t* path;
    const char16_t* expected;
  } cases[] = {
      {u"C:\\Temp", u"C:\\Temp\\"},
      {u"C:\\Temp\\", u"C:\\Temp\\"},
      {u"C:", u"C:\\"},
      {u"Temp", u"Temp\\"},
      {u"/tmp", u"/tmp/"},
      {u"/tmp/", u"/tmp/"},
      {u"", u"\\"},
      {u"C:/Temp/", u"C:/Temp/"},
  };
  // The delimiter follows the path's style: /tmp gains a slash, C:\Temp and the empty string a
  // backslash.
  for (const auto& c : cases) EXPECT_EQ(IncludeTrailingPathDelimiter(c.path), c.expected) << ToUtf8(c.path);
}

}  // namespace
}  // namespace rtl
