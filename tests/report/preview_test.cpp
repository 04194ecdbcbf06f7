// Showing a prepared report: through the report preview the host installs, or the
// application presenter's hook.
#include "platform/report/preview_presenter.h"
#include "platform/vcl/application.h"
#include "platform/vcl/presenter.h"
#include "report/report_fixture.h"

namespace report::test {
namespace {

// Checks who receives a report when it is shown: the installed PreviewPresenter first, otherwise
// the application presenter's PreviewReport, otherwise nobody. Two recording classes stand in for
// the hosts and note what they were given. RecordingPreview reads the page count and first page
// during the call, so the report must already be prepared by then.
class RecordingPreview : public PreviewPresenter {
 public:
  void ShowReport(TReport& report) override {
    shown.push_back(&report);
    pages = report.PagesCount();
    firstPage = rtl::ToUtf8(report.PageText(0));
  }
  std::vector<TReport*> shown;
  int pages = -1;
  std::string firstPage;
};

class RecordingPresenter : public vcl::Presenter {
 public:
  int MessageBox(const rtl::String&, const rtl::String&, int) override { return 1; }
  vcl::TModalResult MessageDlg(const rtl::String&, const rtl::String&, vcl::TMsgDlgType, vcl::TMsgDlgButtons,
                               int) override {
    return vcl::mrOk;
  }
  void ShowError(const rtl::String&, const char*) override {}
  // The hook passes the report as an untyped pointer, so tests can only compare its address.
  void PreviewReport(void* report) override { previews.push_back(report); }
  std::vector<void*> previews;
};

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLayout(report_, MiniLayout());
    report_.SetDataSet(u"Log", log_.get());
  }
  // Both hosts are registered globally but live on the test's stack; clearing them keeps the next
  // test from calling a destroyed object.
  void TearDown() override {
    SetPreviewPresenter(nullptr);
    vcl::Application()->SetPresenter(nullptr);
  }
  // Declared before report_, so it is destroyed after the report bound to it.
  std::unique_ptr<data::TClientDataSet> log_ = MakeLog({u"uno"});
  TReport report_;
};

TEST_F(Preview, InstalledPreviewShowsThePreparedPages) {
  RecordingPreview preview;
  RecordingPresenter presenter;
  SetPreviewPresenter(&preview);
  vcl::Application()->SetPresenter(&presenter);
  // No PrepareReport call comes first: ShowReport prepares the pages itself, while
  // ShowPreparedReport relies on an earlier run.
  report_.ShowReport();
  EXPECT_EQ(preview.shown, (std::vector<TReport*>{&report_}));
  EXPECT_EQ(preview.pages, 1);
  EXPECT_EQ(preview.firstPage, "uno");
  EXPECT_TRUE(presenter.previews.empty());
}

TEST_F(Preview, WithoutOneTheApplicationPresenterGetsTheReport) {
  RecordingPresenter presenter;
  vcl::Application()->SetPresenter(&presenter);
  report_.PrepareReport();
  report_.ShowPreparedReport();
  EXPECT_EQ(presenter.previews, (std::vector<void*>{&report_}));
}

TEST_F(Preview, WithNeitherNothingHappens) {
  report_.ShowReport();
  // The pages are prepared even with nobody to show them.
  EXPECT_EQ(report_.PagesCount(), 1);
}

}  // namespace
}  // namespace report::test
