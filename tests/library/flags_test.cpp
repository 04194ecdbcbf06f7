// Flag log and output file names of the general library.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "library/UGnLibre.h"
#include "library/own_connection_fixture.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/text_file.h"
#include "platform/rtl/utf.h"
#include "rtl/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using rtl::String;
using ::testing::AnyOf;
using ::testing::HasSubstr;

// An open descriptor holding a shared lock, as another program holding the file open does.
class HeldFile {
 public:
  // The lock belongs to this separately opened descriptor. flock treats descriptors from different
  // open calls as rivals even inside one process, so a test can hold a file against library calls
  // it makes itself.
  explicit HeldFile(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_SH) != 0) throw std::runtime_error("cannot hold " + path.string());
  }
  // Closing the descriptor also releases the lock, so a file counts as held exactly for the scope
  // of the object.
  ~HeldFile() { ::close(fd_); }
  // A copy would close the same descriptor a second time, by then perhaps reused for another file.
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  int fd_;
};

// fs::permissions replaces the whole mode by default, so no write bit is left for anyone.
void MakeReadOnly(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
}

// drive_ is declared before lib_ and therefore outlives it: files the library still has open are
// closed before the drive object goes.
class FileNames : public ::testing::Test {
 protected:
  rtl::testing::TempDrive drive_;
  TDtmGnLibre lib_;
};

