#include "platform/report/report_data_set.h"

namespace report {

TReportDataSet::TReportDataSet(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {}
TReportDataSet::~TReportDataSet() = default;

}  // namespace report
