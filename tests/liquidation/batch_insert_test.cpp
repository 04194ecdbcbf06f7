// Many rows in few statements: the text of a batch, and rows that arrive whole on both databases.
#include <gmock/gmock.h>

#include "liquidation/liquidation_fixture.h"
#include "platform/rtl/exceptions.h"
#include "server/liquidation/batch_insert.h"

namespace liquidation_test {
namespace {

using server::liquidation::BatchInsert;
using server::liquidation::BatchShape;

// The flag on EMPRESA marks it as shared: its value is given once to the constructor and not
// repeated in the rows. The last text is appended after the VALUES list.
BatchShape Shape() {
  return {"T_LOTE",
          {{"EMPRESA", dac::DataType::SmallInt, true},
           {"CODIGO", dac::DataType::Integer},
           {"NOMBRE", dac::DataType::String}},
          "ON CONFLICT (EMPRESA, CODIGO) DO UPDATE SET NOMBRE = excluded.NOMBRE"};
}

class BatchInsertTest : public LiquidationTest {
 protected:
  void SetUp() override {
    LiquidationTest::SetUp();
    // The primary key covers the columns that the ON CONFLICT clause names; both databases require
    // a unique key there.
    exec(
        "CREATE TABLE T_LOTE (EMPRESA SMALLINT NOT NULL, CODIGO INTEGER NOT NULL, NOMBRE VARCHAR(20), "
        "PRIMARY KEY (EMPRESA, CODIGO))");
  }
};

TEST_P(BatchInsertTest, TextNamesEachRowsParametersAndBindsSharedColumnsOnce) {
  BatchInsert insert(*db_, Shape(), {dac::Value::integer(3)}, 10);
  EXPECT_EQ(insert.Sql(2),
            "INSERT INTO T_LOTE (EMPRESA, CODIGO, NOMBRE) VALUES (:EMPRESA, :R0_CODIGO, :R0_NOMBRE), "
            "(:EMPRESA, :R1_CODIGO, :R1_NOMBRE) ON CONFLICT (EMPRESA, CODIGO) DO UPDATE SET NOMBRE = "
            "excluded.NOMBRE");
  // The width counts only the values a row brings itself, CODIGO and NOMBRE, without the shared
  // EMPRESA.
  EXPECT_EQ(insert.row_width(), 2);
}

TEST_P(BatchInsertTest, RowsSplitIntoFullBatchesAndARestArriveWholeAndInOrder) {
  // With 4 rows to a batch, the 11 rows below go out as 4, 4 and a rest of 3.
  BatchInsert insert(*db_, Shape(), {dac::Value::integer(3)}, 4);
  std::vector<dac::Value> values;
  std::vector<std::string> expected;
  for (int i = 1; i <= 11; ++i) {
    values.push_back(dac::Value::integer(i));
    // Row 5, the first of the second batch, carries a null, which must arrive as null and not
    // shift its neighbours. The values form one flat list, two to a row.
    values.push_back(i == 5 ? dac::Value::null() : dac::Value::text("fila " + std::to_string(i)));
    expected.push_back("3|" + std::to_string(i) + "|" + (i == 5 ? "null" : "fila " + std::to_string(i)));
  }
  insert.Insert(values);
  EXPECT_EQ(rows("SELECT EMPRESA, CODIGO, NOMBRE FROM T_LOTE ORDER BY CODIGO"), expected);

  // The same statements again: the conflict clause replaces instead of adding.
  insert.Insert(std::vector<dac::Value>{dac::Value::integer(2), dac::Value::text("otra")});
  // Code 2 already exists, so the count stays at 11 and only its name changes.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM T_LOTE"), "11");
  EXPECT_EQ(scalar("SELECT NOMBRE FROM T_LOTE WHERE CODIGO = 2"), "otra");
}

TEST_P(BatchInsertTest, IncompleteRowsAndMismatchedSharedValuesAreRefusedBeforeAnythingRuns) {
  // The shape has one shared column, so an empty list of shared values is refused on construction.
  EXPECT_THROW(BatchInsert(*db_, Shape(), {}, 4), rtl::EDatabaseError);
  BatchInsert insert(*db_, Shape(), {dac::Value::integer(3)}, 4);
  // One value is half a row of width 2. The empty table afterwards shows that no statement ran for
  // it.
  EXPECT_THROW(insert.Insert(std::vector<dac::Value>{dac::Value::integer(1)}), rtl::EDatabaseError);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM T_LOTE"), "0");
}

INSTANTIATE_ON_BOTH_DATABASES(BatchInsertTest);

}  // namespace
}  // namespace liquidation_test
