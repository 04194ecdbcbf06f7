// The evaluation periods of a year: ranges and labels for every count the table knows, the
// real last day of February, and no period for counts or positions outside it.
#include <gtest/gtest.h>

#include "platform/rtl/datetime.h"
#include "platform/rtl/utf.h"
#include "process/PeriodTable.h"

namespace {

using rtl::EncodeDate;

// Checks PeriodoEvaluacion, which turns a period count, a zero-based position and a year into a
// first day, a last day and a Spanish label. Each row of this type holds one input with its
// expected result, and the parameterised test compares all three outputs. A separate test feeds
// inputs that must yield an empty result.
struct PeriodCase {
  int count;
  int position;
  int year;
  int firstMonth, lastMonth, lastDay;
  const char* label;
};

// Lives in the namespace of PeriodCase so that gtest finds it by argument lookup; a failing row
// then prints as 6/0/2024 rather than as raw bytes.
void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.count << "/" << c.position << "/" << c.year; }

class PeriodTable : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(PeriodTable, GivesTheRangeAndTheLabel) {
  const PeriodCase& c = GetParam();
  const auto period = PeriodoEvaluacion(c.count, c.position, c.year);
  // Must stop the test here, since the lines below dereference the optional.
  ASSERT_TRUE(period.has_value());
  const auto year = static_cast<rtl::Word>(c.year);
  EXPECT_EQ(period->FecInic, EncodeDate(year, static_cast<rtl::Word>(c.firstMonth), 1));
  EXPECT_EQ(period->FecFina,
            EncodeDate(year, static_cast<rtl::Word>(c.lastMonth), static_cast<rtl::Word>(c.lastDay)));
  EXPECT_EQ(rtl::ToUtf8(period->Etiqueta), c.label);
}

// The length of a period is 12 / count months: count 4, position 1 starts in month 1 * 3 + 1 = 4
// and ends in month 6. The February rows cover the leap rule: 2024 and 2000 have 29 days, 2025 has
// 28, and so has 1900, a century year not divisible by 400.
INSTANTIATE_TEST_SUITE_P(
    Rows, PeriodTable,
    ::testing::Values(PeriodCase{1, 0, 2025, 1, 12, 31, "Periodo del 01/Ene/2025 al 31/Dic/2025"},
                      PeriodCase{2, 0, 2025, 1, 6, 30, "Periodo del 01/Ene/2025 al 30/Jun/2025"},
                      PeriodCase{2, 1, 2025, 7, 12, 31, "Periodo del 01/Jul/2025 al 31/Dic/2025"},
                      PeriodCase{3, 0, 2025, 1, 4, 30, "Periodo del 01/Ene/2025 al 30/Abr/2025"},
                      PeriodCase{3, 1, 2025, 5, 8, 31, "Periodo del 01/May/2025 al 31/Ago/2025"},
                      PeriodCase{3, 2, 2025, 9, 12, 31, "Periodo del 01/Sep/2025 al 31/Dic/2025"},
                      PeriodCase{4, 0, 2025, 1, 3, 31, "Periodo del 01/Ene/2025 al 31/Mar/2025"},
                      PeriodCase{4, 1, 2025, 4, 6, 30, "Periodo del 01/Abr/2025 al 30/Jun/2025"},
                      PeriodCase{4, 2, 2025, 7, 9, 30, "Periodo del 01/Jul/2025 al 30/Sep/2025"},
                      PeriodCase{4, 3, 2025, 10, 12, 31, "Periodo del 01/Oct/2025 al 31/Dic/2025"},
                      PeriodCase{6, 0, 2024, 1, 2, 29, "Periodo del 01/Ene/2024 al 29/Feb/2024"},
                      PeriodCase{6, 0, 2025, 1, 2, 28, "Periodo del 01/Ene/2025 al 28/Feb/2025"},
                      PeriodCase{6, 5, 2025, 11, 12, 31, "Periodo del 01/Nov/2025 al 31/Dic/2025"},
                      PeriodCase{12, 1, 2000, 2, 2, 29, "Periodo del 01/Feb/2000 al 29/Feb/2000"},
                      PeriodCase{12, 1, 1900, 2, 2, 28, "Periodo del 01/Feb/1900 al 28/Feb/1900"},
                      PeriodCase{12, 8, 2025, 9, 9, 30, "Periodo del 01/Sep/2025 al 30/Sep/2025"}));

TEST(PeriodTableOutside, CountsAndPositionsWithoutAPeriod) {
  // Mixes counts that the table lacks, such as 5, 7 and 24, with positions just past the end, such
  // as 2 of 2 and 12 of 12, and with negative values.
  for (const auto& [count, position] :
       {std::pair{0, 0}, {5, 0}, {7, 3}, {24, 0}, {2, 2}, {4, -1}, {1, 1}, {12, 12}, {-1, 0}})
    EXPECT_FALSE(PeriodoEvaluacion(count, position, 2025).has_value()) << count << "/" << position;
  // Count and position are valid here; year 0 alone must give an empty result, as the calendar of
  // TDateTime starts at year 1.
  EXPECT_FALSE(PeriodoEvaluacion(2, 0, 0).has_value());
}

}  // namespace
