#include "platform/report/report.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/report/layout.h"
#include "platform/report/prepared_report.h"
#include "platform/report/preview_presenter.h"
#include "platform/report/report_data_set.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_error.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/path_mapping.h"
#include "platform/rtl/utf.h"
#include "platform/vcl/application.h"

namespace report {

struct TReport::Impl {
  std::optional<layout::Layout> layout;
  std::map<rtl::String, data::TDataSet*> dataSets;
  std::vector<const TReportDataSet*> dataSetComponents;
  render::PreparedReport prepared;
  bool isPrepared = false;
  rtl::String title;
};

TReport::TReport(rtl::TComponent* AOwner) : rtl::TComponent(AOwner), impl_(std::make_unique<Impl>()) {}
TReport::~TReport() = default;

void TReport::LoadFromFile(rtl::StringView fileName) {
  std::ifstream in(rtl::MapToFs(fileName), std::ios::binary);
  if (!in) {
    // Read before the message is built, since later calls may change errno.
    const int error = errno;
    rtl::String message = u"Cannot open file \"" + rtl::String(fileName) + u"\"";
    if (error != 0) message += u". " + rtl::FromUtf8(std::strerror(error));
    throw rtl::EInOutError(std::move(message), error);
  }
  LoadFromStream(in);
}

void TReport::LoadFromStream(std::istream& in) {
  std::ostringstream text;
  text << in.rdbuf();
  // The assignment happens only once the parse has returned, so an exception from it leaves the
  // old layout in place.
  impl_->layout = layout::ParseLayout(text.str());
}

const rtl::String& TReport::Title() const noexcept { return impl_->title; }

void TReport::SetTitle(rtl::StringView title) { impl_->title = rtl::String(title); }

const rtl::String& TReport::ReportName() const noexcept {
  static const rtl::String none;
  return impl_->layout ? impl_->layout->name : none;
}

const TPreviewOptions& TReport::PreviewOptions() const noexcept {
  static const TPreviewOptions defaults;
  return impl_->layout ? impl_->layout->preview : defaults;
}

void TReport::SetDataSet(rtl::StringView userName, data::TDataSet* dataSet) {
  if (dataSet == nullptr) {
    impl_->dataSets.erase(rtl::String(userName));
  } else {
    impl_->dataSets[rtl::String(userName)] = dataSet;
  }
}

void TReport::AddDataSet(const TReportDataSet* dataSet) {
  if (dataSet != nullptr) impl_->dataSetComponents.push_back(dataSet);
}

data::TDataSet* TReport::DataSet(rtl::StringView userName) const {
  const auto bound = BoundDataSets();
  const auto it = bound.find(rtl::String(userName));
  return it == bound.end() ? nullptr : it->second;
}

std::map<rtl::String, data::TDataSet*> TReport::BoundDataSets() const {
  std::map<rtl::String, data::TDataSet*> bound = impl_->dataSets;
  for (const TReportDataSet* component : impl_->dataSetComponents) {
    if (component->DataSet() != nullptr) bound.emplace(component->UserName(), component->DataSet());
  }
  return bound;
}

bool TReport::PrepareReport(bool ClearLastReport) {
  if (!impl_->layout) throw EReportError(u"The report has no layout");
  const bool append = !ClearLastReport && impl_->isPrepared;
  auto shaper =
      append && impl_->prepared.shaper ? impl_->prepared.shaper : std::make_shared<render::TextShaper>();
  const std::map<rtl::String, data::TDataSet*> dataSets = BoundDataSets();
  const render::EngineInput input{*impl_->layout, dataSets, OnGetValue, rtl::Now(),
                                  append ? static_cast<int>(impl_->prepared.pages.size()) + 1 : 1};
  std::vector<render::PreparedPage> pages = render::BuildPages(input, *shaper);
  if (append) {
    for (render::PreparedPage& page : pages) impl_->prepared.pages.push_back(std::move(page));
  } else {
    impl_->prepared.pages = std::move(pages);
  }
  impl_->prepared.shaper = std::move(shaper);
  impl_->prepared.name = impl_->layout->name;
  impl_->prepared.title = impl_->title;
  impl_->isPrepared = true;
  return true;
}

void TReport::ShowPreparedReport() {
  if (PreviewPresenter* presenter = CurrentPreviewPresenter()) {
    presenter->ShowReport(*this);
    return;
  }
  vcl::Application()->PreviewReport(this);
}

void TReport::ShowReport() {
  PrepareReport();
  ShowPreparedReport();
}

bool TReport::Export(TCustomExportFilter& filter) {
  // Pages prepared earlier are written as they stand, even if the data has changed since.
  if (!impl_->isPrepared) PrepareReport();
  filter.ExportPages(impl_->prepared);
  return true;
}

int TReport::PagesCount() const noexcept { return static_cast<int>(impl_->prepared.pages.size()); }

rtl::String TReport::PageText(int index) const {
  if (index < 0 || index >= PagesCount())
    throw rtl::EListError(u"List index out of bounds (" + rtl::FromUtf8(std::to_string(index)) + u")");
  std::string text;
  for (const std::string& line : render::PageLines(impl_->prepared.pages[static_cast<std::size_t>(index)])) {
    // The separator goes in front of each kept line but the first, so "A", "", "B" gives "A\nB"
    // with no newline at either end.
    if (line.empty()) continue;
    if (!text.empty()) text += '\n';
    text += line;
  }
  return rtl::FromUtf8(text);
}

}  // namespace report