// Counting starts at 1 and stops at the first usable name, so a gap is filled: with 001 and 003
// present the result is 002, not 004. The counter goes in front of the last extension, a dot in a
// folder name does not count as one, and the file without a counter takes up no number.
TEST_F(FileNames, NumberedNameTakesTheFirstFreeCounter) {
  struct Case {
    const char* name;
    std::vector<std::string> existing;  // below drive C
    // With false, any existing numbered file is passed over; with true, one that is writable and
    // not held may be returned.
    bool useExist;
    const char16_t* given;
    const char16_t* want;
  } cases[] = {
      {"no numbered files", {}, false, u"C:\\Temp\\Informe.txt", u"C:\\Temp\\Informe_001.txt"},
      {"bare name present",
       {"Temp/Informe.txt"},
       false,
       u"C:\\Temp\\Informe.txt",
       u"C:\\Temp\\Informe_001.txt"},
      {"first taken",
       {"Temp/Informe_001.txt"},
       false,
       u"C:\\Temp\\Informe.txt",
       u"C:\\Temp\\Informe_002.txt"},
      {"gap is reused",
       {"Temp/Informe_001.txt", "Temp/Informe_003.txt"},
       false,
       u"C:\\Temp\\Informe.txt",
       u"C:\\Temp\\Informe_002.txt"},
      {"existing file not held, reused",
       {"Temp/Informe_001.txt"},
       true,
       u"C:\\Temp\\Informe.txt",
       u"C:\\Temp\\Informe_001.txt"},
      {"names match ignoring case",
       {"temp/INFORME_001.TXT"},
       false,
       u"c:\\Temp\\Informe.txt",
       u"c:\\Temp\\Informe_002.txt"},
      {"no extension", {"Temp/Informe_001"}, false, u"C:\\Temp\\Informe", u"C:\\Temp\\Informe_002"},
      {"extension text earlier in the name",
       {},
       false,
       u"C:\\Temp\\Datos.txt.txt",
       u"C:\\Temp\\Datos.txt_001.txt"},
      {"dot in the folder only", {}, false, u"C:\\Mis.Datos\\Informe", u"C:\\Mis.Datos\\Informe_001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own drive, since files left from an earlier case would take counters and
    // shift the result.
    rtl::testing::TempDrive drive;
    for (const auto& file : c.existing) drive.Put(file, "x");
    EXPECT_EQ(lib_.GenerarSecuenciaArchivo(c.given, c.useExist), c.want);
  }
}

TEST_F(FileNames, NumberedNameWithoutFolderOrExtension) {
  // A bare name comes back bare: neither a folder nor a dot is added.
  EXPECT_EQ(lib_.GenerarSecuenciaArchivo(u"Informe", false), u"Informe_001");
}

TEST_F(FileNames, NumberedNameSkipsAFileInUse) {
  const fs::path first = drive_.Put("Temp/Informe_001.txt", "x");
  // Reuse is switched on in this test, so only the lock keeps 001 from being returned.
  const HeldFile held(first);
  EXPECT_EQ(lib_.GenerarSecuenciaArchivo(u"C:\\Temp\\Informe.txt", true), u"C:\\Temp\\Informe_002.txt");
}

// When reusing, a file without write permission counts as in use, in line with what ArchivoenUso
// says of such a file.
TEST_F(FileNames, NumberedNameSkipsAReadOnlyFileWhenReusing) {
  MakeReadOnly(drive_.Put("Temp/Informe_001.txt", "x"));
  EXPECT_EQ(lib_.GenerarSecuenciaArchivo(u"C:\\Temp\\Informe.txt", true), u"C:\\Temp\\Informe_002.txt");
}

// Three digits are a minimum width, not a limit: with 001 to 999 taken, the next name is simply
// 1000.
TEST_F(FileNames, ThousandthNumberedNameHasFourDigits) {
  for (int i = 1; i <= 999; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Temp/Informe_%03d.txt", i);
    drive_.Put(name, "");
  }
  EXPECT_EQ(lib_.GenerarSecuenciaArchivo(u"C:\\Temp\\Informe.txt", false), u"C:\\Temp\\Informe_1000.txt");
}

// 32767, the largest 16-bit signed value, is the last counter tried. After it the call throws, and
// the message names both the given path and the limit.
TEST_F(FileNames, NumberedNameFailsOnceEveryCounterIsTaken) {
  const fs::path folder = drive_.Root() / "Temp";
  fs::create_directories(folder);
  for (int i = 1; i <= 32767; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Informe_%03d.txt", i);
    // Only the name has to exist, so an empty file is made and closed in the same pass. Keeping
    // the descriptors open would reach the process limit long before 32767.
    const int fd = ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  try {
    lib_.GenerarSecuenciaArchivo(u"C:\\Temp\\Informe.txt", false);
    FAIL() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_THAT(rtl::ToUtf8(e.Message()), HasSubstr("C:\\Temp\\Informe.txt"));
    EXPECT_THAT(rtl::ToUtf8(e.Message()), HasSubstr("32767"));
  }
}

// Names of the random form below C:\Temp, created as the case needs.
class RandomNames : public FileNames {
 protected:
  // Builds the three-digit spelling, so 7 gives "Temp/Errores007.txt".
  static std::string Name(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "Temp/Errores%03d.txt", number);
    return name;
  }
  // Every name of the prefix exists read-only except `free` (missing) and `reusable`
  // (existing, writable, nobody holds it); the two spellings of 0 included.
  void TakeAllBut(int free, int reusable) {
    for (int n = 0; n <= 99; ++n) {
      if (n == free) continue;
      const fs::path path = drive_.Put(Name(n), "keep");
      if (n != reusable) MakeReadOnly(path);
    }
    // Zero has a two-digit spelling besides 000. Left free, it could be returned by a draw of 0
    // and spoil the tests that expect every name to be taken.
    MakeReadOnly(drive_.Put("Temp/Errores00.txt", "keep"));
  }
};

TEST_F(RandomNames, NameIsPrefixNumberAndExtension) {
  const std::regex shape(R"(C:\\Temp\\Errores(\d{2,3})\.txt)");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    String name;
    lib_.GenerarSecuenciaArchivo(u"C:\\Temp\\Errores", u"txt", name);
    std::smatch m;
    const std::string text = rtl::ToUtf8(name);
    ASSERT_TRUE(std::regex_match(text, m, shape)) << text;
    // The pattern admits three digits, which alone would allow up to 999, so the range is checked
    // separately.
    EXPECT_LE(std::stoi(m[1]), 99);
    seen.insert(text);
  }
  // Fifty equal draws out of about a hundred numbers would be next to impossible, so a single
  // distinct name means the number is not random.
  EXPECT_GT(seen.size(), 1u) << "the number is drawn, not fixed";
}

