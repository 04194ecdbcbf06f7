// A provider's rows read from their statement: a result past its limits is refused, whether it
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

// Ten rows of an integer (counted as 8 bytes) and a text: 80 + 9 * 6 + 7 = 141 bytes.
TEST_F(StatementRowsTest, AResultPastItsRowsOrBytesIsRefusedNotCut) {
  struct Case {
    std::size_t max_rows;
    std::size_t max_bytes;
    const char* refusal;  // nullptr: every row goes
  } const cases[] = {
      {10, 141, nullptr},
      {9, 141, "El resultado pasa de 9 filas: acote el criterio de la consulta"},
      {10, 140, "El resultado pasa de 140 bytes: acote el criterio de la consulta"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max_rows * 1000 + c.max_bytes);
    auto kept = db_->prepare(kTenRows);
    auto sent = db_->prepare(kTenRows);
    StatementRows keep(*kept, {c.max_rows, c.max_bytes, {}});
    StatementRows send(*sent, {c.max_rows, c.max_bytes, {}});
    datasnap::PacketStreamWriter writer(send.fields());
    if (!c.refusal) {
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
      EXPECT_STREQ(e.what(), c.refusal);
      writer.EndWithError(e);
    }
    EXPECT_THROW(datasnap::DecodeDataPacket(writer.Pending()), rtl::EDatabaseError);
  }
}

TEST_F(StatementRowsTest, AFailedStepIsExplainedBeforeItGoesOn) {
  auto st = db_->prepare("SELECT abs(-9223372036854775807 - 1)");  // integer overflow
  bool asked = false;
  EXPECT_THROW(StatementRows(*st, {10, 1000, [&] { asked = true; }}), rtl::EDatabaseError);
  EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace server
