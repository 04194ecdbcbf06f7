/*
 * Runs the file and folder helpers on a temporary drive, naming files the Windows way and checking
 * the outcome on the real disk below it. Files are planted through drive_.Put, a helper is called
 * with a C: name in varying case, and its result is compared with what std::filesystem sees under
 * drive_.Root().
 */
#include "platform/rtl/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/text_file.h"
#include "platform/rtl/utf.h"
#include "rtl/temp_drive.h"

namespace rtl {
namespace {

namespace fs = std::filesystem;

class FileSystem : public ::testing::Test {
 protected:
  testing::TempDrive drive_;
};

TEST_F(FileSystem, ExistenceThroughWindowsNames) {
  drive_.Put("Tarvex/Informe.txt", "x");
  EXPECT_TRUE(FileExists(u"C:\\Tarvex\\Informe.txt"));
  EXPECT_TRUE(FileExists(u"c:\\TARVEX\\informe.TXT"));
  EXPECT_FALSE(FileExists(u"C:\\Tarvex"));
  EXPECT_FALSE(FileExists(u"C:\\Tarvex\\Otro.txt"));
  EXPECT_TRUE(DirectoryExists(u"c:\\tarvex"));
  EXPECT_TRUE(DirectoryExists(u"C:\\"));
  EXPECT_FALSE(DirectoryExists(u"C:\\Tarvex\\Informe.txt"));
  EXPECT_TRUE(FileExists(FromUtf8((drive_.Root() / "Tarvex/Informe.txt").string())));
  // Climbing above the drive root raises instead of returning false, so it cannot pass for an
  // absent file.
  EXPECT_THROW(FileExists(u"C:\\..\\etc\\passwd"), EInOutError);
}

TEST_F(FileSystem, ForceDirectoriesCreatesEveryLevel) {
  EXPECT_TRUE(ForceDirectories(u"C:\\Tarvex\\Logs\\2024\\03\\"));
  EXPECT_TRUE(fs::is_directory(drive_.Root() / "Tarvex/Logs/2024/03"));
  EXPECT_TRUE(ForceDirectories(u"c:\\tarvex\\logs\\2024"));  // already there, in any case
  // The lower-case call has to reuse Tarvex; a second folder named tarvex would split the tree.
  EXPECT_FALSE(fs::exists(drive_.Root() / "tarvex"));
  drive_.Put("Tarvex/archivo", "x");
  // A plain file in the middle of the path gives false, whereas the empty name below raises.
  EXPECT_FALSE(ForceDirectories(u"C:\\Tarvex\\archivo\\sub"));
  try {
    ForceDirectories(u"");
    FAIL() << "empty name accepted";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), u"Unable to create directory");
  }
}

TEST_F(FileSystem, FileInUse) {
  const fs::path file = drive_.Put("Tarvex/Informe.txt", "x");
  EXPECT_FALSE(FileInUse(u"C:\\Tarvex\\Falta.txt"));
  EXPECT_FALSE(FileInUse(u"C:\\Tarvex"));
  EXPECT_FALSE(FileInUse(u"c:\\tarvex\\informe.txt"));

  {  // another opener holding an exclusive lock
    // An flock lock belongs to this open, so it conflicts with a separate open even within one
    // process. Closing fd releases it.
    const int fd = ::open(file.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(FileInUse(u"C:\\Tarvex\\Informe.txt"));
    ::close(fd);
  }
  EXPECT_FALSE(FileInUse(u"C:\\Tarvex\\Informe.txt"));

  {  // our own text file, open for writing
    TextFile f;
    AssignFile(f, u"C:\\Tarvex\\Informe.txt");
    Append(f);
    EXPECT_TRUE(FileInUse(u"C:\\Tarvex\\Informe.txt"));
    CloseFile(f);
    EXPECT_FALSE(FileInUse(u"C:\\Tarvex\\Informe.txt"));
  }

  // Missing write permission also counts as in use, with no other opener involved.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
  EXPECT_TRUE(FileInUse(u"C:\\Tarvex\\Informe.txt"));
}

TEST_F(FileSystem, DeleteFile) {
  drive_.Put("Tarvex/Borrar.txt", "x");
  EXPECT_TRUE(DeleteFile(u"c:\\tarvex\\borrar.txt"));
  EXPECT_FALSE(fs::exists(drive_.Root() / "Tarvex/Borrar.txt"));
  EXPECT_FALSE(DeleteFile(u"c:\\tarvex\\borrar.txt"));
  // A folder is refused and must survive the call.
  EXPECT_FALSE(DeleteFile(u"c:\\tarvex"));
  EXPECT_TRUE(fs::is_directory(drive_.Root() / "Tarvex"));
}

}  // namespace
}  // namespace rtl
