#pragma once
// A query on a direct connection: SQL text with :NAME parameters bound by name (values never
// enter the text), opened into a data set or executed, and an optional cached-updates mode
// whose change log is written to the database table by ApplyUpdates.
// Requires: used from one thread at a time, the connection's.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/api.h"
#include "platform/dac/format_options.h"
#include "platform/dac/sql_strings.h"
#include "platform/dac/statement.h"
#include "platform/data/data_set.h"
#include "platform/data/params.h"
#include "platform/rtl/types.h"

namespace dac {

class TADConnection;

// Where cached changes are written.
struct TADUpdateOptions {
  // The table; empty: the one of the statement when it is a plain "SELECT ... FROM T [WHERE ...]".
  rtl::String UpdateTableName;
  // Fields separated by ';' that identify a row in UPDATE and DELETE; empty: every column that
  // is not a memo or blob, with its value as loaded.
  rtl::String KeyFields;
};

class PLATFORM_API TADQuery : public data::TDataSet {
 public:
  explicit TADQuery(rtl::TComponent* AOwner = nullptr);
  ~TADQuery() override;

  // Changing the connection closes the query.
  TADConnection* Connection() const noexcept { return connection_; }
  void SetConnection(TADConnection* connection);

  // Changing the text closes the query and reads its parameters anew: each :NAME once, in
  // order, case-insensitive; a parameter whose name stays keeps its type, kind and value.
  TSQLStrings& SQL() noexcept { return sql_; }
  const TSQLStrings& SQL() const noexcept { return sql_; }
  // Parameters made from the text with kind ptInput and no declared type; an undeclared type
  // binds as the value's type. Null and unassigned values bind as NULL.
  data::TParams& Params() noexcept { return params_; }
  const data::TParams& Params() const noexcept { return params_; }
  // Raises EDatabaseError "Parameter 'X' not found".
  data::TParam& ParamByName(rtl::StringView name) const { return params_.ParamByName(name); }
  data::TParam* FindParam(rtl::StringView name) const { return params_.FindParam(name); }

  // Prepares the statement on the connection (connecting first when needed). A text with a
  // second statement is refused here, before anything runs.
  void Prepare();
  void Unprepare() noexcept;
  bool Prepared() const noexcept { return statement_ != nullptr; }

  // Runs the statement; any rows it gives are dropped. A statement that gives no rows may not
  // be opened (Open raises after it has run), so writes go through here.
  void ExecSQL();
  // Rows inserted, updated or deleted by the last ExecSQL or Open.
  int RowsAffected() const noexcept { return static_cast<int>(rowsAffected_); }

  // Field types from the columns' types after the map rules (the query's own when
  // OwnMapRules, else its connection's).
  TADFormatOptions& FormatOptions() noexcept { return formatOptions_; }
  TADUpdateOptions& UpdateOptions() noexcept { return updateOptions_; }

  // Fields separated by ';' that the database fills itself: opened as read-only AutoInc fields
  // and left out of INSERT and UPDATE. An empty list makes them ordinary, writable columns
  // again (at once, when open), as for a database without such columns.
  const rtl::String& AutoIncFields() const noexcept { return autoIncFields_; }
  void SetAutoIncFields(rtl::StringView fieldNames);

  // Without cached updates the rows are read-only: a query writes only through ApplyUpdates.
  bool CachedUpdates() const noexcept { return cachedUpdates_; }
  // Switching off while changes are pending raises EDatabaseError.
  void SetCachedUpdates(bool cachedUpdates);
  // The query's own read-only setting (the rows are read-only without cached updates anyway).
  bool ReadOnly() const noexcept { return userReadOnly_; }
  void SetReadOnly(bool readOnly) noexcept;

  // Writes the pending changes (ChangeCount) in one transaction and returns the number of rows
  // that failed, at most maxErrors + 1 (-1: no limit). When it returns 0 the changes are in the
  // database and leave the change log; otherwise nothing of them was written and they all stay
  // pending, so the next application sends each once. Without pending changes it returns 0 and
  // needs no connection. Failures of the connection itself are raised, with the same effect.
  // Requires: CachedUpdates.
  int ApplyUpdates(int maxErrors = -1);
  // The database's messages for the rows that failed in the last ApplyUpdates.
  const std::vector<rtl::String>& ApplyErrors() const noexcept { return applyErrors_; }
  // Accepts every pending change as written: ChangeCount becomes 0.
  void CommitUpdates();
  // Drops every pending change: the rows return to what was loaded (deleted ones at the end).
  void CancelUpdates();

 protected:
  data::DataPacket InternalOpen() override;

 private:
  friend class TADConnection;

  void SqlChanged();
  void ConnectionClosing();
  void CheckCachedUpdates() const;
  void ApplyReadOnly() noexcept;
  void ApplyAutoIncToFields() noexcept;
  bool IsAutoIncField(rtl::StringView name) const;
  TADConnection& CheckConnection() const;
  // The prepared statement with every parameter bound, rewound for a run.
  Statement& BoundStatement();
  data::TFieldDefs FieldDefsOf(const Statement& statement) const;

  TADConnection* connection_ = nullptr;
  TSQLStrings sql_;
  data::TParams params_;
  std::unique_ptr<Statement> statement_;
  std::int64_t rowsAffected_ = 0;
  TADFormatOptions formatOptions_;
  TADUpdateOptions updateOptions_;
  rtl::String autoIncFields_;
  bool cachedUpdates_ = false;
  bool userReadOnly_ = false;
  std::vector<rtl::String> applyErrors_;
};

}  // namespace dac
