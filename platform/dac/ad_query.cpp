#include "platform/dac/ad_query.h"

#include "platform/dac/ad_connection.h"
#include "platform/dac/cached_updates.h"
#include "platform/dac/postgres/named_parameters.h"
#include "platform/dac/sql_names.h"
#include "platform/dac/variant_values.h"
#include "platform/data/field.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"

namespace dac {

namespace {

// Blank pieces are dropped, so "ID; ;NAME;" gives ID and NAME. The loop also runs when start
// equals the length, which yields one empty last piece after a closing ';'.
std::vector<rtl::String> SplitNames(rtl::StringView names) {
  std::vector<rtl::String> out;
  std::size_t start = 0;
  while (start <= names.size()) {
    const auto end = std::min(names.find(u';', start), names.size());
    rtl::String name = rtl::Trim(names.substr(start, end - start));
    if (!name.empty()) out.push_back(std::move(name));
    start = end + 1;
  }
  return out;
}

bool Contains(const std::vector<rtl::String>& names, rtl::StringView name) {
  for (const rtl::String& n : names)
    if (rtl::AnsiSameText(n, name)) return true;
  return false;
}

// PostgreSQL folds unquoted names to lower case; such a name is the only kind worth respelling.
bool IsFolded(const std::string& name) {
  // At least one lower-case letter is required: "col_1" counts as folded, while "Id" and "42" do
  // not.
  bool lower = false;
  for (const char c : name) {
    if (c >= 'A' && c <= 'Z') return false;
    lower = lower || (c >= 'a' && c <= 'z');
  }
  return lower;
}

// The statement is rewound whatever happens, so it holds no read lock between runs.
class RewindOnExit {
 public:
  explicit RewindOnExit(Statement& statement) : statement_(statement) {}
  RewindOnExit(const RewindOnExit&) = delete;
  RewindOnExit& operator=(const RewindOnExit&) = delete;
  ~RewindOnExit() {
    try {
      statement_.reset();
    } catch (...) {
      // A broken connection; the next run reports it.
    }
  }

