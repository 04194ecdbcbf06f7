// The run's employee list gives back each employee's code and texts as they were added, whatever
// their lengths and characters, in the order they were added or by code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/rtl/utf.h"

#include "server/run_employee_list.h"

TEST(EmployeeList, EachEmployeeComesBackWithItsOwnTexts) {
  struct Added {
    double code;
    const char* names;
    const char* surnames;
    const char16_t* wideNames;
    const char16_t* wideSurnames;
  };
  const Added cases[] = {
      {1001, "Ana María", "García Rodríguez", u"Ana María", u"García Rodríguez"},
      {1002, "", "", u"", u""},
      {1003, " Luis ", "", u" Luis ", u""},
      {1004, "", "Muñoz", u"", u"Muñoz"},
      {2.5e9, "Sebastián Alejandro", "Ñ", u"Sebastián Alejandro", u"Ñ"},
  };
  server::EmployeeList list;
  for (const auto& c : cases) list.Add(c.code, c.names, c.surnames);
  ASSERT_EQ(list.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const auto row = list.Row(i);
    EXPECT_EQ(row.code, cases[i].code);
    EXPECT_EQ(list.code(i), cases[i].code);
    EXPECT_EQ(row.names, cases[i].wideNames);
    EXPECT_EQ(row.surnames, cases[i].wideSurnames);
  }
}

// Removing employees moves the texts of those kept; each must still come back with its own,
// whichever are removed (the first, the last, neighbours, none, all).
TEST(EmployeeList, RemovingEmployeesKeepsTheOthersWithTheirOwnTexts) {
  struct Case {
    std::vector<double> removed;  // ascending
    std::vector<double> kept;
  };
  const Case cases[] = {
      {{}, {1, 2, 3, 4, 5}}, {{1}, {2, 3, 4, 5}},   {{5}, {1, 2, 3, 4}},         {{2, 3}, {1, 4, 5}},
      {{1, 3, 5}, {2, 4}},   {{1, 2, 3, 4, 5}, {}}, {{0.5, 3, 9}, {1, 2, 4, 5}},  // codes not listed change
                                                                                  // nothing
  };
  const auto names = [](double code) { return std::string(static_cast<std::size_t>(code), 'n') + "ñ"; };
  const auto surnames = [](double code) { return "Apellido " + std::to_string(static_cast<int>(code)); };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.removed));
    server::EmployeeList list;
    // Employee 3 is listed twice: both go when it is removed.
    for (double code : {1.0, 2.0, 3.0, 4.0, 3.0, 5.0}) list.Add(code, names(code), surnames(code));
    std::vector<double> expected;
    for (double code : {1.0, 2.0, 3.0, 4.0, 3.0, 5.0})
      if (std::find(c.kept.begin(), c.kept.end(), code) != c.kept.end()) expected.push_back(code);
    EXPECT_EQ(list.Remove(c.removed), 6 - expected.size());
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      const auto row = list.Row(i);
      EXPECT_EQ(row.code, expected[i]);
      EXPECT_EQ(row.names, rtl::FromUtf8(names(expected[i])));
      EXPECT_EQ(row.surnames, rtl::FromUtf8(surnames(expected[i])));
    }
  }
}

// A run works by code whatever order its statement gave: each employee keeps its own texts, one
// code listed twice keeps the order it was read in, a NaN code goes last instead of breaking the
// sort, and a removal afterwards goes back to the order of reading.
TEST(EmployeeList, SortedByCodeEachEmployeeKeepsItsTexts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> added;
    std::vector<std::size_t> seen;  // positions of `added`, in the order the sorted list gives them
  };
  const Case cases[] = {
      {{}, {}},
      {{1, 2, 3}, {0, 1, 2}},
      {{5, 3, 9, 1}, {3, 1, 0, 2}},
      {{4, 2, 4, 1, 2}, {3, 1, 4, 0, 2}},
      {{3, nan, 1, nan, 2}, {2, 4, 0, 1, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.added));
    server::EmployeeList list;
    for (std::size_t k = 0; k < c.added.size(); ++k)
      list.Add(c.added[k], "Nombre " + std::to_string(k), "Apellido " + std::to_string(k));
    list.SortByCode();
    ASSERT_EQ(list.size(), c.seen.size());
    for (std::size_t i = 0; i < c.seen.size(); ++i) {
      SCOPED_TRACE(i);
      const std::size_t k = c.seen[i];
      const auto row = list.Row(i);
      EXPECT_EQ(std::isnan(list.code(i)), std::isnan(c.added[k]));
      if (!std::isnan(c.added[k])) EXPECT_EQ(list.code(i), c.added[k]);
      EXPECT_EQ(row.names, rtl::FromUtf8("Nombre " + std::to_string(k)));
      EXPECT_EQ(row.surnames, rtl::FromUtf8("Apellido " + std::to_string(k)));
    }
  }
  server::EmployeeList list;
  for (double code : {3.0, 1.0, 2.0}) list.Add(code, "", "");
  list.SortByCode();
  EXPECT_EQ(list.Remove(std::vector<double>{1.0}), 1u);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.code(0), 3.0);
  EXPECT_EQ(list.code(1), 2.0);
}
