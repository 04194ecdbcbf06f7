#pragma once
// A banded report: a page header, a page footer and master data bands over named data sets,
// read from a layout file, prepared into pages, then shown through the host's preview or
// written by an export filter. Requires: used from one thread, the UI thread of a module.
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>

#include "platform/api.h"
#include "platform/ole/variant.h"
#include "platform/report/export_filter.h"
#include "platform/report/preview_options.h"
#include "platform/rtl/component.h"
#include "platform/rtl/types.h"

namespace data {
class TDataSet;
}

namespace report {

// Asked for the value of each [Variable] of a text as it prints; a Value left unassigned
// prints as nothing.
using TGetValueEvent = std::function<void(const rtl::String& VarName, ole::Variant& Value)>;

class TReportDataSet;

class PLATFORM_API TReport : public rtl::TComponent {
 public:
  explicit TReport(rtl::TComponent* AOwner = nullptr);
  ~TReport() override;
  const char* ClassName() const noexcept override { return "TReport"; }

  // Reads a layout (see library/*.layout.json). Raises EInOutError when the file cannot be
  // read and EReportError when it is not a layout this engine reads; the report then keeps
  // its previous layout. A Windows name goes through the platform's path mapping.
  void LoadFromFile(rtl::StringView fileName);
  void LoadFromStream(std::istream& in);
  // The layout's own name ("RptErrores"); empty before a layout is loaded.
  const rtl::String& ReportName() const noexcept;
  // The title the prepared document carries (a PDF's Title); empty: the report's name.
  const rtl::String& Title() const noexcept;
  void SetTitle(rtl::StringView title);
  const TPreviewOptions& PreviewOptions() const noexcept;

  // Binds the data set the layout calls userName; nullptr unbinds it. Not owned: it must stay
  // valid while the report prepares. Master data bands run it from First to Eof and leave it
  // on the row it was on; a closed data set prints no rows and empty fields.
  void SetDataSet(rtl::StringView userName, data::TDataSet* dataSet);
  // Binds a report data set component: its data set as it is when the report prepares, under
  // its user name; one bound with SetDataSet under the same name goes first. Not owned: it must
  // stay valid while the report prepares.
  void AddDataSet(const TReportDataSet* dataSet);
  // The data set bound under userName, by either way; nullptr when none.
  data::TDataSet* DataSet(rtl::StringView userName) const;

  TGetValueEvent OnGetValue;

  // Lays out the pages, with [DATE] and [TIME] the moment it starts. With ClearLastReport
  // false the new pages follow those prepared before (their page numbers go on). Returns
  // true. Raises EReportError without a layout or for a data set the layout uses that is not
  // bound; errors of the data sets and of OnGetValue pass through. On failure the pages
  // prepared before stay as they were.
  bool PrepareReport(bool ClearLastReport = true);
  // Hands the prepared pages to the installed preview presenter and returns when it has
  // shown them; without one, to the application presenter's report preview; with neither,
  // nothing happens.
  void ShowPreparedReport();
  // PrepareReport, then ShowPreparedReport.
  void ShowReport();

  // Writes the prepared pages with the filter, preparing them first when nothing is
  // prepared. Returns true; raises what the filter raises (EInOutError, EReportError).
  bool Export(TCustomExportFilter& filter);

  int PagesCount() const noexcept;
  // The text of a prepared page as the text export writes it: one line per printed line,
  // joined by "\n", lines with nothing to read left out. Raises EListError for a bad index.
  rtl::String PageText(int index) const;

 private:
  std::map<rtl::String, data::TDataSet*> BoundDataSets() const;

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace report
