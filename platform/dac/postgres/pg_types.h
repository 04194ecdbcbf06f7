#pragma once
// PostgreSQL type OIDs and the text forms values travel in. Internal to the PostgreSQL driver.
#include <libpq-fe.h>

#include <span>
#include <string>
#include <string_view>

#include "platform/dac/statement.h"

namespace dac {

namespace pg_oid {
inline constexpr Oid kBool = 16, kBytea = 17, kChar = 18, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23,
                     kText = 25, kOid = 26, kFloat4 = 700, kFloat8 = 701, kMoney = 790, kBpchar = 1042,
                     kVarchar = 1043, kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184,
                     kTimeTz = 1266, kNumeric = 1700;
}

// The OID a parameter of this declared type is prepared with.
Oid ParameterOid(DataType type);
// The same for an array of such values; 0 for blobs, which go in no array.
Oid ArrayParameterOid(DataType type);
// An array literal ({"1.5",NULL,...}) of values already coerced for `type`; not for blobs.
std::string ArrayParameterText(DataType type, std::span<const Value> values);
// Text form of a value already coerced for `type` (see CoerceForBind); not for blobs.
std::string ParameterText(DataType type, const Value& value);
// Column description from the result's type OID and modifier.
ColumnInfo DescribeColumn(const char* name, Oid type, int modifier);
// The value of a non-null field given in text form; nullopt when the text does not read as its type.
std::optional<Value> ReadFieldText(Oid type, std::string_view text);

}  // namespace dac
