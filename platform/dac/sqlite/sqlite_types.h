#pragma once
// How SQLite's declared column types and stored values map to DataType and Value. SQLite
// keeps dates as ISO text and booleans as integers; the declared type says how to read them.
#include "platform/dac/sqlite/sqlite_session.h"
#include "platform/dac/statement.h"

namespace dac {

// Type, size, precision and scale from a declared type such as "VARCHAR(30)" or "NUMERIC(15,2)".
ColumnInfo DescribeDeclaredType(const char* name, const char* declared_type);
// The type an undeclared column (an expression) has, from the storage class of a value.
DataType TypeOfStorage(int storage_class);
// The current row's value of a column; `declared` tells whether info.type came from a declaration.
Value ReadColumnValue(sqlite3_stmt* statement, int index, const ColumnInfo& info, bool declared);

}  // namespace dac
