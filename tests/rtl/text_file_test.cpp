/*
 * Checks text files used in the assign, open, read or write, close order, on a temporary drive C:.
 * Content written through the file functions is compared with the raw bytes on disk, and content
 * placed there as bytes is read back as lines. Errors are expected as EInOutError with an errno
 * code and a telling message, including those for calls made in the wrong state. Output is
 * buffered, so a write can succeed and its failure appear later, at Flush or CloseFile.
 */
#include "platform/rtl/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "rtl/temp_drive.h"

namespace rtl {
namespace {

namespace fs = std::filesystem;
using testing::TempDrive;

// Asks Eof before each read, because reading past the end gives empty lines instead of an error
// and the loop would otherwise never know when to stop.
std::vector<String> ReadAll(StringView name) {
  TextFile f;
  AssignFile(f, name);
  Reset(f);
  std::vector<String> lines;
  while (!Eof(f)) {
    String line;
    Readln(f, line);
    lines.push_back(line);
  }
  CloseFile(f);
  return lines;
}

// Expects the call to raise EInOutError with this code and with the given part somewhere in its
// message. An exception of another type is not caught here and fails the test by itself.
template <typename Call>
void ExpectInOutError(Call call, int code, StringView messagePart) {
  try {
    call();
    ADD_FAILURE() << "no EInOutError";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), code) << ToUtf8(e.Message());
    EXPECT_NE(e.Message().find(messagePart), String::npos) << ToUtf8(e.Message());
  }
}

class TextFiles : public ::testing::Test {
 protected:
  // Rewrite does not create missing folders, so Temp has to exist before a test opens files in it.
  void SetUp() override { fs::create_directories(drive_.Root() / "Temp"); }
  TempDrive drive_;
};

TEST_F(TextFiles, RewriteWritesUtf8LinesAndResetReadsThemBack) {
  TextFile f;
  AssignFile(f, u"C:\\Temp\\Banderas.txt");
  Rewrite(f);
  Writeln(f, u"primera");
  Write(f, u"año ");
  Writeln(f, u"€");
  Writeln(f);
  CloseFile(f);
  // Lines end with a bare LF and no byte order mark is written. The two Write calls share one
  // line, since only Writeln adds the break.
  EXPECT_EQ(TempDrive::Read(drive_.Root() / "Temp/Banderas.txt"), "primera\na\xC3\xB1o \xE2\x82\xAC\n\n");
  EXPECT_EQ(ReadAll(u"c:\\temp\\banderas.txt"), (std::vector<String>{u"primera", u"año €", u""}));

  // The variable keeps its assigned name after CloseFile, so it can be opened again without
  // another AssignFile.
  Rewrite(f);  // empties the file again
  CloseFile(f);
  EXPECT_EQ(TempDrive::Read(drive_.Root() / "Temp/Banderas.txt"), "");
}

TEST_F(TextFiles, AppendAddsAtTheEndOfAnExistingFileOnly) {
  drive_.Put("Temp/Log.txt", "uno\n");
  TextFile f;
  AssignFile(f, u"C:\\Temp\\Log.txt");
  Append(f);
  Writeln(f, u"dos");
  CloseFile(f);
  EXPECT_EQ(TempDrive::Read(drive_.Root() / "Temp/Log.txt"), "uno\ndos\n");

  AssignFile(f, u"C:\\Temp\\Falta.txt");
  // Append needs an existing file and must not create one, as the exists check below confirms. The
  // message carries the name in the caller's spelling rather than the mapped path.
  ExpectInOutError([&] { Append(f); }, ENOENT, u"C:\\Temp\\Falta.txt");
  ExpectInOutError([&] { Reset(f); }, ENOENT, u"Cannot open file");
  EXPECT_FALSE(fs::exists(drive_.Root() / "Temp/Falta.txt"));
  AssignFile(f, u"C:\\NoHay\\Log.txt");
  ExpectInOutError([&] { Rewrite(f); }, ENOENT, u"Cannot open file");
}

