// One employee's liquidation from the facts a run read: which check fails first, and the points.
#include <gmock/gmock.h>

#include "liquidation/liquidation_fixture.h"
#include "server/liquidation/employee_outcome.h"

namespace liquidation_test {
namespace {

using server::liquidation::EmployeeFacts;
using server::liquidation::EvaluationPeriod;
using server::liquidation::LiquidatedCents;
using server::liquidation::LiquidateEmployee;
using server::liquidation::RunRange;

// The score is a percentage and a point is worth 100 cents, so the cents are points times score:
// 20 x 33.33 = 666.6 gives 667, and 7 x 33.33 = 233.31 gives 233. Without a score the points count
// in full, so 60 give 6000.
TEST(LiquidatedCents, RoundsTheScoredPointsHalfUpToCents) {
  struct Case {
    std::int64_t points;
    std::optional<double> score;
    std::int64_t cents;
  };
  const Case cases[] = {
      {60, std::nullopt, 6000},
      {120, 87.5, 10500},
      {20, 33.33, 667},
      {7, 33.33, 233},
      {1, 0.5, 1},  // 0.005 is half a cent: up
      {3, 0.49, 1},
      {3, 100, 300},
      {0, 90, 0},
      {5, 0, 0},
  };
  for (const auto& c : cases) {
    // The -1 only marks a case without a score in the failure text.
    EXPECT_EQ(LiquidatedCents(c.points, c.score), c.cents) << c.points << " x " << c.score.value_or(-1);
  }
}

TEST(LiquidateEmployee, ChecksStateThenValuedAwardsThenEvaluationAndTheFirstFailureIsTheMessage) {
  // The spaces around the names are deliberate: the messages must show them trimmed, with a single
  // space between.
  const server::EmployeeRow ana{101, u" Ana ", u"Gómez "};
  const RunRange month{Day(2024, 3, 1), Day(2024, 3, 31), std::nullopt};
  // The period holds the year, the goal and the period number, in the order the missing-score
  // message prints them.
  const RunRange scored{Day(2024, 1, 1), Day(2024, 6, 30), EvaluationPeriod{2024, 5, 2}};
  // A known employee with three awards, 50 points in all.
  auto facts = [](bool active, std::int64_t valued, std::optional<double> score) {
    EmployeeFacts f;
    f.exists = true;
    f.active = active;
    f.awards = 3;
    f.valued_awards = valued;
    // Points follow from valued awards, so a case without any has 0 points even though it still
    // counts three awards.
    f.points = valued > 0 ? 50 : 0;
    f.score = score;
    return f;
  };

  struct Case {
    const char* name;
    EmployeeFacts facts;
    RunRange range;
    const char16_t* error;  // nullptr: liquidated
  };
  // The failing cases also lack what later checks look for, so the message reveals the order. The
  // inactive employee has no valued award and no score either, yet only the state is reported. "no
  // score" and "no score needed" share the same facts and differ in the range: without a period no
  // score is required.
  const Case cases[] = {
      {"unknown", EmployeeFacts{}, scored, u"El empleado Ana Gómez no existe en la empresa."},
      {"inactive, nothing valued, no score", facts(false, 0, std::nullopt), scored,
       u"El empleado Ana Gómez no está activo; no se liquida."},
      {"nothing valued, no score", facts(true, 0, std::nullopt), scored,
       u"El empleado Ana Gómez no tiene insignias con puntos asignadas entre el 01/01/2024 y el 30/06/2024."},
      {"no score", facts(true, 2, std::nullopt), scored,
       u"El empleado Ana Gómez no tiene evaluación de desempeño del año 2024, meta 5, periodo 2."},
      {"no score needed", facts(true, 2, std::nullopt), month, nullptr},
      {"complete", facts(true, 2, 80), scored, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outcome = LiquidateEmployee(ana, c.facts, c.range);
    if (c.error) {
      // A result has either a row or an error text, never both, so each branch checks the two.
      EXPECT_FALSE(outcome.row);
      EXPECT_EQ(outcome.error, c.error);
    } else {
      ASSERT_TRUE(outcome.row);
      EXPECT_EQ(outcome.error, u"");
    }
  }
}

TEST(LiquidateEmployee, TheRowCarriesTheScoreOnlyWhenTheRangeHasAPeriod) {
  EmployeeFacts facts;
  // The facts include a score of 80 in both calls; only the range decides whether it is used.
  facts.exists = facts.active = true;
  facts.awards = 4;
  facts.valued_awards = 3;
  facts.points = 45;
  facts.score = 80;
  const server::EmployeeRow luis{102, u"Luis", u"Pérez"};

  const auto plain = LiquidateEmployee(luis, facts, {Day(2024, 3, 1), Day(2024, 3, 31), std::nullopt});
  ASSERT_TRUE(plain.row);
  EXPECT_EQ(plain.row->employee, 102);
  // The row counts all four awards, not just the three valued ones.
  EXPECT_EQ(plain.row->awards, 4);
  EXPECT_EQ(plain.row->points, 45);
  EXPECT_FALSE(plain.row->score);
  // Without a period the 45 points count in full: 45 x 100 = 4500 cents.
  EXPECT_EQ(plain.row->cents, 4500);

  const auto scored =
      LiquidateEmployee(luis, facts, {Day(2024, 1, 1), Day(2024, 6, 30), EvaluationPeriod{2024, 5, 1}});
  ASSERT_TRUE(scored.row);
  EXPECT_EQ(scored.row->score, 80);
  // With the period the score applies: 45 x 80 = 3600 cents.
  EXPECT_EQ(scored.row->cents, 3600);
}

}  // namespace
}  // namespace liquidation_test
