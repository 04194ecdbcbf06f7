// How the engine fills pages: values of expressions, bindings, splitting, appending, errors.
#include "platform/data/database_error.h"
#include "platform/report/report_data_set.h"
#include "platform/report/report_error.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format_settings.h"
#include "report/report_fixture.h"
#include "rtl/fixed_clock.h"

namespace report::test {
namespace {

using rtl::String;

// Drives TReport through whole runs: a layout derived from MiniLayout is loaded, the Log data set
// is bound, PrepareReport fills the pages and the tests read them back as lines of text. Replace
// and WithHeader make the layout variants by editing the JSON as text, and Replace fails the test
// when the text to change is not there. The page is 60 mm high with 5 mm margins, so 50 mm are
// left for bands, and the row counts below rest on that.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// MiniLayout with a page header holding one text.
std::string WithHeader(const std::string& headerText, double headerHeight = 6) {
  return Replace(MiniLayout(), R"("bands": [)",
                 R"("bands": [{"kind": "pageHeader", "height": )" + std::to_string(headerHeight) +
                     R"(, "objects": [{"kind": "text", "name": "Head", "left": 0, "top": 0, "width": 90,
                     "height": 5, "text": ")" +
                     headerText + R"("}]},)");
}

// The page index counts from 0, while [PAGE#] prints from 1.
std::vector<std::string> PageLinesOf(const TReport& report, int page) {
  return Lines(rtl::ToUtf8(report.PageText(page)));
}

class Engine : public ::testing::Test {
 protected:
  TReport report_;
  std::unique_ptr<data::TClientDataSet> log_ = MakeLog({u"uno", u"dos"});

  // Binds the data set by plain pointer, so a test that replaces log_ does it before calling Load;
  // otherwise the report would be left with the destroyed one.
  void Load(const std::string& layout) {
    LoadLayout(report_, layout);
    report_.SetDataSet(u"Log", log_.get());
  }
};

TEST_F(Engine, DateTimeAndPageFollowTheLocale) {
  rtl::testing::FixedClock clock(rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(14, 7, 9, 0));
  // The format settings are global to the process; the destructor puts them back even when the
  // test leaves early, so other tests see the usual formats.
  struct RestoreSettings {
    rtl::TFormatSettings saved = rtl::FormatSettings();
    ~RestoreSettings() { rtl::FormatSettings() = saved; }
  } restore;
  // The slashes stand for DateSeparator, which is why the date prints with dashes.
  rtl::FormatSettings().ShortDateFormat = u"yyyy/mm/dd";
  rtl::FormatSettings().DateSeparator = u'-';
  rtl::FormatSettings().TimeSeparator = u'.';
  Load(WithHeader("[DATE] [TIME] p[PAGE#]"));
  report_.PrepareReport();
  EXPECT_EQ(PageLinesOf(report_, 0).at(0), "2024-03-05 14.07.09 p1");
}

TEST_F(Engine, VariablesAreAskedByTheirNames) {
  Load(WithHeader("Hola [Who]! [Who]"));
  std::vector<String> asked;
  report_.OnGetValue = [&](const String& name, ole::Variant& value) {
    asked.push_back(name);
    value = ole::Variant(rtl::Integer(42));
  };
  report_.PrepareReport();
  EXPECT_EQ(PageLinesOf(report_, 0).at(0), "Hola 42! 42");
  // The event is asked once per occurrence, not once per name, and gets the name without its
  // brackets.
  EXPECT_EQ(asked, (std::vector<String>{u"Who", u"Who"}));

  report_.OnGetValue = [](const String&, ole::Variant&) {};  // leaves the value unassigned
  report_.PrepareReport();
  // An unassigned value prints as nothing, and the space left at the line's end does not show in
  // the page text. Having no event at all gives the same result.
  EXPECT_EQ(PageLinesOf(report_, 0).at(0), "Hola !");
  report_.OnGetValue = nullptr;
  report_.PrepareReport();
  EXPECT_EQ(PageLinesOf(report_, 0).at(0), "Hola !");
}

