#include "server/liquidation/run_facts.h"

#include <algorithm>

#include "server/liquidation/column_values.h"

namespace server::liquidation {
namespace {

// Awards of an insignia missing from the master count, without points. The employee's state is
// joined after grouping, once per employee instead of once per award.
constexpr std::string_view kAwardsInRange =
    "SELECT X.COD_EMPL, B.ACT_ESTA, X.NUM_INSI, X.NUM_VALO, X.PUN_TOTA FROM ("
    "SELECT A.COD_EMPL, COUNT(*) AS NUM_INSI, SUM(CASE WHEN I.PUN_INSI > 0 THEN 1 ELSE 0 END) AS NUM_VALO,"
    " COALESCE(SUM(I.PUN_INSI), 0) AS PUN_TOTA"
    " FROM BP_ASINS A"
    " LEFT JOIN BP_INSIG I ON I.COD_EMPR = A.COD_EMPR AND I.COD_INSI = A.COD_INSI"
    " WHERE A.COD_EMPR = :COD_EMPR AND A.FEC_ASIG BETWEEN :FEC_INIC AND :FEC_FINA"
    " GROUP BY A.COD_EMPL) X"
    " JOIN BI_EMPLE B ON B.COD_EMPR = :COD_EMPR AND B.COD_EMPL = X.COD_EMPL";

constexpr std::string_view kScoresOfPeriod =
    "SELECT COD_EMPL, PUN_EVAL FROM ED_EVALU"
    " WHERE COD_EMPR = :COD_EMPR AND ANO_OMET = :ANO_OMET AND RMT_OMET = :RMT_OMET AND PER_IODO = :PER_IODO";

constexpr std::string_view kEmployeeState =
    "SELECT ACT_ESTA FROM BI_EMPLE WHERE COD_EMPR = :COD_EMPR AND COD_EMPL = :COD_EMPL";

bool IsActive(const dac::Value& state) { return TextOf(state) == u"A"; }

// Sorts by employee unless the database gave them in that order already.
template <class Entry>
void SortByEmployee(std::vector<Entry>& entries) {
  const auto before = [](const Entry& a, const Entry& b) { return a.employee < b.employee; };
  if (!std::is_sorted(entries.begin(), entries.end(), before))
    std::sort(entries.begin(), entries.end(), before);
}

// A run asks by ascending code, mostly for the next entry or one near it: the search starts at
// the last entry found and looks ahead in doubling steps before it halves, so a near entry costs
// a few steps, not a search of the whole company. `next` is where the last search ended.
template <class Entry>
const Entry* FindEmployee(const std::vector<Entry>& entries, double employee, std::size_t& next) {
  std::size_t low = 0, high = entries.size();
  if (next < high && entries[next].employee <= employee) {
    low = next;
    for (std::size_t step = 1; low + step < high; step *= 2) {
      if (entries[low + step].employee >= employee) {
        high = low + step + 1;
        break;
      }
      low += step;
    }
  }
  const auto at = std::lower_bound(entries.begin() + static_cast<std::ptrdiff_t>(low),
                                   entries.begin() + static_cast<std::ptrdiff_t>(high), employee,
                                   [](const Entry& e, double code) { return e.employee < code; });
  next = static_cast<std::size_t>(at - entries.begin());
  return at != entries.end() && at->employee == employee ? &*at : nullptr;
}

}  // namespace

RunFacts::RunFacts(dac::Connection& db, dac::Connection& reader, rtl::SmallInt company, const RunRange& range)
    : db_(db), company_(company) {
  LoadAwards(reader, range);
  if (range.evaluation) LoadScores(reader, *range.evaluation);
}

RunFacts::~RunFacts() = default;

void RunFacts::LoadAwards(dac::Connection& reader, const RunRange& range) {
  const auto query = reader.prepare(kAwardsInRange);
  query->stream_rows();
  query->bind("COD_EMPR", dac::DataType::SmallInt, dac::Value::integer(company_));
  query->bind("FEC_INIC", dac::DataType::Date, dac::Value::date(range.start));
  query->bind("FEC_FINA", dac::DataType::Date, dac::Value::date(range.end));
  while (query->step() == dac::StepResult::Row) {
    Awards entry;
    entry.employee = NumberOf(query->value(0));
    entry.active = IsActive(query->value(1));
    entry.awards = IntegerOf(query->value(2));
    entry.valued_awards = static_cast<std::int32_t>(IntegerOf(query->value(3)));
    entry.points = IntegerOf(query->value(4));
    with_awards_.push_back(entry);
  }
  SortByEmployee(with_awards_);
}

void RunFacts::LoadScores(dac::Connection& reader, const EvaluationPeriod& period) {
  const auto query = reader.prepare(kScoresOfPeriod);
  query->stream_rows();
  query->bind("COD_EMPR", dac::DataType::SmallInt, dac::Value::integer(company_));
  query->bind("ANO_OMET", dac::DataType::Integer, dac::Value::integer(period.year));
  query->bind("RMT_OMET", dac::DataType::Integer, dac::Value::integer(period.goal));
  query->bind("PER_IODO", dac::DataType::Integer, dac::Value::integer(period.period));
  while (query->step() == dac::StepResult::Row)
    scores_.push_back({NumberOf(query->value(0)), NumberOf(query->value(1))});
  SortByEmployee(scores_);
}

EmployeeFacts RunFacts::Of(double employee) {
  EmployeeFacts facts;
  if (const Awards* found = FindEmployee(with_awards_, employee, next_awards_)) {
    facts.exists = true;
    facts.active = found->active;
    facts.awards = found->awards;
    facts.valued_awards = found->valued_awards;
    facts.points = found->points;
  } else {
    if (!state_lookup_) state_lookup_ = db_.prepare(kEmployeeState);
    state_lookup_->bind("COD_EMPR", dac::DataType::SmallInt, dac::Value::integer(company_));
    state_lookup_->bind("COD_EMPL", dac::DataType::Float, dac::Value::real(employee));
    if (state_lookup_->step() == dac::StepResult::Row) {
      facts.exists = true;
      facts.active = IsActive(state_lookup_->value(0));
    }
    state_lookup_->reset();
  }
  if (const Score* score = FindEmployee(scores_, employee, next_score_)) facts.score = score->score;
  return facts;
}

}  // namespace server::liquidation
