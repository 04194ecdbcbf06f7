// Choosing a driver by its identifier.
#include "platform/dac/open.h"

#include <gtest/gtest.h>

#include "platform/dac/data_type.h"
#include "platform/rtl/exceptions.h"

// Opens connections by driver identifier and checks the errors for identifiers without a driver,
// then converts column type names both ways. The setting names are matched without regard to case
// as well, as DATABASE shows.
TEST(Open, DriverIdentifiersAreMatchedWithoutRegardToCase) {
  EXPECT_EQ(dac::Open("sqlite", {{"Database", ":memory:"}})->driver_id(), "SQLITE");
  EXPECT_EQ(dac::Open("Sqlite", {{"DATABASE", ":memory:"}})->driver_id(), "SQLITE");
}

TEST(Open, UnknownAndMissingDriversAreNamedInTheError) {
  for (const char* id : {"MSSQL", "ORA", "FOO"}) {
    try {
      dac::Open(id, {{"Database", ":memory:"}});
      ADD_FAILURE() << id;
    } catch (const rtl::EDatabaseError& e) {
      // The message must repeat the identifier as the caller wrote it.
      EXPECT_NE(std::string(e.what()).find(id), std::string::npos) << e.what();
    }
  }
}

TEST(DataTypes, ProtocolNamesRoundTrip) {
  // The loop relies on the enumerators running without gaps from 0 to Blob. A type added after
  // Blob would not be covered.
  for (int i = 0; i <= static_cast<int>(dac::DataType::Blob); ++i) {
    const auto type = static_cast<dac::DataType>(i);
    EXPECT_EQ(dac::ParseDataType(dac::DataTypeName(type)), type);
  }
  EXPECT_EQ(dac::ParseDataType("FixedChar"), dac::DataType::FixedChar);
  // An SQL type name is not a protocol name, so it gives an empty result and not an exception.
  EXPECT_EQ(dac::ParseDataType("varchar"), std::nullopt);
}
