// The plain-text export: what a reader of the pages sees, as UTF-8 lines.
#include <unistd.h>

#include "platform/report/report_error.h"
#include "platform/rtl/datetime.h"
#include "report/report_fixture.h"
#include "rtl/fixed_clock.h"

namespace report::test {
namespace {

// The empty second client row gives no line, and the \r\n inside the third row splits it in two.
// The server row keeps its bare < and & as written, while &amp; in the first row is decoded.
TEST(TextExport, ErrorReportWithoutTagsOrEmptyLines) {
  // The clock is fixed before the report is bound and exported, since the expected header holds
  // its date and time, 05/03/2024 and 14:07:09.
  rtl::testing::FixedClock clock(rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(14, 7, 9, 0));
  ScratchFolder folder;
  ErrorReport r;
  r.clientLog = MakeLog({u"<b>15:</b>  Falta &amp; sobra", u"", u"<b>16:</b>  uno\r\ndos"});
  r.serverLog = MakeLog({u"<i>20:</i>  a < 0 & b"}, data::ftMemo);
  r.Bind();
  const std::string text = ExportText(r.report, folder / "errores.txt");
  EXPECT_EQ(text,
            "Tarvex Ltda\n"
            "NIT: 900123456 Página: 1\n"
            "Reporte Errores Fecha: 05/03/2024\n"
            "Liquidación de insignias Hora: 14:07:09\n"
            "15:  Falta & sobra\n"
            "16:  uno\n"
            "dos\n"
            "20:  a < 0 & b\n"
            "Tarvex: ZInsCalc Usuario: ADMIN\n");
}

// One filter object exports twice to the same file, so the second result also shows that the
// setting can change between exports. The row of three blanks counts as empty: it is left out at
// first, then written as a line without its blanks.
TEST(TextExport, EmptyLinesOnlyWhenAsked) {
  ScratchFolder folder;
  TReport report;
  LoadLayout(report, MiniLayout());
  auto log = MakeLog({u"a<br><br>b", u"   "});
  report.SetDataSet(u"Log", log.get());
  TSimpleTextExport text;
  text.SetFileName(rtl::FromUtf8((folder / "t.txt").string()));
  report.Export(text);
  EXPECT_EQ(ReadFile(folder / "t.txt"), "a\nb\n");
  text.SetEmptyLines(true);
  report.Export(text);
  EXPECT_EQ(ReadFile(folder / "t.txt"), "a\n\nb\n\n");
}

// The file must equal the page texts joined with one newline after each, so nothing such as a form
// feed or blank line may mark a page break. With 25 rows over three pages, the line count and the
// last line catch lost or repeated rows.
TEST(TextExport, EveryPageInOrder) {
  ScratchFolder folder;
  TReport report;
  LoadLayout(report, MiniLayout());
  std::vector<rtl::String> rows;
  for (int i = 1; i <= 25; ++i) rows.push_back(u"fila " + rtl::FromUtf8(std::to_string(i)));
  auto log = MakeLog(rows);
  report.SetDataSet(u"Log", log.get());
  const std::string text = ExportText(report, folder / "t.txt");
  ASSERT_EQ(report.PagesCount(), 3);
  std::string pages;
  for (int p = 0; p < report.PagesCount(); ++p) pages += rtl::ToUtf8(report.PageText(p)) + "\n";
  EXPECT_EQ(text, pages);
  EXPECT_EQ(Lines(text).size(), 25u);
  EXPECT_EQ(Lines(text).back(), "fila 25");
}

// A filter without a file name raises EReportError. A missing target folder raises EInOutError
// with the system's code, and the folder must not be created on the way.
TEST(TextExport, FailuresLeaveNoFile) {
  ScratchFolder folder;
  TReport report;
  LoadLayout(report, MiniLayout());
  auto log = MakeLog({u"uno"});
  report.SetDataSet(u"Log", log.get());

  TSimpleTextExport unnamed;
  EXPECT_THROW(report.Export(unnamed), EReportError);

  for (TCustomExportFilter* filter :
       std::initializer_list<TCustomExportFilter*>{new TSimpleTextExport, new TPDFExport}) {
    std::unique_ptr<TCustomExportFilter> owned(filter);
    filter->SetFileName(rtl::FromUtf8((folder / "missing" / "t.out").string()));
    try {
      report.Export(*filter);
      FAIL() << "exported";
    } catch (const rtl::EInOutError& e) {
      EXPECT_EQ(e.ErrorCode(), ENOENT);
    }
    EXPECT_FALSE(fs::exists(folder / "missing"));
  }
}

TEST(TextExport, ReplacesAnExistingFile) {
  // The old text is longer than the new one, so writing over it without truncating would leave a
  // tail. The stream is a temporary, closed at the end of this statement, before the export runs.
  ScratchFolder folder;
  { std::ofstream(folder / "t.txt") << "un texto anterior mucho más largo\nque el nuevo\n"; }
  TReport report;
  LoadLayout(report, MiniLayout());
  auto log = MakeLog({u"nuevo"});
  report.SetDataSet(u"Log", log.get());
  EXPECT_EQ(ExportText(report, folder / "t.txt"), "nuevo\n");
  // Exactly one entry may remain in the folder, so no temporary or backup copy is left beside the
  // result.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace report::test
