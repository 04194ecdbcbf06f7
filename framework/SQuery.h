#pragma once
// The host framework's direct query: a platform query with the framework's settings.
#include "framework/SDataSettings.h"
#include "framework/api.h"
#include "platform/dac/ad_query.h"

namespace framework {

class FRAMEWORK_API SQuery : public dac::TADQuery, public SDataSettings {
 public:
  explicit SQuery(rtl::TComponent* AOwner = nullptr);
  ~SQuery() override;
};

}  // namespace framework