TEST_F(Engine, ValuesAreNeverReadForExpressions) {
  // The row's own text looks like three expressions. It must print literally, because brackets are
  // evaluated only in the layout's text, not in values put in from the data.
  log_ = MakeLog({u"[Who] [PAGE#] [Log.\"TXT_ERRO\"]"});
  Load(MiniLayout());
  report_.OnGetValue = [](const String&, ole::Variant& value) { value = ole::Variant(u"X"); };
  report_.PrepareReport();
  EXPECT_EQ(PageLinesOf(report_, 0), (std::vector<std::string>{"[Who] [PAGE#] [Log.\"TXT_ERRO\"]"}));
}

TEST_F(Engine, UnboundDataSetFailsAndKeepsThePagesPrepared) {
  Load(MiniLayout());
  report_.PrepareReport();
  ASSERT_EQ(report_.PagesCount(), 1);
  report_.SetDataSet(u"Log", nullptr);
  // The failed run must not cost the pages of the earlier one, so they are checked again after the
  // error.
  try {
    report_.PrepareReport();
    FAIL() << "no error";
  } catch (const EReportError& e) {
    EXPECT_EQ(e.Message(), u"The report's data set \"Log\" is not bound");
  }
  EXPECT_EQ(report_.PagesCount(), 1);
  EXPECT_EQ(PageLinesOf(report_, 0), (std::vector<std::string>{"uno", "dos"}));
}

TEST_F(Engine, AReportDataSetComponentOffersItsDataSetAsItIsWhenTheReportPrepares) {
  LoadLayout(report_, MiniLayout());
  TReportDataSet offered;
  offered.SetUserName(u"Log");
  report_.AddDataSet(&offered);
  EXPECT_THROW(report_.PrepareReport(), EReportError) << "offers nothing yet";

  offered.SetDataSet(log_.get());  // bound after it was added
  report_.PrepareReport();
  EXPECT_EQ(PageLinesOf(report_, 0), (std::vector<std::string>{"uno", "dos"}));
  EXPECT_EQ(report_.DataSet(u"Log"), log_.get());

  // A data set bound directly under the same name goes first.
  const auto other = MakeLog({u"tres"});
  report_.SetDataSet(u"Log", other.get());
  report_.PrepareReport();
  EXPECT_EQ(PageLinesOf(report_, 0), (std::vector<std::string>{"tres"}));
}

TEST_F(Engine, ErrorsOfTheValueEventAndOfTheDataPassThrough) {
  Load(WithHeader("[Who]"));
  report_.OnGetValue = [](const String&, ole::Variant&) { throw rtl::EConvertError(u"mal"); };
  EXPECT_THROW(report_.PrepareReport(), rtl::EConvertError);
  EXPECT_EQ(report_.PagesCount(), 0);

  // The layout loads although the field does not exist; the mistake shows only when the rows are
  // read.
  Load(Replace(MiniLayout(), "TXT_ERRO", "NO_FIELD"));
  EXPECT_THROW(report_.PrepareReport(), rtl::EDatabaseError);
}

TEST_F(Engine, ClosedDataSetPrintsNoRows) {
  Load(WithHeader("cabecera"));
  // A closed data set counts as having no rows, unlike an unbound one, which is an error; the
  // header still prints.
  log_->Close();
  report_.PrepareReport();
  EXPECT_EQ(PageLinesOf(report_, 0), (std::vector<std::string>{"cabecera"}));
}

TEST_F(Engine, DataSetStaysOnItsRow) {
  log_ = MakeLog({u"uno", u"dos", u"tres"});
  Load(MiniLayout());
  // Starts on the middle row, so that a run ending on the first or last row would be noticed.
  log_->SetRecNo(2);
  report_.PrepareReport();
  EXPECT_EQ(log_->RecNo(), 2);
  EXPECT_FALSE(log_->ControlsDisabled());
}

