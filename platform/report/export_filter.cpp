/*
 * Defines the export filter base's defaulted constructor and destructor out of line.
 */
#include "platform/report/export_filter.h"

namespace report {

TCustomExportFilter::TCustomExportFilter() = default;
TCustomExportFilter::~TCustomExportFilter() = default;

}  // namespace report
