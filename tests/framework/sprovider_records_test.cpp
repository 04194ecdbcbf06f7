// The provider serves its data set's rows as a packet: parameters by name, command text only
// when allowed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dac/driver_fixture.h"
#include "framework/SDatabase.h"
#include "framework/SProvider.h"
#include "framework/SQuery.h"
#include "platform/data/field.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

using ::testing::HasSubstr;

namespace {

// Gives the message of a raised exception, or a fixed text that no expected message contains, so a
// call that wrongly succeeds fails the check.
std::string What(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// Runs on each driver the suite is instantiated for. The rows go in through db_ and are read back
// along the chain provider_, query_, database_, where database_ is a second connection built from
// the same parameters.
class SProviderRecords : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    db_->execute("CREATE TABLE emp (id INTEGER, nom VARCHAR(20))");
    db_->execute("INSERT INTO emp VALUES (1, 'Ana')");
    db_->execute("INSERT INTO emp VALUES (2, 'Luis')");
    // The row without a name shows whether a null survives the trip into the packet.
    db_->execute("INSERT INTO emp VALUES (3, NULL)");
    database_.SetDriverName(rtl::FromUtf8(GetParam()));
    for (const auto& [name, value] : params()) database_.Params().Add(rtl::FromUtf8(name + "=" + value));
    query_.SetConnection(&database_);
    query_.SQL().Add(u"SELECT ID, NOM FROM emp WHERE id >= :P_ID ORDER BY id");
    provider_.SetName(u"DtsPEmp");
    provider_.SetDataSet(&query_);
  }

  // Makes the one-item parameter list of a request, as a client would send it.
  static data::TParams Param(const char16_t* name, int value) {
    data::TParams params;
    params.CreateParam(data::ftInteger, name, data::ptInput).SetValue(ole::Variant(value));
    return params;
  }

  // The order matters on destruction, which runs backwards: the provider goes before the query it
  // points to, and the query before its database.
  framework::SDatabase database_;
  framework::SQuery query_;
  framework::SProvider provider_;
};

}  // namespace

TEST_P(SProviderRecords, ReturnsStructureAndRowsForTheParameters) {
  // The name is sent as p_id while the SQL says :P_ID, so matching must ignore case. The value 2
  // selects rows 2 and 3: Luis, then the null name.
  const data::DataPacket packet = provider_.GetRecords(u"", Param(u"p_id", 2));
  ASSERT_EQ(packet.fieldDefs.Count(), 2);
  // PostgreSQL folds unquoted names to lower case, yet the packet must carry capitals on both
  // drivers.
  EXPECT_EQ(packet.fieldDefs[0].Name(), u"ID");
  EXPECT_EQ(packet.fieldDefs[1].Name(), u"NOM");
  ASSERT_EQ(packet.rows.size(), 2u);
  EXPECT_EQ(packet.rows[0].values[1].AsString(), u"Luis");
  EXPECT_TRUE(packet.rows[1].values[1].IsNull());

  // The value 0 lets in the three rows. Still getting two would mean the earlier result was served
  // again.
  const data::DataPacket all = provider_.GetRecords(u"", Param(u"P_ID", 0));
  EXPECT_EQ(all.rows.size(), 3u) << "each request runs the data set again";
}

TEST_P(SProviderRecords, CommandTextOnlyWhenTheProviderAllowsIt) {
  EXPECT_THAT(What([&] { provider_.GetRecords(u"DELETE FROM emp", {}); }),
              HasSubstr("does not take command text"));
  // The text was a DELETE, so the unchanged count proves it was refused before it ran.
  EXPECT_EQ(count("emp"), 3);

  provider_.SetAllowCommandText(true);
  const data::DataPacket packet =
      provider_.GetRecords(u"SELECT NOM FROM emp WHERE id = :ID", Param(u"ID", 1));
  ASSERT_EQ(packet.rows.size(), 1u);
  EXPECT_EQ(packet.rows[0].values[0].AsString(), u"Ana");
}

TEST_P(SProviderRecords, UnknownParameterOrMissingDataSetIsAnError) {
  // A name the query does not have raises an error and is not silently dropped.
  EXPECT_THAT(What([&] { provider_.GetRecords(u"", Param(u"P_OTRO", 1)); }),
              HasSubstr("Parameter 'P_OTRO' not found"));
  framework::SProvider empty;
  EXPECT_THAT(What([&] { empty.GetRecords(u"", {}); }), HasSubstr("Missing data provider"));
}

INSTANTIATE_ON_BOTH_DRIVERS(SProviderRecords);
