// GenerarRptError on the local server object: the client-side list, then the session's log rows
// from the server, under the company's header, shown through a preview that exports the pages to
// PDF and plain text the way a user would save them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/SClientDataSet.h"
#include "framework/Ugnproce.h"
#include "platform/report/pdf_export.h"
#include "platform/report/preview_presenter.h"
#include "platform/report/simple_text_export.h"
#include "platform/rtl/exceptions.h"
#include "remote_fixture.h"
#include "support/file_text.h"

namespace library_remote_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using test_support::ReadFile;

// Saves what it is shown as PDF and as text, and keeps the text of every page.
class SavingPreview final : public report::PreviewPresenter {
 public:
  explicit SavingPreview(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // The files get fixed names, so a second report in the same test goes to the same two paths. The
  // page text is copied here because the tests look at it after the report call has returned.
  void ShowReport(report::TReport& report) override {
    ++shown;
    report::TPDFExport pdf;
    pdf.SetFileName(rtl::FromUtf8((folder_ / "errores.pdf").string()));
    report.Export(pdf);
    report::TSimpleTextExport text;
    text.SetFileName(rtl::FromUtf8((folder_ / "errores.txt").string()));
    report.Export(text);
    // The count in shown grows over the whole test, but the pages are replaced: after three
    // one-page reports shown is 3 and pages holds 1 entry.
    pages.clear();
    for (int i = 0; i < report.PagesCount(); ++i) pages.push_back(rtl::ToUtf8(report.PageText(i)));
  }
  std::filesystem::path Pdf() const { return folder_ / "errores.pdf"; }
  std::filesystem::path Text() const { return folder_ / "errores.txt"; }
  // The lines of the first page.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    // Calling front() on an empty vector is undefined, so with no pages the stream reads an empty
    // string, the result has no lines and LineOf answers -1.
    std::istringstream in(pages.empty() ? std::string() : pages.front());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  int shown = 0;
  std::vector<std::string> pages;

 private:
  std::filesystem::path folder_;
};

// What pdftotext reads in the file.
std::string PdfText(const std::filesystem::path& pdf) {
  // The quotes keep a path with spaces as one argument, and the final dash makes pdftotext write
  // to standard output, which is the pipe read below.
  const std::string command = "pdftotext -layout '" + pdf.string() + "' -";
  // The deleter is pclose, which also waits for the child process. Its exit status is not looked
  // at, so a pdftotext that cannot run yields an empty string and the substring checks on it fail.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return {};
  std::string text;
  char buffer[4096];
  // Only the n bytes just read are appended, because fread does not end the buffer with a null
  // character.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) text.append(buffer, n);
  return text;
}

class ErrorReportTest : public RemoteLibraryTest {
 protected:
  // The base fixture logs in while its members are constructed, so the session is ready here and
  // the company query can open on its connection at once.
  void SetUp() override {
    // The process id and the test name keep the folders apart when several test processes run at
    // the same time.
    folder_ = std::filesystem::temp_directory_path() /
              ("rpt_errores_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    preview_ = std::make_unique<SavingPreview>(folder_);
    // The presenter is passed as a raw pointer while preview_ keeps ownership, so it has to be
    // unset before the fixture is destroyed; TearDown does that first.
    report::SetPreviewPresenter(preview_.get());

    // The base form's company query.
    empresa_.SetName(u"QryGnEmpre");
    empresa_.SetRemoteServer(&demo_.connection);
    empresa_.SetProviderName(u"DtsPTemporal");
    empresa_.SetCommandText(
        u"SELECT COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO FROM GN_EMPRE ORDER BY COD_EMPR");
    empresa_.Open();

    library_.gSmCodigoEmpresa = 1;
    library_.gStCodUsua = u"DEMO";
    library_.gStCodProg = u"ZInsCalc";
    library_.InicLog();  // an empty client-side list
  }
  void TearDown() override {
    report::SetPreviewPresenter(nullptr);
    empresa_.Close();
    std::filesystem::remove_all(folder_);
  }

  // The session goes into RMT_LOGP, which is what ties a row to one report. The text is placed in
  // a quoted SQL literal unchanged, so it must not contain a single quote.
  void AddServerRow(int company, rtl::Integer session, const std::string& text) {
    db_.Exec(
        "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
        "FEC_PROC, "
        "RMT_THRD, TXT_ERRO) VALUES ('demo', '2024-01-10 00:00:00', 'A', " +
        std::to_string(company) + ", " + std::to_string(session) +
        ", 'demo', 'ZInsCalc', '2024-01-10 00:00:00', 0, '" + text + "')");
  }
  void Print() { library_.GenerarRptError(demo_.session, &empresa_, true); }
  // Position of the first line holding `text`, or -1.
  int LineOf(const std::string& text) const {
    // The index counts from zero on the first page only, which lets a test check that entries are
    // neighbours by comparing with first + 1, first + 2 and so on.
    const auto lines = preview_->Lines();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
  }

  std::filesystem::path folder_;
  std::unique_ptr<SavingPreview> preview_;
  framework::SClientDataSet empresa_;
};

TEST_F(ErrorReportTest, ClientEntriesThenTheSessionsServerRowsUnderTheCompanyHeader) {
  library_.GrabarLogCli(ole::Variant(rtl::Integer{7}), u"Empleado sin contrato");
  library_.GrabarLogQ2Cli(u"Revise los datos del cliente");
  // The tags are stored with the text but must not reach the page: this row is expected to print
  // as "10:  Falta el salario de 1001".
  AddServerRow(1, demo_.session, "<b>10:</b>  Falta el salario de 1001");
  AddServerRow(1, demo_.session, "Insignia vencida de 1002");
  // The next session number belongs to someone else, so this row must stay out of the report even
  // though company, user and program are the same.
  AddServerRow(1, demo_.session + 1, "Otra sesión");

  Print();

  ASSERT_EQ(preview_->shown, 1);
  EXPECT_NE(LineOf("Empresa Uno"), -1);
  EXPECT_NE(LineOf("NIT: 900.123.456"), -1);
  EXPECT_NE(LineOf("Reporte Errores"), -1);
  EXPECT_NE(LineOf("Página: 1"), -1);
  EXPECT_NE(LineOf("Tarvex: ZInsCalc"), -1);
  EXPECT_NE(LineOf("Usuario: DEMO"), -1);
  // GrabarLogCli prints its code in front of the text, here 7, a colon and two spaces, while the
  // GrabarLogQ2Cli entry is just its text.
  const int first = LineOf("7:  Empleado sin contrato");
  ASSERT_NE(first, -1) << preview_->pages.front();
  EXPECT_EQ(LineOf("Revise los datos del cliente"), first + 1);
  EXPECT_EQ(LineOf("10:  Falta el salario de 1001"), first + 2);
  EXPECT_EQ(LineOf("Insignia vencida de 1002"), first + 3);
  EXPECT_EQ(LineOf("Otra sesión"), -1);
  EXPECT_THAT(preview_->pages.front(), Not(HasSubstr("<b>")));

  // The saved files say the same.
  EXPECT_THAT(ReadFile(preview_->Text()), HasSubstr("Insignia vencida de 1002"));
  const std::string pdf = PdfText(preview_->Pdf());
  EXPECT_THAT(pdf, HasSubstr("Empresa Uno"));
  EXPECT_THAT(pdf, HasSubstr("NIT: 900.123.456"));
  EXPECT_THAT(pdf, HasSubstr("Falta el salario de 1001"));
}

TEST_F(ErrorReportTest, AnEmptyClientListPrintsNoLineBeforeTheServerRows) {
  AddServerRow(1, demo_.session, "Primera fila del servidor");
  library_.gStRptDefinicion = u"Liquidación de enero";
  Print();
  // The definition gives a known line to measure from. A blank line printed for the empty client
  // list would push the server's row to definition + 2.
  const int definition = LineOf("Liquidación de enero");
  ASSERT_NE(definition, -1) << preview_->pages.front();
  // The definition is the header's last line; the server's row comes right after it.
  EXPECT_EQ(LineOf("Primera fila del servidor"), definition + 1) << preview_->pages.front();
}

TEST_F(ErrorReportTest, TheTitleIsTheCallersOrReporteErrores) {
  struct Case {
    std::u16string title;
    std::string printed;
    // True when the default title must be absent from the page. It is false for the empty title
    // and the one of three spaces, because both fall back to the default.
    bool callers;
  } cases[] = {{u"", "Reporte Errores", false},
               {u"   ", "Reporte Errores", false},
               {u"Errores de la corrida", "Errores de la corrida", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed);
    library_.gStTituloRpt = c.title;
    Print();
    EXPECT_NE(LineOf(c.printed), -1);
    if (c.callers) {
      EXPECT_EQ(LineOf("Reporte Errores"), -1);
    }
  }
  // Each print starts from no pages.
  EXPECT_EQ(preview_->pages.size(), 1u);
}

TEST_F(ErrorReportTest, ALogThatCannotBeReadReachesTheCallerWithoutAPreview) {
  // The table is dropped after SetUp has logged in and opened the company query, so it is the
  // reading of the log that fails, before the presenter is called.
  db_.Exec("DROP TABLE GN_DLOGE");
  EXPECT_THROW(Print(), rtl::Exception);
  EXPECT_EQ(preview_->shown, 0);
}

TEST(ErrorReportValues, TheFourVariablesAndNoOther) {
  TDtmGnLibre library;
  library.gStCodUsua = u"DEMO";
  library.gStCodProg = u"ZInsCalc";
  library.gStRptDefinicion = u"Definición";
  struct Case {
    const char16_t* name;
    ole::Variant expected;
  } cases[] = {{u"gStCodUsua", ole::Variant(u"DEMO")},
               {u"gStNomProg", ole::Variant(u"ZInsCalc")},
               {u"gStTituloReporte", ole::Variant(u"Reporte Errores")},
               {u"gStRptDefinicion", ole::Variant(u"Definición")},
               {u"gstcodusua", ole::Variant(u"sin tocar")},
               {u"gSmCodEmpr", ole::Variant(u"sin tocar")},
               {u"gStDateFormat", ole::Variant(u"sin tocar")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::ToUtf8(c.name));
    // The starting text shows whether the method wrote anything. A name it does not know,
    // including gstcodusua in the wrong case, must leave the variant as it was.
    ole::Variant value(u"sin tocar");
    library.RptErroresGetValue(c.name, value);
    EXPECT_EQ(ole::VarToStr(value), ole::VarToStr(c.expected));
  }
  // Spaces around a title that is not blank are kept; only a title made of nothing but spaces
  // gives way to the default.
  library.gStTituloRpt = u" Mi título ";
  ole::Variant title;
  library.RptErroresGetValue(u"gStTituloReporte", title);
  EXPECT_EQ(ole::VarToStr(title), u" Mi título ");
}

// The server logged the run, so the library's own codes were never set: the footer takes the
// session's user and program; codes of the library's own win over the session's.
TEST(ErrorReportValues, EmptyCodesOfTheLibraryComeFromTheSession) {
  const rtl::String user = framework::gStCodiUsua, program = framework::gStNombProg;
  framework::gStCodiUsua = u"demo";
  framework::gStNombProg = u"ZInsCalc";
  TDtmGnLibre library;
  struct Case {
    const char16_t* own_user;
    const char16_t* own_program;
    const char16_t* user;
    const char16_t* program;
  } cases[] = {{u"", u"", u"demo", u"ZInsCalc"},
               {u"  ", u" ", u"demo", u"ZInsCalc"},
               {u"OTRO", u"ZOtro", u"OTRO", u"ZOtro"}};
  for (const auto& c : cases) {
    library.gStCodUsua = c.own_user;
    library.gStCodProg = c.own_program;
    ole::Variant shown_user, shown_program;
    library.RptErroresGetValue(u"gStCodUsua", shown_user);
    library.RptErroresGetValue(u"gStNomProg", shown_program);
    EXPECT_EQ(ole::VarToStr(shown_user), c.user);
    EXPECT_EQ(ole::VarToStr(shown_program), c.program);
  }
  framework::gStCodiUsua = user;
  framework::gStNombProg = program;
}

}  // namespace
}  // namespace library_remote_test
