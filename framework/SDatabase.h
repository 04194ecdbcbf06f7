#pragma once
// The host framework's direct database connection: a platform connection with the
// framework's settings, whose parameters come from the connection definitions by alias.
#include "framework/SDataSettings.h"
#include "framework/api.h"
#include "platform/dac/ad_connection.h"
#include "platform/rtl/types.h"

namespace framework {

class FRAMEWORK_API SDatabase : public dac::TADConnection, public SDataSettings {
 public:
  explicit SDatabase(rtl::TComponent* AOwner = nullptr);
  ~SDatabase() override;

  // Replaces Params with the alias's definition (ReadConnectionDefinition). Requires: closed
  // (EDatabaseError otherwise); on failure Params stay as they were.
  void LoadDefinition(rtl::StringView alias);
  // The same for the session's connection alias, gStAliasCnx.
  void LoadDefinition();
};

}  // namespace framework
