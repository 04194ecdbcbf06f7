#pragma once
// A report data set: the component that offers a data set to reports under a user name, the
// name the layout's bands and fields use.
#include "platform/api.h"
#include "platform/rtl/component.h"
#include "platform/rtl/types.h"

namespace data {
class TDataSet;
}

namespace report {

class PLATFORM_API TReportDataSet : public rtl::TComponent {
 public:
  explicit TReportDataSet(rtl::TComponent* AOwner = nullptr);
  ~TReportDataSet() override;
  const char* ClassName() const noexcept override { return "TReportDataSet"; }

  const rtl::String& UserName() const noexcept { return userName_; }
  void SetUserName(rtl::String userName) { userName_ = std::move(userName); }

  // Not owned; nullptr offers nothing, and a report then sees no data set under the name.
  data::TDataSet* DataSet() const noexcept { return dataSet_; }
  void SetDataSet(data::TDataSet* dataSet) noexcept { dataSet_ = dataSet; }

 private:
  rtl::String userName_;
  data::TDataSet* dataSet_ = nullptr;
};

}  // namespace report
