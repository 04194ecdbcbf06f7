#pragma once
// The run's row of the process registry GN_RGPRO, which the progress monitor reads: the
// employee reached, its name, how many records of how many, a description and the time.
#include <memory>

#include "platform/dac/connection.h"
#include "server/liquidation_api.h"

namespace server::liquidation {

class RunRegistry {
 public:
  RunRegistry(dac::Connection& db, const RunInput& run);
  ~RunRegistry();
  RunRegistry(const RunRegistry&) = delete;
  RunRegistry& operator=(const RunRegistry&) = delete;

  // Replaces the rows of the company, session, user and program (user and program compared
  // without regard to letter case and trailing blanks) by one row with nothing reached yet of
  // `total` records.
  void Start(rtl::Integer total, rtl::StringView description);
  // The row as of `step`, stamped with the current time.
  void Update(const ProgressStep& step, rtl::StringView name, rtl::StringView description);

 private:
  dac::Connection& db_;
  const RunInput& run_;
  std::unique_ptr<dac::Statement> update_;
};

}  // namespace server::liquidation