TEST_F(RandomNames, TakesAMissingNameOrReusesAnIdleFile) {
  TakeAllBut(7, 42);
  String name;
  lib_.GenerarSecuenciaArchivo(u"C:\\Temp\\Errores", u"txt", name);
  // Which of the two comes back depends on the draw, and both are valid: 007 is missing and 042
  // exists but is idle.
  EXPECT_THAT(name, AnyOf(String(u"C:\\Temp\\Errores007.txt"), String(u"C:\\Temp\\Errores042.txt")));
  EXPECT_EQ(rtl::testing::TempDrive::Read(drive_.Root() / Name(42)), "keep")
      << "a reused file is not emptied";
  EXPECT_FALSE(fs::exists(drive_.Root() / Name(7))) << "nothing is created";
}

// Only 007 is usable here. If the draws are even, each has about one chance in a hundred of
// hitting it, so missing it a thousand times in a row has a chance of roughly 4 in 100,000.
TEST_F(RandomNames, SkipsAFileHeldOpen) {
  TakeAllBut(7, 42);
  const HeldFile held(drive_.Root() / Name(42));
  String name;
  lib_.GenerarSecuenciaArchivo(u"C:\\Temp\\Errores", u"txt", name);
  EXPECT_EQ(name, u"C:\\Temp\\Errores007.txt");
}

TEST_F(RandomNames, GivesUpAfterAThousandDraws) {
  // -1 matches no number from 0 to 99, so no name is left missing or writable.
  TakeAllBut(-1, -1);
  // The result parameter must stay untouched when the call throws, so it starts with a value that
  // can be recognised.
  String name = u"unchanged";
  try {
    lib_.GenerarSecuenciaArchivo(u"C:\\Temp\\Errores", u"txt", name);
    FAIL() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_THAT(rtl::ToUtf8(e.Message()), HasSubstr("C:\\Temp\\Errores"));
    EXPECT_THAT(rtl::ToUtf8(e.Message()), HasSubstr("1000"));
  }
  EXPECT_EQ(name, u"unchanged");
}

TEST_F(FileNames, ArchivoenUso) {
  const fs::path idle = drive_.Put("Temp/Libre.txt", "x");
  const fs::path held = drive_.Put("Temp/Tomado.txt", "x");
  const HeldFile holder(held);
  EXPECT_FALSE(lib_.ArchivoenUso(u"C:\\Temp\\NoExiste.txt"));
  EXPECT_FALSE(lib_.ArchivoenUso(u"C:\\Temp\\Libre.txt"));
  EXPECT_TRUE(lib_.ArchivoenUso(u"C:\\Temp\\Tomado.txt"));
  // Folder and file names are both matched without regard to case, so this spelling finds the held
  // Tomado.txt.
  EXPECT_TRUE(lib_.ArchivoenUso(u"c:\\temp\\TOMADO.TXT"));
  EXPECT_FALSE(lib_.ArchivoenUso(u"C:\\Temp")) << "a folder is not a file";
  // Asking whether a file is in use must not remove it.
  EXPECT_TRUE(fs::exists(idle));
}

// A text file open for writing counts as held even when the same process opened it, and Close
// releases it.
TEST_F(FileNames, ArchivoenUsoOfAFileTheLibraryWrites) {
  rtl::TextFile file;
  file.Assign(u"C:\\Temp\\Banderas.txt");
  // The folder has to exist before Rewrite creates the file in it.
  fs::create_directories(drive_.Root() / "Temp");
  file.Rewrite();
  EXPECT_TRUE(lib_.ArchivoenUso(u"C:\\Temp\\Banderas.txt"));
  file.Close();
  EXPECT_FALSE(lib_.ArchivoenUso(u"C:\\Temp\\Banderas.txt"));
}

