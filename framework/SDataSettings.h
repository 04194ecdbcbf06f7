#pragma once
// The settings the host framework's direct data components (SDatabase, SQuery) carry besides
// those of their platform component. They are kept for the components' callers; the platform
// does not act on them.
#include "framework/api.h"
#include "platform/rtl/types.h"

namespace framework {

class FRAMEWORK_API SDataSettings {
 public:
  // The company the component works for.
  rtl::SmallInt Company() const noexcept { return company_; }
  void SetCompany(rtl::SmallInt company) noexcept { company_ = company; }
  bool DebugMode() const noexcept { return debugMode_; }
  void SetDebugMode(bool debugMode) noexcept { debugMode_ = debugMode; }
  bool SLogSQL() const noexcept { return logSql_; }
  void SetSLogSQL(bool logSql) noexcept { logSql_ = logSql; }
  // The framework's transaction flag and isolation level; false and 0 unless set.
  bool STransac() const noexcept { return transac_; }
  void SetSTransac(bool transac) noexcept { transac_ = transac; }
  rtl::Integer SIsolationLevel() const noexcept { return isolationLevel_; }
  void SetSIsolationLevel(rtl::Integer level) noexcept { isolationLevel_ = level; }

 private:
  rtl::SmallInt company_ = 0;
  bool debugMode_ = false;
  bool logSql_ = false;
  bool transac_ = false;
  rtl::Integer isolationLevel_ = 0;
};

}  // namespace framework
