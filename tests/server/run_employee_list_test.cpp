// The run's employee list gives back each employee's code and texts as they were added, whatever
// their lengths and characters.
#include <gtest/gtest.h>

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
