// Record-number sequence of the general library, on SQLite and PostgreSQL.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "library/own_connection_fixture.h"
#include "platform/rtl/exceptions.h"

namespace {

using ole::Variant;
using ::testing::HasSubstr;

class Sequence : public OwnConnectionTest {
 protected:
  // Without a value the row is still inserted, with a null counter, which is a different case from
  // having no row at all. The values follow the table's own column order, since the insert names
  // no columns.
  void Counter(int company, const std::string& table, std::optional<int> value) {
    db_->execute("INSERT INTO GN_CORMT VALUES (" + std::to_string(company) + ", '" + table + "', " +
                 (value ? std::to_string(*value) : "NULL") + ")");
  }
  // The number goes into RMT_FLAG, the column that the default request asks to have numbered.
  void Flag(int company, int number) {
    db_->execute(
        "INSERT INTO GN_DLOGF (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
        "FEC_PROC, "
        "RMT_FLAG, TXT_FLAG) VALUES ('demo', '2024-01-01 00:00:00', 'A', " +
        std::to_string(company) + ", 77, 'demo', 'ZInsCalc', '2024-01-01 00:00:00', " +
        std::to_string(number) + ", 'x')");
  }
  // GN_CORMT as "company|table|counter" rows, in key order.
  std::vector<std::string> Counters() {
    // The ordering gives the rows a fixed sequence, so the tests can compare the whole table with
    // an exact list.
    auto st = db_->prepare("SELECT COD_EMPR, NOM_TABL, RMT_MAXI FROM GN_CORMT ORDER BY COD_EMPR, NOM_TABL");
    std::vector<std::string> rows;
    while (st->step() == dac::StepResult::Row) {
      rows.push_back(std::to_string(st->value(0).as_integer()) + "|" + st->value(1).as_text() + "|" +
                     (st->value(2).is_null() ? "NULL" : std::to_string(st->value(2).as_integer())));
    }
    return rows;
  }

