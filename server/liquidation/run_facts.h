#pragma once
// What a run reads about its employees before it writes anything: the awards of the range and
// the evaluation scores of the period, each in one statement over the whole company, so the
// cost of a run does not grow with a round trip per employee and per fact.
#include <memory>
#include <unordered_map>

#include "platform/dac/connection.h"
#include "server/liquidation/employee_outcome.h"

namespace server::liquidation {

class RunFacts {
 public:
  // Reads the awards in range.start..range.end (both included) of every employee of the
  // company who has one, with their state, and the scores of range.evaluation when set.
  RunFacts(dac::Connection& db, rtl::SmallInt company, const RunRange& range);
  ~RunFacts();
  RunFacts(const RunFacts&) = delete;
  RunFacts& operator=(const RunFacts&) = delete;

  // The facts of one employee. One without awards in the range (the employee statement may
  // list such) is looked up in BI_EMPLE on its own.
  EmployeeFacts Of(double employee);

 private:
  void LoadAwards(const RunRange& range);
  void LoadScores(const EvaluationPeriod& period);

  dac::Connection& db_;
  rtl::SmallInt company_;
  std::unordered_map<double, EmployeeFacts> with_awards_;
  std::unordered_map<double, double> scores_;
  std::unique_ptr<dac::Statement> state_lookup_;
};

}  // namespace server::liquidation