// The platform reads a file without any write permission as read-only for every user, root
// included, so this holds whoever runs the tests.
TEST_F(FileNames, ArchivoenUsoOfAReadOnlyFile) {
  MakeReadOnly(drive_.Put("Temp/Solo.txt", "x"));
  EXPECT_TRUE(lib_.ArchivoenUso(u"C:\\Temp\\Solo.txt"));
}

// The flag log on the library's own connection, with drive C in a throwaway folder.
class FlagLog : public OwnConnectionTest {
 protected:
  struct FlagRow {
    int number, log, company;
    std::string user, program, status, text;
    // Equality over all members lets ElementsAre compare whole rows, and the stream operator below
    // makes a mismatch print readable values instead of raw bytes.
    bool operator==(const FlagRow&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const FlagRow& r) {
      return out << r.number << " " << r.log << " " << r.company << " " << r.user << " " << r.program << " "
                 << r.status << " " << r.text;
    }
  };
  // GN_DLOGF in flag order; CHAR codes without PostgreSQL's blank padding.
  std::vector<FlagRow> Flags() {
    // The columns are read by position below, so the order of this list and the indexes there must
    // change together.
    auto st = db_->prepare(
        "SELECT RMT_FLAG, RMT_LOGP, COD_EMPR, COD_USUA, COD_PROG, ACT_ESTA, TXT_FLAG, ACT_USUA FROM GN_DLOGF "
        "ORDER BY RMT_FLAG");
    std::vector<FlagRow> rows;
    while (st->step() == dac::StepResult::Row) {
      const auto trimmed = [&](int i) {
        return rtl::ToUtf8(rtl::Trim(rtl::FromUtf8(st->value(i).as_text())));
      };
      // This check runs for each row on every call of Flags, so all tests that read rows also
      // verify who wrote them.
      EXPECT_EQ(trimmed(7), trimmed(3)) << "ACT_USUA is the user";
      // The codes are trimmed but the flag text is not, so blanks added to or lost from a text
      // would show.
      rows.push_back({int(st->value(0).as_integer()), int(st->value(1).as_integer()),
                      int(st->value(2).as_integer()), trimmed(3), trimmed(4), trimmed(5),
                      st->value(6).as_text()});
    }
    return rows;
  }
  std::vector<rtl::TDateTime> ProcessDates() {
    auto st = db_->prepare("SELECT FEC_PROC FROM GN_DLOGF ORDER BY RMT_FLAG");
    std::vector<rtl::TDateTime> dates;
    while (st->step() == dac::StepResult::Row) dates.push_back(st->value(0).as_timestamp());
    return dates;
  }
  std::string FileText(const char* relative) {
    return rtl::testing::TempDrive::Read(drive_.Root() / relative);
  }

  // Eight days after the kFecProc that Inic passes, so a test can tell which of the two dates was
  // stored.
  static constexpr rtl::TDateTime kFlagDate = 45300;  // 2024-01-09

  // As a member of the derived class it is destroyed before the lib_ of the base. The tests
  // therefore close the flag file with CerrarBanderas while the drive still exists.
  rtl::testing::TempDrive drive_;
};

