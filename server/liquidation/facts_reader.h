#pragma once
// A run's facts (awards and scores) read on a connection of their own while the run reads its
// employee statement on its own connection: the two reads cost about the same, neither needs
// the other's rows, and each takes a snapshot of its own either way.
#include <future>
#include <memory>

#include "framework/SDatabase.h"
#include "server/liquidation/run_facts.h"
#include "server/liquidation_api.h"

namespace server::liquidation {

class FactsReader {
 public:
  // Starts the read on another connection to the run's database (opened as the run opened
  // `db`, from `where` when given); when that one cannot be opened, Take reads on `db`.
  // Requires: no transaction active on `db`.
  FactsReader(dac::Connection& db, const RunDatabase* where, rtl::SmallInt company, const RunRange& range);
  // Waits for a read still under way; what it raised is dropped.
  ~FactsReader();
  FactsReader(const FactsReader&) = delete;
  FactsReader& operator=(const FactsReader&) = delete;

  // The facts, whose look-ups then go to `db`. Raises what the read raised. Once only.
  std::unique_ptr<RunFacts> Take();

 private:
  dac::Connection& db_;
  rtl::SmallInt company_;
  RunRange range_;
  std::unique_ptr<framework::SDatabase> reader_;  // outlives the read
  std::future<std::unique_ptr<RunFacts>> reading_;
};

}  // namespace server::liquidation
