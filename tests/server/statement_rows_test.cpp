// A provider's rows read from their statement: a result past the limit is refused, whether it
// is kept in a packet or written into an answer on its way out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/dac/open.h"
#include "platform/datasnap/json_codec.h"
#include "platform/rtl/exceptions.h"
#include "server/statement_rows.h"

namespace server {
namespace {

// The two aliases differ only in case, so they collide once names are put in upper case. The
// recursion stops at I = 10, giving exactly ten rows.
constexpr const char* kTenRows =
    "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 10) SELECT I AS COD, "
    "'fila ' || I AS cod FROM N";

class StatementRowsTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so each one gets its own empty in-memory database.
  std::unique_ptr<dac::Connection> db_ = dac::Open("SQLITE", {{"Database", ":memory:"}});
};

TEST_F(StatementRowsTest, NamesAreUpperCaseAndARepeatedNameIsNumbered) {
  auto st = db_->prepare(kTenRows);
  StatementRows rows(*st);
  ASSERT_EQ(rows.fields().Count(), 2);
  EXPECT_EQ(rows.fields()[0].Name(), u"COD");
  EXPECT_EQ(rows.fields()[1].Name(), u"COD_1");
  EXPECT_EQ(rows.ReadAll().rows.size(), 10u);
}

TEST_F(StatementRowsTest, AResultPastTheLimitIsRefusedNotCut) {
  // Ten rows against a limit of 10 pass and against 9 fail, which pins the limit as inclusive.
  for (std::size_t limit : {std::size_t{10}, std::size_t{9}}) {
    SCOPED_TRACE(limit);
    // Keeping and sending each read their rows to the end, so each needs its own statement.
    auto kept = db_->prepare(kTenRows);
    auto sent = db_->prepare(kTenRows);
    StatementRows keep(*kept, limit);
    StatementRows send(*sent, limit);
    datasnap::PacketStreamWriter writer(send.fields());
    if (limit == 10) {
      EXPECT_EQ(keep.ReadAll().rows.size(), 10u);
      while (send.has_row()) send.WriteRow(writer);
      writer.End();
      EXPECT_EQ(datasnap::DecodeDataPacket(writer.Pending()).rows.size(), 10u);
      continue;
    }
    EXPECT_THROW(keep.ReadAll(), rtl::EDatabaseError);
    try {
      while (send.has_row()) send.WriteRow(writer);
      FAIL() << "every row was written";
    } catch (const rtl::EDatabaseError& e) {
      EXPECT_STREQ(e.what(), "El resultado pasa de 9 filas");
      // Rows are already in the writer when the limit is hit, so the error has to close the
      // answer.
      writer.EndWithError(e);
    }
    // Decoding must raise that error instead of returning the rows written before it.
    EXPECT_THROW(datasnap::DecodeDataPacket(writer.Pending()), rtl::EDatabaseError);
  }
}

}  // namespace
}  // namespace server