 private:
  Statement& statement_;
};

}  // namespace

TADQuery::TADQuery(rtl::TComponent* AOwner) : data::TDataSet(AOwner), sql_([this] { SqlChanged(); }) {
  ApplyReadOnly();
}

TADQuery::~TADQuery() {
  // The statement was prepared on the connection's driver session, so it is released while the
  // query is still attached.
  statement_.reset();
  if (connection_) connection_->Detach(this);
}

void TADQuery::SetConnection(TADConnection* connection) {
  if (connection == connection_) return;
  // Rows and statement belong to the old connection and must go before the pointer changes.
  // Setting the same connection again returns above and leaves an open query open.
  Close();
  Unprepare();
  if (connection_) connection_->Detach(this);
  connection_ = connection;
  if (connection_) connection_->Attach(this);
}

void TADQuery::SqlChanged() {
  Close();
  Unprepare();
  data::TParams params;
  for (const std::string& name : RewriteNamedParameters(rtl::ToUtf8(sql_.Text())).names) {
    const rtl::String spelled = rtl::FromUtf8(name);
    data::TParam& p = params.CreateParam(data::ftUnknown, spelled, data::ptInput);
    // Going from ":A, :B" to ":B, :C" keeps B's type and value, drops A and creates C without a
    // type.
    if (const data::TParam* old = params_.FindParam(spelled)) {
      p = *old;
      // The copy brought the old name along; this restores the spelling used in the new text.
      p.SetName(spelled);
    }
  }
  params_ = std::move(params);
}

void TADQuery::ConnectionClosing() {
  // The statement goes first because Close may raise from a close handler, and the connection
  // destroys its driver session regardless.
  statement_.reset();
  Close();
}

TADConnection& TADQuery::CheckConnection() const {
  if (!connection_) Error(u"The query has no connection");
  return *connection_;
}

void TADQuery::Prepare() {
  if (statement_) return;
  const std::string text = rtl::ToUtf8(sql_.Text());
  // Checked before the connection is asked for, so an empty text never causes a connect.
  if (rtl::Trim(sql_.Text()).empty()) Error(u"The query has no SQL text");
  statement_ = CheckConnection().Driver().prepare(text);
}

void TADQuery::Unprepare() noexcept { statement_.reset(); }

Statement& TADQuery::BoundStatement() {
  Prepare();
  // Rewinding comes before binding, and all parameters are bound anew for each run, so values
  // changed since the last run take effect without preparing again.
  statement_->reset();
  for (int i = 0; i < params_.Count(); ++i) {
    const data::TParam& p = params_[i];
    const DataType type = BindTypeOf(p.DataType(), p.Value());
    statement_->bind(rtl::ToUtf8(p.Name()), type, BindValueOf(type, p.Value()));
  }
  return *statement_;
}

void TADQuery::ExecSQL() {
  Statement& st = BoundStatement();
  RewindOnExit rewind(st);
  // Rows are discarded, but stepping continues to the end so that the statement completes before
  // its count is read.
  while (st.step() == StepResult::Row) {
  }
  rowsAffected_ = st.rows_affected();
}

data::DataPacket TADQuery::InternalOpen() {
  Statement& st = BoundStatement();
  RewindOnExit rewind(st);
  // The first step already executes the statement. One without columns has therefore taken effect
  // by the time the error is raised, which is why its row count is stored first.
  StepResult step = st.step();
  if (st.column_count() == 0) {
    rowsAffected_ = st.rows_affected();
    Error(u"The statement gives no rows to open; run it with ExecSQL");
  }
  data::DataPacket packet;
  packet.fieldDefs = FieldDefsOf(st);
  const int columns = st.column_count();
  for (; step == StepResult::Row; step = st.step()) {
    data::RecordBuffer row;
    row.values.reserve(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) row.values.push_back(VariantOf(st.value(i)));
    packet.rows.push_back(std::move(row));
  }
  rowsAffected_ = st.rows_affected();
  // Persistent fields exist before the data; dynamic ones take it from the definitions.
  ApplyAutoIncToFields();
  return packet;
}

data::TFieldDefs TADQuery::FieldDefsOf(const Statement& st) const {
  const std::vector<TADMapRule>& rules = formatOptions_.OwnMapRules || !connection_
                                             ? formatOptions_.MapRules
                                             : connection_->FormatOptions().MapRules;
  const std::string text = rtl::ToUtf8(sql_.Text());
  data::TFieldDefs defs;
  for (int i = 0; i < st.column_count(); ++i) {
    const ColumnInfo& column = st.column(i);
    const rtl::String base =
        rtl::FromUtf8(IsFolded(column.name) ? SpellingInSql(text, column.name) : column.name);
    // Two columns of one name (a join) get "_1", "_2" ... as the platform names them.
    rtl::String name = base;
    // Each candidate is tested against all names given so far: columns ID, ID, ID_1 become ID,
    // ID_1, ID_1_1.
    for (int n = 1; defs.IndexOf(name) >= 0; ++n) name = base + u"_" + rtl::IntToStr(n);
    // The final name is tested, so with ID listed, a second ID column renamed ID_1 stays an
    // ordinary field.
    const bool autoInc = IsAutoIncField(name);
    const data::TFieldType type = autoInc ? data::ftAutoInc : MappedFieldType(column, rules);
    data::TFieldDef& def = defs.Add(name, type, data::IsSizedStringType(type) ? column.size : 0);
    def.SetReadOnly(autoInc);
  }
  return defs;
}

bool TADQuery::IsAutoIncField(rtl::StringView name) const {
  return Contains(SplitNames(autoIncFields_), name);
}

void TADQuery::SetAutoIncFields(rtl::StringView fieldNames) {
  autoIncFields_ = rtl::String(fieldNames);
  ApplyAutoIncToFields();
}

// Listed fields become read-only. Of the others, only those of type ftAutoInc are made writable
// again, so a read-only setting on any other field is left alone.
void TADQuery::ApplyAutoIncToFields() noexcept {
  for (data::TField* field : Fields()) {
    if (IsAutoIncField(field->FieldName()))
      field->SetReadOnly(true);
    else if (field->DataType() == data::ftAutoInc)
      field->SetReadOnly(false);
  }
}

// The user's setting is stored apart from the effective one, so switching cached updates on and
// off does not lose it.
void TADQuery::ApplyReadOnly() noexcept { data::TDataSet::SetReadOnly(userReadOnly_ || !cachedUpdates_); }

void TADQuery::SetReadOnly(bool readOnly) noexcept {
  userReadOnly_ = readOnly;
  ApplyReadOnly();
}

void TADQuery::SetCachedUpdates(bool cachedUpdates) {
  if (!cachedUpdates && ChangeCount() > 0)
    Error(u"Cached updates cannot be switched off while changes are pending");
  cachedUpdates_ = cachedUpdates;
  ApplyReadOnly();
}

void TADQuery::CheckCachedUpdates() const {
  if (!cachedUpdates_) Error(u"Cached updates are not enabled");
}

int TADQuery::ApplyUpdates(int maxErrors) {
  CheckCachedUpdates();
  // Cleared before the early returns, so messages of an earlier run do not outlast a call that has
  // nothing to write.
  applyErrors_.clear();
  if (!Active()) return 0;
  CheckBrowseMode();
  if (ChangeCount() == 0) return 0;

  UpdatePlan plan;
  // An explicit table name wins; the statement is examined only without one, and a text that is
  // not a simple select then raises before anything is written.
  if (!updateOptions_.UpdateTableName.empty()) {
    plan.table = rtl::ToUtf8(rtl::Trim(updateOptions_.UpdateTableName));
  } else if (auto table = TableOfSimpleSelect(rtl::ToUtf8(sql_.Text()))) {
    plan.table = *table;
  } else {
    Error(u"The table to update is not known: set UpdateOptions.UpdateTableName");
  }
  const std::vector<rtl::String> keys = SplitNames(updateOptions_.KeyFields);
  for (const rtl::String& key : keys)
    if (FieldDefs().IndexOf(key) < 0) Error(u"Field '" + key + u"' not found");
  for (const data::TFieldDef& def : FieldDefs()) {
    const data::TField* field = FindField(def.Name());
    // An existing field's type takes precedence over the definition's, since it is the field that
    // holds the edited value.
    const data::TFieldType type = field ? field->DataType() : def.DataType();
    UpdateColumn column;
    column.name = rtl::ToUtf8(def.Name());
    column.type = BindTypeOf(type, ole::Variant());
    column.autoInc = IsAutoIncField(def.Name());
    column.key = Contains(keys, def.Name());
    column.comparable = type != data::ftMemo && type != data::ftWideMemo && type != data::ftBlob;
    plan.columns.push_back(std::move(column));
  }

  const std::vector<const data::RecordBuffer*> changes = PendingChanges();
  ApplyOutcome outcome = ApplyChanges(CheckConnection().Driver(), plan, changes, maxErrors);
  applyErrors_ = std::move(outcome.messages);
  // Rows leave the change log only if none failed; with a single error all of them stay pending
  // for the next call.
  if (outcome.errors == 0)
    for (const data::RecordBuffer* row : changes) CommitChange(row);
  return outcome.errors;
}

void TADQuery::CommitUpdates() {
  if (Active()) MergeChangeLog();
}

void TADQuery::CancelUpdates() {
  if (!Active()) return;
  // An edit still in progress is dropped before the snapshot is taken.
  Cancel();
  data::DataPacket packet = Snapshot();
  std::vector<data::RecordBuffer> rows;
  rows.reserve(packet.rows.size());
  for (data::RecordBuffer& row : packet.rows) {
    // Inserted rows have no loaded state to return to, so they are left out. Modified and deleted
    // rows get their original values back: a name loaded as "A" and changed to "B" is "A" again.
    if (row.status == data::usInserted) continue;
    if (row.status != data::usUnmodified && !row.original.empty()) row.values = std::move(row.original);
    row.original.clear();
    row.status = data::usUnmodified;
    row.changeOrder = 0;
    rows.push_back(std::move(row));
  }
  packet.rows = std::move(rows);
  ReplaceData(std::move(packet));
}

}  // namespace dac