TEST_P(FlagLog, EachFlagIsALineAndANumberedRow) {
  Inic(lib_, u"zinscalc");  // the master spells it ZInsCalc
  // Neither Banderas nor Hoy exists yet, so InicBanderas has to create the folders. The user
  // "otro" is ignored because Inic has already set "demo".
  lib_.InicBanderas(u"C:\\Temp\\Banderas\\Hoy\\flags.txt", database_.get(), u"otro", kFlagDate);
  EXPECT_TRUE(lib_.gBoBanderasAbierto);
  lib_.GenerarBandera(u"primera");
  lib_.GenerarBandera(u"segunda, con e\u00f1e");
  lib_.GenerarBandera(u"tercera");
  lib_.CerrarBanderas(0, 0);
  EXPECT_FALSE(lib_.gBoBanderasAbierto);
  // InicBanderas provides this query and CerrarBanderas releases it, so the pointer must be null
  // afterwards.
  EXPECT_EQ(lib_.gQrTemporalB, nullptr);

  EXPECT_THAT(Flags(),
              ::testing::ElementsAre(FlagRow{1, 77, 1, "demo", "ZInsCalc", "A", "primera"},
                                     FlagRow{2, 77, 1, "demo", "ZInsCalc", "A", "segunda, con e\u00f1e"},
                                     FlagRow{3, 77, 1, "demo", "ZInsCalc", "A", "tercera"}));
  EXPECT_THAT(ProcessDates(), ::testing::Each(kFlagDate));
  EXPECT_EQ(FileText("Temp/Banderas/Hoy/flags.txt"), "primera\nsegunda, con e\u00f1e\ntercera\n");
}

TEST_P(FlagLog, WithoutInicLogTheExecutableAndTheGivenUserCount) {
  // No InicLog runs here, so the company is set by hand; it must come back as the first element of
  // gDataIB.
  lib_.gSmCodigoEmpresa = 3;
  lib_.InicBanderas(u"C:\\Temp\\flags.txt", database_.get(), u"operador", kFlagDate);
  // This is the name of the test binary itself, so renaming that target means changing this text.
  EXPECT_EQ(lib_.gStCodProg, u"library_misc_tests");
  EXPECT_EQ(lib_.gStCodUsua, u"operador");
  EXPECT_EQ(lib_.gDtFecProc, kFlagDate);
  // An assertion stops the test here, since the element checks below make sense only for an array.
  ASSERT_TRUE(lib_.gDataIB.IsArray());
  EXPECT_EQ(lib_.gDataIB[0].VarType(), ole::varSmallint);
  EXPECT_EQ(lib_.gDataIB[0].AsInteger(), 3);
  EXPECT_EQ(lib_.gDataIB[1].AsString(), u"GN_DLOGF");
  EXPECT_EQ(lib_.gDataIB[2].AsString(), u"RMT_FLAG");
  lib_.CerrarBanderas(0, 0);
}

// User and program keep the values InicLog gave them, while the process date moves from kFecProc
// to kFlagDate.
TEST_P(FlagLog, InicLogSettlesUserAndProgramFirst) {
  Inic(lib_);
  lib_.InicBanderas(u"C:\\Temp\\flags.txt", database_.get(), u"otro", kFlagDate);
  EXPECT_EQ(lib_.gStCodProg, u"ZInsCalc");
  EXPECT_EQ(lib_.gStCodUsua, u"demo");
  EXPECT_EQ(lib_.gDtFecProc, kFlagDate) << "the process date is always the flag log's";
  lib_.CerrarBanderas(0, 0);
}

TEST_P(FlagLog, AppendsToAnExistingFile) {
  drive_.Put("Temp/flags.txt", "de antes\n");
  Inic(lib_);
  lib_.InicBanderas(u"C:\\Temp\\flags.txt", database_.get(), u"demo", kFlagDate);
  lib_.GenerarBandera(u"nueva");
  lib_.CerrarBanderas(0, 0);
  lib_.InicBanderas(u"C:\\Temp\\flags.txt", database_.get(), u"demo", kFlagDate);
  lib_.GenerarBandera(u"otra");
  lib_.CerrarBanderas(0, 0);
  EXPECT_EQ(FileText("Temp/flags.txt"), "de antes\nnueva\notra\n");
  // The file has three lines but only two came from GenerarBandera; the line that was already
  // there gets no row.
  EXPECT_EQ(Flags().size(), 2u);
}

