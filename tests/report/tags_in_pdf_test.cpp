// Formatting tags as the PDF shows them: the fonts it embeds and the text it holds.
#include "report/report_fixture.h"

namespace report::test {
namespace {

// The two flags are independent: htmlTags is the setting given to the export, boldFont the result
// expected from it. TagsOffInTheExport has a <b> entry with both false.
struct TagCase {
  const char* name;
  std::u16string entry;
  bool htmlTags;  // of the PDF export
  bool boldFont;  // LiberationSans-Bold embedded
  const char* text;
};

class TagsInPdf : public ::testing::TestWithParam<TagCase> {};

TEST_P(TagsInPdf, EmbedsTheFontsTheTagsAskFor) {
  const TagCase& c = GetParam();
  ScratchFolder folder;
  TReport report;
  LoadLayout(report, MiniLayout());
  auto log = MakeLog({c.entry});
  // The report gets a plain pointer; the local log keeps ownership and outlives the export.
  report.SetDataSet(u"Log", log.get());
  TPDFExport pdf;
  pdf.SetFileName(rtl::FromUtf8((folder / "t.pdf").string()));
  pdf.SetHTMLTags(c.htmlTags);
  report.Export(pdf);
  const std::string fonts = PdfFonts(folder / "t.pdf");
  // Comparing the search result with the flag checks absence as well as presence of the bold font.
  EXPECT_EQ(fonts.find("LiberationSans-Bold") != std::string::npos, c.boldFont) << fonts;
  // The entries have two blanks after the colon and the expected texts one. A printed </b> would
  // stand between "15:" and "Falta", so finding "15: Falta" also shows that the tag was dropped.
  EXPECT_NE(PdfText(folder / "t.pdf").find(c.text), std::string::npos) << PdfText(folder / "t.pdf");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TagsInPdf,
    ::testing::Values(
        TagCase{"BoldCode", u"<b>15:</b>  Falta la fecha", true, true, "15: Falta la fecha"},
        TagCase{"EscapedTagsPrintAsText", u"&lt;b&gt;15:&lt;/b&gt;  Falta", true, false, "<b>15:</b> Falta"},
        TagCase{"TagsOffInTheExport", u"<b>15:</b>  Falta la fecha", false, false, "15: Falta la fecha"},
        TagCase{"ItalicIsNotBold", u"<i>15:</i>  Falta", true, false, "15: Falta"}),
    [](const ::testing::TestParamInfo<TagCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace report::test
