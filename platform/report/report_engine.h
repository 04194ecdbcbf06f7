#pragma once
// Turns a layout and its data into pages: the page header and footer on every page, each
// master data band once per row of its data set, texts grown to their height and split
// across pages at line boundaries.
#include <functional>
#include <map>
#include <vector>

#include "platform/ole/variant.h"
#include "platform/report/layout.h"
#include "platform/report/prepared_report.h"

namespace data {
class TDataSet;
}

namespace report::render {

using ValueEvent = std::function<void(const rtl::String& name, ole::Variant& value)>;

struct EngineInput {
  const layout::Layout& layout;
  const std::map<rtl::String, data::TDataSet*>& dataSets;
  const ValueEvent& onGetValue;
  rtl::TDateTime startTime;  // [DATE] and [TIME]
  int firstPageNumber = 1;
};

// Raises EReportError for a data set the layout uses and nobody bound, or a header and footer
// that leave no room for data; errors of the data sets and of the value event pass through.
std::vector<PreparedPage> BuildPages(const EngineInput& input, TextShaper& shaper);

}  // namespace report::render
