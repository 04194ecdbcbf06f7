#pragma once
// The host framework's provider: serves the rows of one data set, by name, as a data packet.
// A request may set the data set's parameters; it may replace a query's SQL only when the
// provider allows command text, since that text comes from outside.
#include "framework/api.h"
#include "platform/data/data_packet.h"
#include "platform/data/data_set.h"
#include "platform/data/params.h"
#include "platform/rtl/types.h"

namespace framework {

class FRAMEWORK_API SProvider {
 public:
  SProvider();
  SProvider(const SProvider&) = delete;
  SProvider& operator=(const SProvider&) = delete;
  ~SProvider();

  const rtl::String& Name() const noexcept { return name_; }
  void SetName(rtl::String name) { name_ = std::move(name); }
  // Not owned; it must outlive the provider's use of it.
  data::TDataSet* DataSet() const noexcept { return dataSet_; }
  void SetDataSet(data::TDataSet* dataSet) noexcept { dataSet_ = dataSet; }
  // Off by default: a request with command text is refused.
  bool AllowCommandText() const noexcept { return allowCommandText_; }
  void SetAllowCommandText(bool allow) noexcept { allowCommandText_ = allow; }

  // Runs the data set again and returns its structure (its fields) and all its rows. The
  // request's parameters are set by name on a query's parameters (an unknown name raises
  // "Parameter 'X' not found"); a non-empty command text becomes the query's SQL. Raises
  // EDatabaseError without a data set, for command text it may not take, and for parameters
  // a data set without parameters cannot take.
  data::DataPacket GetRecords(rtl::StringView commandText, const data::TParams& params);

 private:
  [[noreturn]] void Error(const rtl::String& message) const;

  rtl::String name_;
  data::TDataSet* dataSet_ = nullptr;
  bool allowCommandText_ = false;
};

}  // namespace framework