TEST_P(FlagLog, PointsTheModulesQueriesAtTheGivenDatabase) {
  lib_.InicBanderas(u"C:\\Temp\\flags.txt", database_.get(), u"demo", kFlagDate);
  EXPECT_EQ(lib_.QryTemporal->Connection(), database_.get());
  EXPECT_EQ(lib_.QryGnProgr->Connection(), database_.get());
  EXPECT_EQ(lib_.QryInsGnDlogeCache->Connection(), lib_.DBGnLibre) << "not an SQuery";
  EXPECT_EQ(lib_.gQrTemporalB->Connection(), lib_.DBGnLibre);
  lib_.CerrarBanderas(0, 0);
}

// The open file is checked before any database work. DBGnLibre is still unconnected at the end, so
// neither the refused flags nor InicBanderas opened it.
TEST_P(FlagLog, NoFlagWithoutAnOpenFile) {
  EXPECT_THROW(lib_.GenerarBandera(u"antes de iniciar"), rtl::EInOutError);
  lib_.InicBanderas(u"C:\\Temp\\flags.txt", database_.get(), u"demo", kFlagDate);
  lib_.CerrarBanderas(0, 0);
  EXPECT_THROW(lib_.GenerarBandera(u"despues de cerrar"), rtl::EInOutError);
  EXPECT_TRUE(Flags().empty());
  EXPECT_FALSE(lib_.DBGnLibre->Connected()) << "no number was taken";
}

TEST_P(FlagLog, AWriteErrorInsertsNothing) {
  // /dev/full can be opened but fails writes for lack of space. The error has to surface in
  // GenerarBandera itself and not only when the file is closed, or the row would already be in the
  // table.
  lib_.InicBanderas(u"/dev/full", database_.get(), u"demo", kFlagDate);
  EXPECT_THROW(lib_.GenerarBandera(u"no cabe"), rtl::EInOutError);
  EXPECT_TRUE(Flags().empty());
  lib_.gBoBanderasAbierto = false;  // the device cannot take the buffered rest either
  lib_.CerrarBanderas(0, 0);
}

TEST_P(FlagLog, AFileThatCannotBeOpenedLeavesTheFlagDown) {
  // A folder with the name of the file makes the open fail. gBoBanderasAbierto may rise only after
  // a successful open, because GenerarBandera and CerrarBanderas rely on it.
  fs::create_directories(drive_.Root() / "Temp" / "flags.txt");
  EXPECT_THROW(lib_.InicBanderas(u"C:\\Temp\\flags.txt", database_.get(), u"demo", kFlagDate),
               rtl::EInOutError);
  EXPECT_FALSE(lib_.gBoBanderasAbierto);
  EXPECT_THROW(lib_.GenerarBandera(u"x"), rtl::EInOutError);
  lib_.CerrarBanderas(0, 0);
  EXPECT_EQ(lib_.gQrTemporalB, nullptr);
}

// Releasing the query does not depend on the file: with the flag down, CerrarBanderas leaves the
// closed file alone and still clears gQrTemporalB.
TEST_P(FlagLog, CloseWhileTheFileIsNotOpenStillReleasesTheQuery) {
  lib_.InicBanderas(u"C:\\Temp\\flags.txt", database_.get(), u"demo", kFlagDate);
  lib_.gTxArcBand.Close();
  lib_.gBoBanderasAbierto = false;
  lib_.CerrarBanderas(0, 0);
  EXPECT_FALSE(lib_.gBoBanderasAbierto);
  EXPECT_EQ(lib_.gQrTemporalB, nullptr);
}

// The line is written before the row, and a failing insert does not take it back, so the file can
// hold a flag that the table lacks.
TEST_P(FlagLog, ADatabaseErrorReachesTheCallerAfterTheLine) {
  db_->execute("DROP TABLE GN_DLOGF");
  lib_.InicBanderas(u"C:\\Temp\\flags.txt", database_.get(), u"demo", kFlagDate);
  EXPECT_THROW(lib_.GenerarBandera(u"sin tabla"), rtl::EDatabaseError);
  lib_.CerrarBanderas(0, 0);
  EXPECT_EQ(FileText("Temp/flags.txt"), "sin tabla\n");
}

INSTANTIATE_LOG_DB_TEST(FlagLog);

}  // namespace
