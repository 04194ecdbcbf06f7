#pragma once
// The demonstration database (insignias-server --init-demo): the schema and one company with
// employees, insignias and their awards over the last months, an area objective with a goal
// and two evaluation semesters for the current year, and a user to log in with. A few rows are
// faulty on purpose so that a liquidation has errors to log.
#include <string_view>

#include "platform/dac/connection.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/types.h"

namespace server {

// Company, user and program of the demonstration.
inline constexpr rtl::SmallInt kDemoCompany = 1;
inline constexpr rtl::StringView kDemoCompanyName = u"Empresa Demostración S.A.";
inline constexpr rtl::StringView kDemoUser = u"demo";
inline constexpr rtl::Integer kDemoGoal = 1;  // RMT_OMET of the current year's goal

// Creates every table of the schema at its current version and fills them, all or nothing: on
// an empty database only (an existing table makes it fail, with nothing changed). The user "demo" may see
// company 1; its password is stored as an argon2id hash of `password` (UTF-8, not empty). The data are the
// same for the same `employees` and `today`; awards fall in the month of `today` and the two before it, one
// per month per employee. Employees are coded 1001, 1002, ...; the second has no evaluation, the third is
// inactive and the fourth has only insignias without points (each when there are that many employees).
void CreateDemo(dac::Connection& db, int employees, std::string_view password,
                rtl::TDateTime today = rtl::Date());

// COD_EMPL of the demo's employee number `index`, from 0.
double DemoEmployeeCode(int index);

}  // namespace server
