#pragma once
// Writing a data set's change log to one table: an INSERT, UPDATE or DELETE per changed row
// (consecutive inserts of the same columns in one multi-row INSERT), in the order the changes
// were made, all in one transaction (a savepoint when the caller has one open). When a row
// fails, the batch is written again with a savepoint around each row, so one failing row spoils
// neither the counting of the others (PostgreSQL refuses everything after an error until a
// rollback) nor the batch's outcome.
#include <string>
#include <vector>

#include "platform/api.h"
#include "platform/dac/connection.h"
#include "platform/dac/data_type.h"
#include "platform/data/record_buffer.h"
#include "platform/rtl/types.h"

namespace dac {

struct UpdateColumn {
  std::string name;  // a plain identifier, as it goes into the statement
  DataType type = DataType::String;
  bool autoInc = false;    // the database generates it: never inserted nor set
  bool key = false;        // identifies the row in UPDATE and DELETE
  bool comparable = true;  // may identify the row when no column is a key (not a memo or blob)
};

struct UpdatePlan {
  std::string table;  // plain identifier, or schema.table
  // One per value of a row, in the rows' order.
  std::vector<UpdateColumn> columns;
};

struct ApplyOutcome {
  int errors = 0;
  // The database's message for each failed row, in order.
  std::vector<rtl::String> messages;
};

// Raises EDatabaseError when the table or a column is not a plain identifier, so nothing but
// names of the schema ever enters the statements' text.
PLATFORM_API void CheckUpdatePlan(const UpdatePlan& plan);

// Applies `changes` (rows with status usInserted, usModified or usDeleted). An UPDATE or
// DELETE that does not meet exactly one row fails that row. After more than `maxErrors`
// failures (-1: no limit) it stops. The work is committed only when no row failed; otherwise
// all of it is rolled back and nothing of the batch stays written.
// Failures of the connection itself (a dropped server connection, a lock, a deadlock) are not
// row failures: the batch is rolled back and the error raised.
PLATFORM_API ApplyOutcome ApplyChanges(Connection& db, const UpdatePlan& plan,
                                       const std::vector<const data::RecordBuffer*>& changes, int maxErrors);

}  // namespace dac