  // GenerarRMT takes one array of company, table and column, in that order. The company is
  // narrowed to a small integer here, so a test with a wider value has to build its own array.
  static Variant Request(int company, const char16_t* table = u"GN_DLOGF",
                         const char16_t* column = u"RMT_FLAG") {
    return ole::VarArrayOf({Variant(static_cast<rtl::SmallInt>(company)), Variant(table), Variant(column)});
  }
};

// The next number is one more than the larger of the stored counter and the company's highest
// value in the column: 120 and 80 give 121, and so do 80 and 120. With neither, it is 1. The
// number handed out must also become the stored counter.
TEST_P(Sequence, NextNumberFromCounterAndColumn) {
  struct Case {
    const char* name;
    std::optional<int> stored;      // GN_CORMT counter of company 1 and GN_DLOGF, when there is a row
    bool storedNull;                // the row exists with a null counter
    std::vector<int> flags;         // RMT_FLAG values of company 1
    std::vector<int> otherCompany;  // RMT_FLAG values of company 2
    const char16_t* table;
    int want;
  } cases[] = {
      {"no counter, no rows", std::nullopt, false, {}, {}, u"GN_DLOGF", 1},
      {"no counter, rows up to 57", std::nullopt, false, {3, 57, 12}, {}, u"GN_DLOGF", 58},
      {"counter ahead of the column", 120, false, {80}, {}, u"GN_DLOGF", 121},
      {"column ahead of the counter", 80, false, {120}, {}, u"GN_DLOGF", 121},
      {"counter equal to the column", 80, false, {80}, {}, u"GN_DLOGF", 81},
      {"counter and no rows", 120, false, {}, {}, u"GN_DLOGF", 121},
      {"other companies never count", std::nullopt, false, {10}, {500}, u"GN_DLOGF", 11},
      {"lower-case table finds the stored row", 5, false, {}, {}, u"gn_dlogf", 6},
      {"null counter is no counter", std::nullopt, true, {57}, {}, u"GN_DLOGF", 58},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases use the same database, so both tables are emptied before each one.
    db_->execute("DELETE FROM GN_CORMT");
    db_->execute("DELETE FROM GN_DLOGF");
    if (c.stored || c.storedNull) Counter(1, "GN_DLOGF", c.stored);
    for (int n : c.flags) Flag(1, n);
    for (int n : c.otherCompany) Flag(2, n);
    EXPECT_EQ(lib_.GenerarRMT(Request(1, c.table)), c.want);
    EXPECT_THAT(Counters(), ::testing::ElementsAre("1|GN_DLOGF|" + std::to_string(c.want)));
  }
}

TEST_P(Sequence, FirstCallStoresTheTableUpperCased) {
  EXPECT_EQ(lib_.GenerarRMT(Request(1, u"gn_dlogf", u"rmt_flag")), 1);
  EXPECT_THAT(Counters(), ::testing::ElementsAre("1|GN_DLOGF|1"));
}

TEST_P(Sequence, ConsecutiveCallsAndCompaniesApart) {
  // Company 2 starts at 40 to show that its counter moves to 41 without disturbing company 1,
  // which goes 1, 2, 3 around it.
  Counter(2, "GN_DLOGF", 40);
  EXPECT_EQ(lib_.GenerarRMT(Request(1)), 1);
  EXPECT_EQ(lib_.GenerarRMT(Request(1)), 2);
  EXPECT_EQ(lib_.GenerarRMT(Request(2)), 41);
  EXPECT_EQ(lib_.GenerarRMT(Request(1)), 3);
  EXPECT_THAT(Counters(), ::testing::ElementsAre("1|GN_DLOGF|3", "2|GN_DLOGF|41"));
}

TEST_P(Sequence, CompanyIsTakenAsSixteenBits) {
  // 65537 is 65536 + 1, so its low sixteen bits are 1 and the number is counted for company 1.
  const Variant request = ole::VarArrayOf({Variant(65537), Variant(u"GN_DLOGF"), Variant(u"RMT_FLAG")});
  EXPECT_EQ(lib_.GenerarRMT(request), 1);
  EXPECT_THAT(Counters(), ::testing::ElementsAre("1|GN_DLOGF|1"));
}

TEST_P(Sequence, NamesThatAreNotPlainIdentifiersAreRefusedBeforeAnySql) {
  // A real table for the injected DROP to hit, so that its survival can be checked at the end.
  db_->execute("CREATE TABLE X (A INTEGER)");
  struct Case {
    const char16_t* table;
    const char16_t* column;
  } cases[] = {
      {u"GN_DLOGF; DROP TABLE X", u"RMT_FLAG"},
      {u"GN_DLOGF", u"RMT_FLAG) FROM X --"},
      {u"a b", u"RMT_FLAG"},
      {u"", u"RMT_FLAG"},
      {u"GN_DLOGF", u""},
      {u"GN_DLOGF\"", u"RMT_FLAG"},
      {u"tabla\u00f1", u"RMT_FLAG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::ToUtf8(c.table) + " / " + rtl::ToUtf8(c.column));
    try {
      lib_.GenerarRMT(Request(1, c.table, c.column));
      ADD_FAILURE() << "accepted";
    } catch (const rtl::Exception& e) {
      EXPECT_THAT(rtl::ToUtf8(e.Message()), HasSubstr("GenerarRMT"));
    }
    // The library connects on demand, so a connection still closed after the call shows that the
    // names were refused before any statement could be sent.
    EXPECT_FALSE(lib_.DBGnLibre->Connected()) << "nothing reached the database";
  }
  // The table is empty, so deleting from it affects 0 rows; if it had been dropped, the statement
  // itself would fail.
  EXPECT_EQ(db_->execute("DELETE FROM X"), 0) << "table X is still there";
  EXPECT_TRUE(Counters().empty());
}

TEST_P(Sequence, MalformedRequestRaisesTheVariantError) {
  // Three malformed shapes follow: an array without its column, a company that is not a number,
  // and a value that is no array.
  EXPECT_THROW(lib_.GenerarRMT(ole::VarArrayOf({Variant(1), Variant(u"GN_DLOGF")})), rtl::EVariantError);
  EXPECT_THROW(
      lib_.GenerarRMT(ole::VarArrayOf({Variant(u"uno"), Variant(u"GN_DLOGF"), Variant(u"RMT_FLAG")})),
      rtl::EVariantError);
  EXPECT_THROW(lib_.GenerarRMT(Variant(1)), rtl::EVariantError);
  EXPECT_FALSE(lib_.DBGnLibre->Connected());
}

TEST_P(Sequence, DatabaseErrorLeavesTheCounterAsItWas) {
  // The three calls fail in different ways: a counter whose table does not exist, an existing
  // table without the column, and a table with neither counter nor existence. The last must not
  // leave a new counter row behind.
  Counter(1, "GN_NOEXISTE", 7);
  Counter(1, "GN_DLOGF", 9);
  EXPECT_THROW(lib_.GenerarRMT(Request(1, u"GN_NOEXISTE", u"RMT_FLAG")), rtl::EDatabaseError);
  EXPECT_THROW(lib_.GenerarRMT(Request(1, u"GN_DLOGF", u"NO_COLUMNA")), rtl::EDatabaseError);
  EXPECT_THROW(lib_.GenerarRMT(Request(1, u"GN_NUEVA", u"RMT_FLAG")), rtl::EDatabaseError);
  EXPECT_THAT(Counters(), ::testing::ElementsAre("1|GN_DLOGF|9", "1|GN_NOEXISTE|7"));
  EXPECT_FALSE(lib_.DBGnLibre->InTransaction());
  // The answer is 10, right after the stored 9, so the failed call for this table used up no
  // number.
  EXPECT_EQ(lib_.GenerarRMT(Request(1)), 10) << "the connection is usable after a failure";
}

TEST_P(Sequence, NumberedTableWithoutCompanyColumnFails) {
  // The table has no COD_EMPR column, so the highest number of one company cannot be read from it.
  db_->execute("CREATE TABLE GN_SINEMP (RMT_NUME INTEGER)");
  EXPECT_THROW(lib_.GenerarRMT(Request(1, u"GN_SINEMP", u"RMT_NUME")), rtl::EDatabaseError);
  EXPECT_TRUE(Counters().empty());
}

TEST_P(Sequence, CounterAtTheLargestIntegerRaisesInsteadOfWrapping) {
  // This is the largest 32-bit signed integer, so there is no next number; the counter must keep
  // its value when the call raises.
  Counter(1, "GN_DLOGF", 2147483647);
  EXPECT_THROW(lib_.GenerarRMT(Request(1)), rtl::Exception);
  EXPECT_THAT(Counters(), ::testing::ElementsAre("1|GN_DLOGF|2147483647"));
}

TEST_P(Sequence, JoinsTheCallersTransaction) {
  Counter(1, "GN_DLOGF", 4);
  // With a transaction already open, GenerarRMT neither commits nor rolls back. The caller's
  // rollback therefore also undoes the step from 4 to 5.
  lib_.DBGnLibre->StartTransaction();
  EXPECT_EQ(lib_.GenerarRMT(Request(1)), 5);
  EXPECT_TRUE(lib_.DBGnLibre->InTransaction()) << "the caller's transaction stays open";
  lib_.DBGnLibre->Rollback();
  EXPECT_THAT(Counters(), ::testing::ElementsAre("1|GN_DLOGF|4"));
}

// Each of eight processes opens its own connection and asks for 1000 numbers of the same
// company and table; together they must get 1 to 8000, each once.
TEST_P(Sequence, ConcurrentProcessesGetDistinctConsecutiveNumbers) {
  constexpr int kProcesses = 8;
  constexpr int kCalls = 1000;
  struct Child {
    pid_t pid;
    int output;
  };
  std::vector<Child> children;
  for (int p = 0; p < kProcesses; ++p) {
    int fds[2];
    // Each child gets its own pipe, so the numbers from different processes cannot mix while being
    // read.
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      // The exit code tells the parent what happened: 0 for success, 1 for an exception and 2 for
      // an incomplete write. The child leaves through _exit, so it never goes on into the parent's
      // loop or runs the fixture's clean-up.
      int status = 0;
      try {
        // The library object is created after the fork, because a database connection must not be
        // shared between parent and child.
        TDtmGnLibre lib;
        Connect(lib);
        std::vector<rtl::Integer> numbers;
        for (int i = 0; i < kCalls; ++i) numbers.push_back(lib.GenerarRMT(Request(1)));
        const auto bytes = numbers.size() * sizeof(rtl::Integer);
        if (::write(fds[1], numbers.data(), bytes) != static_cast<ssize_t>(bytes)) status = 2;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "caller %d: %s\n", p, e.what());
        status = 1;
      }
      ::_exit(status);
    }
    ::close(fds[1]);
    // The parent has just closed its copy of the write end. If it stayed open, the read loop below
    // would never see the end of the data.
    children.push_back({pid, fds[0]});
  }

  std::vector<rtl::Integer> all;
  for (const Child& child : children) {
    rtl::Integer number;
    while (::read(child.output, &number, sizeof number) == sizeof number) all.push_back(number);
    ::close(child.output);
    int status = 0;
    // The child is waited for only after its pipe has been read to the end, so it cannot be stuck
    // writing while the parent waits.
    ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "caller failed";
  }
  std::sort(all.begin(), all.end());
  std::vector<rtl::Integer> expected(kProcesses * kCalls);
  std::iota(expected.begin(), expected.end(), 1);
  // After sorting, a repeated number or a gap would make the list differ from 1 to 8000, so this
  // one comparison covers both.
  EXPECT_EQ(all, expected);
  EXPECT_THAT(Counters(), ::testing::ElementsAre("1|GN_DLOGF|" + std::to_string(kProcesses * kCalls)));
}

// Tests written with TEST_P run only when the suite is instantiated with parameters, which happens
// here.
INSTANTIATE_LOG_DB_TEST(Sequence);

}  // namespace
