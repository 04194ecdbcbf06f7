#include "platform/report/report_data_set.h"

namespace report {

TReportDataSet::TReportDataSet(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}
TReportDataSet::~TReportDataSet() = default;

}  // namespace report