TEST_F(Engine, AppendedPagesGoOnNumbering) {
  Load(WithHeader("p[PAGE#]"));
  report_.PrepareReport();
  // Passing false keeps the existing pages and adds to them; the plain call further down starts
  // again from an empty report.
  report_.PrepareReport(false);
  ASSERT_EQ(report_.PagesCount(), 2);
  EXPECT_EQ(PageLinesOf(report_, 1).at(0), "p2");
  report_.PrepareReport();
  EXPECT_EQ(report_.PagesCount(), 1);
}

TEST_F(Engine, RowAtThePageEndSplitsOrMovesWhole) {
  // 50 mm of data a page: nine 5 mm rows, then a two-line row with room for one line.
  std::vector<String> rows;
  for (int i = 1; i <= 9; ++i) rows.push_back(u"fila " + rtl::FromUtf8(std::to_string(i)));
  // Nine rows take 45 of the 50 mm, which leaves 5 mm: enough for the first line of this row but
  // not for both.
  rows.push_back(u"primera<br>segunda");
  log_ = MakeLog(rows);

  Load(MiniLayout());
  report_.PrepareReport();
  ASSERT_EQ(report_.PagesCount(), 2);
  EXPECT_EQ(PageLinesOf(report_, 0).back(), "primera");
  EXPECT_EQ(PageLinesOf(report_, 1), (std::vector<std::string>{"segunda"}));

  Load(Replace(MiniLayout(), R"("allowSplit": true)", R"("allowSplit": false)"));
  report_.PrepareReport();
  ASSERT_EQ(report_.PagesCount(), 2);
  EXPECT_EQ(PageLinesOf(report_, 0).back(), "fila 9");
  EXPECT_EQ(PageLinesOf(report_, 1), (std::vector<std::string>{"primera", "segunda"}));
}

// A row that fits on no page cannot be moved whole, so allowSplit false gives way. Gathering the
// lines of all pages in order shows that none is lost or repeated at a break.
TEST_F(Engine, RowTallerThanAPageSplitsEvenWhenItMayNot) {
  String tall;
  for (int i = 1; i <= 30; ++i) tall += (i > 1 ? u"<br>" : u"") + (u"l" + rtl::FromUtf8(std::to_string(i)));
  log_ = MakeLog({tall});
  Load(Replace(MiniLayout(), R"("allowSplit": true)", R"("allowSplit": false)"));
  report_.PrepareReport();
  std::vector<std::string> all;
  for (int p = 0; p < report_.PagesCount(); ++p)
    for (const std::string& line : PageLinesOf(report_, p)) all.push_back(line);
  ASSERT_EQ(all.size(), 30u);
  for (int i = 1; i <= 30; ++i) EXPECT_EQ(all[static_cast<std::size_t>(i - 1)], "l" + std::to_string(i));
  // At 10 points, about 3.5 mm, no more than 14 lines fit in 50 mm, so two pages could hold only
  // 28 of the 30.
  EXPECT_GE(report_.PagesCount(), 3);
}

TEST_F(Engine, FixedBoxShowsTheLinesThatFit) {
  log_ = MakeLog({u"uno\r\ndos\r\ntres"});
  // Takes stretch off the text object only; the band keeps its own. The 5 mm box then shows one
  // line, and the other two are dropped, not carried to the next page.
  Load(Replace(MiniLayout(), R"("text": "[Log.\"TXT_ERRO\"]", "stretch": true)",
               R"("text": "[Log.\"TXT_ERRO\"]")"));
  report_.PrepareReport();
  EXPECT_EQ(PageLinesOf(report_, 0), (std::vector<std::string>{"uno"}));
}

TEST_F(Engine, HeaderThatLeavesNoRoomFails) {
  // A 50 mm header uses up the whole printable height, so no page could take a row.
  Load(WithHeader("grande", 50));
  EXPECT_THROW(report_.PrepareReport(), EReportError);
}

TEST_F(Engine, PrepareWithoutLayoutFails) {
  TReport empty;
  EXPECT_THROW(empty.PrepareReport(), EReportError);
  EXPECT_THROW(empty.PageText(0), rtl::EListError);
}

}  // namespace
}  // namespace report::test
