// Reading layout files: the error report's own, and the mistakes a layout can hold.
#include <cerrno>

#include "platform/report/report_error.h"
#include "report/report_fixture.h"
#include "rtl/temp_drive.h"

namespace report::test {
namespace {

// Feeds TReport broken layouts, a missing file and the layout that ships with the library, and
// checks what it reports or keeps. The broken ones are a parameterised suite: most cases spoil the
// valid MiniLayout text in one place through Replace, and the test looks for part of the message
// that should result. The remaining tests cover how LayoutFilePath picks a folder. Replace returns
// the text unchanged when it finds nothing; such a case would then load and fail with "loaded".
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct BadLayout {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // or underscores.
  const char* name;
  std::string json;
  const char* message;  // part of the error's text
};

class BadLayouts : public ::testing::TestWithParam<BadLayout> {};

TEST_P(BadLayouts, AreRefusedSayingWhere) {
  TReport report;
  // A good layout goes in first, so there is a name left to find once the bad one has been
  // refused.
  LoadLayout(report, MiniLayout());
  try {
    LoadLayout(report, GetParam().json);
    FAIL() << "loaded";
  } catch (const EReportError& e) {
    // Only a part is compared, so the wording around it may change without touching the cases.
    EXPECT_NE(rtl::ToUtf8(e.Message()).find(GetParam().message), std::string::npos)
        << rtl::ToUtf8(e.Message());
  }
  // The report keeps the layout it had.
  EXPECT_EQ(report.ReportName(), u"Mini");
}

const std::string kMini = MiniLayout();

// The patterns are raw strings, so they match the backslashes of the JSON text itself. Some carry
// a neighbouring key to hit the right object: "stretch" followed by "htmlTags" is the text
// object's, followed by "allowSplit" the band's. In MarginsFillThePage, 95 mm on the left and 5 mm
// on the right use up the 100 mm width. The zero modulus is refused on loading, before any row
// could divide by it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadLayouts,
    ::testing::Values(
        BadLayout{"NotJson", "{\"report\": ", "not valid JSON"},
        BadLayout{"MissingKey", Replace(kMini, R"("report": "Mini",)", ""), "'report' is missing"},
        BadLayout{"UnknownKey",
                  Replace(kMini, R"("stretch": true, "htmlTags")", R"("strech": true, "htmlTags")"),
                  "report.bands[0].objects[0]: unknown key 'strech'"},
        BadLayout{"UndeclaredDataSet", Replace(kMini, R"([Log.\")", R"([Other.\")"),
                  "Row uses the undeclared data set \"Other\""},
        BadLayout{"UndeclaredVariable", Replace(kMini, R"([Log.\"TXT_ERRO\"])", "[Nobody]"),
                  "Row uses the undeclared variable \"Nobody\""},
        BadLayout{"UnsupportedExpression", Replace(kMini, R"([Log.\"TXT_ERRO\"])", "[1 + 2]"),
                  "Unsupported expression [1 + 2] in Row"},
        BadLayout{"BadCondition", Replace(kMini, "(<LINE> MOD 2)<>0", "<LINE> > 2"), "is not of the form"},
        BadLayout{"ZeroModulus", Replace(kMini, "(<LINE> MOD 2)<>0", "(<LINE> MOD 0)<>0"),
                  "is not of the form"},
        BadLayout{"UnknownBandKind", Replace(kMini, R"("kind": "masterData")", R"("kind": "detailData")"),
                  "'kind' must be one of pageHeader, pageFooter, masterData"},
        BadLayout{"NegativeSize",
                  Replace(kMini, R"("height": 5, "stretch": true, "allowSplit")",
                          R"("height": -5, "stretch": true, "allowSplit")"),
                  "'height' must not be negative"},
        BadLayout{"FontUnit", Replace(kMini, R"("size": 10})", R"("size": 10, "unit": "em"})"),
                  "'unit' must be one of pt, px"},
        BadLayout{"MarginsFillThePage", Replace(kMini, R"("left": 5, "top": 5)", R"("left": 95, "top": 5)"),
                  "no printable area"},
        BadLayout{
            "TwoFooters",
            Replace(kMini, R"("bands": [)",
                    R"("bands": [{"kind": "pageFooter", "height": 4}, {"kind": "pageFooter", "height": 4},)"),
            "one header and one footer"},
        BadLayout{"ColourOutOfRange", Replace(kMini, "15329769", "-1"), "must be a colour"}),
    [](const ::testing::TestParamInfo<BadLayout>& info) { return std::string(info.param.name); });

// A file that cannot be opened raises EInOutError with the system's error code, whereas bad
// content raises EReportError. The message must name the path, as the code alone does not say
// which file was wanted.
TEST(Layout, MissingFileRaisesInOutError) {
  TReport report;
  try {
    report.LoadFromFile(u"/nonexistent-folder/RptErrores.layout.json");
    FAIL() << "loaded";
  } catch (const rtl::EInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), ENOENT);
    EXPECT_NE(rtl::ToUtf8(e.Message()).find("/nonexistent-folder/RptErrores.layout.json"), std::string::npos);
  }
}

TEST(Layout, ErrorReportLayoutShipsWithTheLibrary) {
  // With no value for the variable, a setting on the machine running the tests cannot change the
  // folder that is found.
  rtl::testing::ScopedEnv env("INSIGNIAS_LAYOUT_DIR", std::nullopt);
  const rtl::String path = LayoutFilePath(u"RptErrores.layout.json");
  EXPECT_EQ(path, rtl::FromUtf8(INSIGNIAS_SOURCE_DIR "/library/RptErrores.layout.json"));
  TReport report;
  // Reads the real file with the same strict reader as the cases above, so an unknown key or
  // undeclared name in it would fail here.
  report.LoadFromFile(path);
  EXPECT_EQ(report.ReportName(), u"RptErrores");
  EXPECT_FALSE(report.PreviewOptions().AllowEdit);
  EXPECT_EQ(report.PreviewOptions().Zoom, 100);
  EXPECT_EQ(report.PreviewOptions().Buttons.size(), 12u);
}

TEST(Layout, LayoutFolderIsASetting) {
  {
    // The setting wins over the source tree, although the tree has a file of this name. Each inner
    // block limits its setting to its own check.
    rtl::testing::ScopedEnv env("INSIGNIAS_LAYOUT_DIR", "/opt/insignias/layouts");
    EXPECT_EQ(LayoutFilePath(u"RptErrores.layout.json"), u"/opt/insignias/layouts/RptErrores.layout.json");
  }
  {
    // A file the source tree does not have is looked for beside the running library.
    rtl::testing::ScopedEnv env("INSIGNIAS_LAYOUT_DIR", std::nullopt);
    // A path comes back even for a layout that exists in neither place; a missing file is reported
    // when it is loaded.
    EXPECT_EQ(LayoutFilePath(u"Otro.layout.json"),
              rtl::FromUtf8(INSIGNIAS_BINARY_DIR "/bin/Otro.layout.json"));
  }
}

}  // namespace
}  // namespace report::test
