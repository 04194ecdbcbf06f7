#pragma once
// What a run reads about its employees before it writes anything: the awards of the range and
// the evaluation scores of the period, each in one statement over the whole company, so the
// cost of a run does not grow with a round trip per employee and per fact.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/dac/connection.h"
#include "server/liquidation/employee_outcome.h"

namespace server::liquidation {

class RunFacts {
 public:
  // Reads on `reader` the awards in range.start..range.end (both included) of every employee of
  // the company who has one, with their state, and the scores of range.evaluation when set;
  // the look-ups of Of go to `db`, which the constructor does not use (`reader` may be `db`).
  RunFacts(dac::Connection& db, dac::Connection& reader, rtl::SmallInt company, const RunRange& range);
  ~RunFacts();
  RunFacts(const RunFacts&) = delete;
  RunFacts& operator=(const RunFacts&) = delete;

  // The facts of one employee. One without awards in the range (the employee statement may
  // list such) is looked up in BI_EMPLE on its own.
  EmployeeFacts Of(double employee);

 private:
  void LoadAwards(dac::Connection& reader, const RunRange& range);
  void LoadScores(dac::Connection& reader, const EvaluationPeriod& period);

  // Sorted by employee, 32 bytes each: a company of millions is held whole.
  struct Awards {
    double employee = 0;
    std::int64_t points = 0;
    std::int64_t awards = 0;
    std::int32_t valued_awards = 0;
    bool active = false;
  };
  struct Score {
    double employee = 0;
    double score = 0;
  };

  dac::Connection& db_;
  rtl::SmallInt company_;
  std::vector<Awards> with_awards_;
  std::vector<Score> scores_;
  std::size_t next_awards_ = 0;  // where the next look-up tries first
  std::size_t next_score_ = 0;
  std::unique_ptr<dac::Statement> state_lookup_;
};

}  // namespace server::liquidation