TEST_F(TextFiles, ReadlnHandlesCrLfAByteOrderMarkAndAMissingLastBreak) {
  // Starts with the UTF-8 byte order mark, which must not become part of the first line. The CR
  // before each LF is dropped too, and tres counts as a line although no break follows it.
  drive_.Put("Temp/Win.txt", "\xEF\xBB\xBFuno\r\ndos\r\n\r\ntres");
  EXPECT_EQ(ReadAll(u"C:\\Temp\\Win.txt"), (std::vector<String>{u"uno", u"dos", u"", u"tres"}));
  drive_.Put("Temp/Vacio.txt", "");
  EXPECT_TRUE(ReadAll(u"C:\\Temp\\Vacio.txt").empty());

  TextFile f;
  AssignFile(f, u"C:\\Temp\\Vacio.txt");
  Reset(f);
  EXPECT_EQ(f.Readln(), u"");  // reading past the end gives empty lines
  EXPECT_TRUE(Eof(f));
}

// The message tells the cases apart while the code stays EBADF: a file that is not open at all,
// one opened for writing and then read, and one opened for reading and then written.
TEST_F(TextFiles, OperationsInTheWrongStateRaise) {
  TextFile f;
  AssignFile(f, u"C:\\Temp\\Estado.txt");
  ExpectInOutError([&] { Writeln(f, u"x"); }, EBADF, u"File not open");
  ExpectInOutError([&] { CloseFile(f); }, EBADF, u"File not open");
  Rewrite(f);
  String line;
  ExpectInOutError([&] { Readln(f, line); }, EBADF, u"File not open for input");
  ExpectInOutError([&] { Eof(f); }, EBADF, u"File not open for input");
  CloseFile(f);
  Reset(f);
  ExpectInOutError([&] { Writeln(f, u"x"); }, EBADF, u"File not open for output");
  CloseFile(f);
  EXPECT_FALSE(f.IsOpen());
}

// /dev/full accepts the open and fails every write with ENOSPC, once the buffer is handed on.
TEST_F(TextFiles, WriteFailuresSurfaceAtFlushOrClose) {
  TextFile f;
  AssignFile(f, u"/dev/full");
  Rewrite(f);
  // This succeeds because the short line stays in the buffer; the device refuses it only when
  // Flush hands it on.
  Writeln(f, u"perdido");
  ExpectInOutError([&] { Flush(f); }, ENOSPC, u"/dev/full");
  // The failed Flush leaves the file open, so writing can go on and the next failure is left for
  // CloseFile to report.
  Writeln(f, u"perdido");
  ExpectInOutError([&] { CloseFile(f); }, ENOSPC, u"Cannot write");
  EXPECT_FALSE(f.IsOpen());  // closed even though the close failed
}

TEST_F(TextFiles, DestructionClosesAndMovingHandsTheFileOver) {
  {
    TextFile f;
    AssignFile(f, u"C:\\Temp\\Raii.txt");
    Rewrite(f);
    Writeln(f, u"guardado");
  }
  // The end of the block destroyed f without a CloseFile, and its buffered line must have reached
  // the disk by now.
  EXPECT_EQ(TempDrive::Read(drive_.Root() / "Temp/Raii.txt"), "guardado\n");

  TextFile a;
  AssignFile(a, u"C:\\Temp\\Raii.txt");
  Append(a);
  TextFile b = std::move(a);
  Writeln(b, u"movido");
  // After the move the source holds no open file, so it raises like one never opened, while b goes
  // on writing at the same place.
  ExpectInOutError([&] { Writeln(a, u"x"); }, EBADF, u"File not open");
  CloseFile(b);
  EXPECT_EQ(TempDrive::Read(drive_.Root() / "Temp/Raii.txt"), "guardado\nmovido\n");
}

TEST_F(TextFiles, RefusedNamesRaiseBeforeAnythingIsOpened) {
  TextFile f;
  AssignFile(f, u"C:\\..\\Temp\\x.txt");
  EXPECT_THROW(Rewrite(f), EInOutError);
  EXPECT_FALSE(f.IsOpen());
}

}  // namespace
}  // namespace rtl
