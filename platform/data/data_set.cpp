#include "platform/data/data_set.h"

#include <algorithm>

#include "platform/data/data_source.h"
#include "platform/data/database_error.h"
#include "platform/data/filter_expression.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

namespace data {

using rtl::String;
using rtl::StringView;

// Built by Prepare without touching the data set and consumed by Commit. Whatever can be rejected
// (a missing column, a row of the wrong width, a bad filter) is rejected while this is still a
// local value, which is what lets ReplaceData leave the old data in place on failure.
struct TDataSet::Prepared {
  TFieldDefs fieldDefs;
  std::vector<std::unique_ptr<TField>> dynamicFields;
  std::vector<int> persistentColumns;  // column of each persistent field, in their order
  std::vector<std::unique_ptr<RecordBuffer>> rows;
  std::vector<std::unique_ptr<RecordBuffer>> deleted;
  std::unique_ptr<FilterExpression> filter;
  std::uint64_t changeCounter = 0;
};

TDataSet::TDataSet(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}

// Sources point back here without owning the data set, so their pointers are cleared before it
// goes away.
TDataSet::~TDataSet() {
  for (TDataSource* source : dataSources_) source->dataSet_ = nullptr;
}

void TDataSet::Error(const String& message) const { DatabaseError(message, Name()); }

void TDataSet::CheckActive() const {
  if (!Active()) Error(kDataSetClosed);
}

void TDataSet::CheckInactive() const {
  if (Active()) Error(kDataSetOpen);
}

void TDataSet::CheckCanModify() const {
  if (readOnly_) Error(kDataSetReadOnly);
}

void TDataSet::Fire(const TDataSetNotifyEvent& event) {
  if (event) event(this);
}

void TDataSet::Notify(TDataEvent event, TField* field) {
  // Events raised while disabled are dropped, not queued; EnableControls makes up for them with a
  // single deDataSetChange.
  if (disableCount_ > 0) return;
  // A handler may attach or detach sources while we walk them.
  const std::vector<TDataSource*> sources = dataSources_;
  // The copy keeps the loop valid, and the lookup skips a source that an earlier handler detached.
  // A source attached during the walk is not told of this event.
  for (TDataSource* source : sources)
    if (std::find(dataSources_.begin(), dataSources_.end(), source) != dataSources_.end())
      source->DataEvent(event, field);
}

void TDataSet::EnableControls() {
  // An EnableControls without a matching DisableControls does nothing, so the count cannot fall
  // below zero.
  if (disableCount_ > 0 && --disableCount_ == 0) Notify(TDataEvent::deDataSetChange);
}

void TDataSet::SetState(TDataSetState state) {
  if (state == state_) return;
  state_ = state;
  Notify(TDataEvent::deUpdateState);
}

// --- structure ---

TField& TDataSet::AddField(String fieldName, TFieldType dataType, int size, bool required) {
  CheckInactive();
  if (fields_.FindField(fieldName)) Error(u"Duplicate field name '" + fieldName + u"'");
  // persistentFields_ owns the field and fields_ lists it. Since the field lives behind its own
  // pointer, the returned reference stays good when later AddField calls grow the vector.
  persistentFields_.push_back(std::make_unique<TField>(this, std::move(fieldName), dataType, size, required));
  fields_.items_.push_back(persistentFields_.back().get());
  return *persistentFields_.back();
}

TField* TDataSet::FieldByName(StringView fieldName) const {
  TField* f = fields_.FindField(fieldName);
  if (!f) Error(FieldNotFoundMessage(fieldName));
  return f;
}

// --- opening and the row store ---

TDataSet::Prepared TDataSet::Prepare(DataPacket packet) const {
  Prepared p;
  p.fieldDefs = std::move(packet.fieldDefs);
  const size_t columnCount = static_cast<size_t>(p.fieldDefs.Count());

  // Fields, and the field (if any) that owns each column.
  std::vector<TField*> fields;
  std::vector<TField*> columnField(columnCount, nullptr);
  if (!persistentFields_.empty()) {
    for (const auto& f : persistentFields_) {
      const int column = p.fieldDefs.IndexOf(f->FieldName());
      if (column < 0) Error(FieldNotFoundMessage(f->FieldName()));
      p.persistentColumns.push_back(column);
      columnField[static_cast<size_t>(column)] = f.get();
      fields.push_back(f.get());
    }
  } else {
    for (size_t i = 0; i < columnCount; ++i) {
      const TFieldDef& def = p.fieldDefs.Items(static_cast<int>(i));
      auto f = std::make_unique<TField>(const_cast<TDataSet*>(this), def.Name(), def.DataType(), def.Size(),
                                        def.Required());
      f->readOnly_ = def.ReadOnly();
      f->column_ = static_cast<int>(i);
      columnField[i] = f.get();
      fields.push_back(f.get());
      p.dynamicFields.push_back(std::move(f));
    }
  }

  // Every value takes the form its field stores (sized text cut to the field's size ...).
  const auto convert = [&](std::vector<ole::Variant>& values) {
    if (values.size() != columnCount)
      Error(u"A row holds " + rtl::IntToStr(static_cast<rtl::Int64>(values.size())) + u" values for " +
            rtl::IntToStr(static_cast<rtl::Int64>(columnCount)) + u" fields");
    for (size_t i = 0; i < columnCount; ++i)
      if (columnField[i] && !columnField[i]->HoldsAsIs(values[i]))
        values[i] = columnField[i]->Coerce(values[i]);
  };
  for (RecordBuffer& row : packet.rows) {
    convert(row.values);
    if (!row.original.empty()) convert(row.original);
    if (row.status == usModified && row.original.empty()) row.original = row.values;
    if (row.status == usDeleted && !row.original.empty()) row.values = row.original;
    p.changeCounter = std::max(p.changeCounter, row.changeOrder);
    auto owned = std::make_unique<RecordBuffer>(std::move(row));
    if (owned->status != usUnmodified && owned->changeOrder == 0) owned->changeOrder = ++p.changeCounter;
    (owned->status == usDeleted ? p.deleted : p.rows).push_back(std::move(owned));
  }

  if (filtered_) {
    // Bind the filter to the new columns before anything changes.
    std::vector<FilterColumn> columns;
    for (size_t i = 0; i < fields.size(); ++i)
      columns.push_back({fields[i]->FieldName(),
                         p.persistentColumns.empty() ? fields[i]->column_ : p.persistentColumns[i],
                         fields[i]->DataType()});
    p.filter = CompileFilter(columns, filterText_, filterOptions_);
  }
  return p;
}

// Puts prepared data in place. Callers set the state and notify afterwards, so sources do not see
// the swap half done.
void TDataSet::Commit(Prepared p) {
  fieldDefs_ = std::move(p.fieldDefs);
  // This frees the previous dynamic fields. A TField pointer obtained before a ReplaceData is
  // therefore dead afterwards unless the field is persistent.
  dynamicFields_ = std::move(p.dynamicFields);
  fields_.items_.clear();
  if (!persistentFields_.empty()) {
    for (size_t i = 0; i < persistentFields_.size(); ++i) {
      persistentFields_[i]->column_ = p.persistentColumns[i];
      fields_.items_.push_back(persistentFields_[i].get());
    }
  } else {
    for (const auto& f : dynamicFields_) fields_.items_.push_back(f.get());
  }
  rows_ = std::move(p.rows);
  deleted_ = std::move(p.deleted);
  filter_ = std::move(p.filter);
  // The counter does not go back when new data brings lower numbers, so changes made later still
  // sort after the loaded ones.
  changeCounter_ = std::max(changeCounter_, p.changeCounter);
  editBuffer_.clear();
  modified_ = false;
  // Needs rows_ and filter_ in place, and MoveTo in turn needs the rebuilt view to count its rows.
  RebuildView();
  MoveTo(0);
  bof_ = true;
  eof_ = ViewCount() == 0;
}

// Shared by Close and a failed Open. It leaves state_ to the caller and keeps fieldDefs_, so the
// structure can serve the next open.
void TDataSet::TearDown() noexcept {
  rows_.clear();
  deleted_.clear();
  view_.clear();
  filter_.reset();
  editBuffer_.clear();
  modified_ = false;
  cursor_ = -1;
  bof_ = eof_ = true;
  fields_.items_.clear();
  for (const auto& f : persistentFields_) {
    // With column -1 CurrentValue finds no value, so a persistent field stays usable as an object
    // while the data set is closed.
    f->column_ = -1;
    fields_.items_.push_back(f.get());
  }
  // Freed last, after fields_ has dropped its pointers to them.
  dynamicFields_.clear();
}

void TDataSet::SetActive(bool active) {
  if (active)
    Open();
  else
    Close();
}

void TDataSet::Open() {
  if (Active()) return;
  Fire(BeforeOpen);
  // State is still dsInactive while the subclass supplies its data, so calls that need an open
  // data set raise from there. If InternalOpen itself throws, InternalClose is not called; it
  // follows only when the returned data is refused.
  DataPacket packet = InternalOpen();
  try {
    Commit(Prepare(std::move(packet)));
  } catch (...) {
    TearDown();
    InternalClose();
    throw;
  }
  // The state changes before the handlers run, so AfterOpen can already navigate and edit.
  SetState(dsBrowse);
  Notify(TDataEvent::deDataSetChange);
  Fire(AfterOpen);
  if (!IsEmpty()) Fire(AfterScroll);
}

void TDataSet::Close() {
  if (!Active()) return;
  Fire(BeforeClose);
  // The rows are gone by the time InternalClose runs, though State still reads as open; a subclass
  // cannot collect data there.
  TearDown();
  InternalClose();
  SetState(dsInactive);
  Fire(AfterClose);
}

void TDataSet::ReplaceData(DataPacket packet) {
  CheckActive();
  // Prepare finishes before Commit starts, so a refused packet changes nothing. Commit also drops
  // a pending edit without posting it, hence the return to dsBrowse.
  Commit(Prepare(std::move(packet)));
  SetState(dsBrowse);
  Notify(TDataEvent::deDataSetChange);
  if (!IsEmpty()) Fire(AfterScroll);
}

DataPacket TDataSet::Snapshot() const {
  DataPacket packet;
  packet.fieldDefs = fieldDefs_;
  // Persistent fields decide the type of the columns they read.
  for (size_t i = 0; i < persistentFields_.size(); ++i) {
    const TField& f = *persistentFields_[i];
    // A field not bound to a column, as when the data set is closed, has no definition to adjust.
    if (f.column_ < 0 || f.column_ >= packet.fieldDefs.Count()) continue;
    TFieldDef& def = packet.fieldDefs.Items(f.column_);
    def.SetDataType(f.DataType());
    def.SetSize(f.Size());
    def.SetRequired(f.Required());
  }
  // Copies the rows as last posted: values still in editBuffer_ are not part of the snapshot. Live
  // rows come first in storage order, then the logged deletions.
  for (const auto& row : rows_) packet.rows.push_back(*row);
  for (const auto& row : deleted_) packet.rows.push_back(*row);
  return packet;
}

void TDataSet::ClearRows() {
  CheckActive();
  rows_.clear();
  deleted_.clear();
  editBuffer_.clear();
  modified_ = false;
  // The filter itself stays in force and applies to rows added later.
  RebuildView();
  MoveTo(0);
  bof_ = eof_ = true;
  SetState(dsBrowse);
  Notify(TDataEvent::deDataSetChange);
}

// --- the view ---

int TDataSet::ViewCount() const noexcept { return static_cast<int>(filter_ ? view_.size() : rows_.size()); }

// Without a filter a view index is a storage index. Out-of-range indexes give null, which callers
// rely on: cursor_ is -1 in an empty view, and Post passes ViewCount() when it appends.
RecordBuffer* TDataSet::ViewAt(int index) const noexcept {
  if (index < 0 || index >= ViewCount()) return nullptr;
  return filter_ ? view_[static_cast<size_t>(index)] : rows_[static_cast<size_t>(index)].get();
}

int TDataSet::StorageIndexOf(const RecordBuffer* row) const noexcept {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].get() == row) return static_cast<int>(i);
  return -1;
}

int TDataSet::ViewIndexOf(const RecordBuffer* row) const noexcept {
  if (!filter_) return StorageIndexOf(row);
  const auto it = std::find(view_.begin(), view_.end(), row);
  return it == view_.end() ? -1 : static_cast<int>(it - view_.begin());
}

// view_ holds plain pointers, so it has to be rebuilt whenever a row is added, removed or changed;
// otherwise it could point at a freed row or show one the filter now rejects.
void TDataSet::RebuildView() {
  view_.clear();
  if (!filter_) return;
  for (const auto& row : rows_)
    if (filter_->Matches(row->values)) view_.push_back(row.get());
}

// Clamps instead of failing: with 3 rows, index 3 gives 2, which is how the cursor falls back
// after the last row is deleted. bof_ and eof_ are left to the caller.
void TDataSet::MoveTo(int viewIndex) noexcept {
  const int count = ViewCount();
  cursor_ = count == 0 ? -1 : std::clamp(viewIndex, 0, count - 1);
}

const ole::Variant* TDataSet::CurrentValue(int column) const noexcept {
  if (column < 0) return nullptr;
  const std::vector<ole::Variant>* values = nullptr;
  // During an edit fields read the buffer, so handlers see unposted values while the stored row
  // keeps the old ones.
  if (state_ == dsEdit || state_ == dsInsert) {
    values = &editBuffer_;
  } else if (const RecordBuffer* row = ViewAt(cursor_)) {
    values = &row->values;
  }
  if (!values || static_cast<size_t>(column) >= values->size()) return nullptr;
  return &(*values)[static_cast<size_t>(column)];
}

// --- navigation ---

void TDataSet::CheckBrowseMode() {
  // Post can raise, for instance on a missing required value; the exception then stops the caller
  // before it moves the cursor. An insert that holds nothing but OnNewRecord defaults is not
  // modified and is cancelled.
  CheckActive();
  if (state_ == dsEdit || state_ == dsInsert) {
    if (modified_)
      Post();
    else
      Cancel();
  }
}

void TDataSet::First() {
  CheckBrowseMode();
  Fire(BeforeScroll);
  const int before = cursor_;
  MoveTo(0);
  bof_ = true;
  eof_ = ViewCount() == 0;
  // Sources hear of a scroll only when the cursor really moved, whereas BeforeScroll and
  // AfterScroll fire either way.
  if (cursor_ != before) Notify(TDataEvent::deDataSetScroll);
  Fire(AfterScroll);
}

void TDataSet::Last() {
  CheckBrowseMode();
  Fire(BeforeScroll);
  const int before = cursor_;
  MoveTo(ViewCount() - 1);
  eof_ = true;
  bof_ = ViewCount() == 0;
  if (cursor_ != before) Notify(TDataEvent::deDataSetScroll);
  Fire(AfterScroll);
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  Fire(BeforeScroll);
  const int count = ViewCount();
  int moved = 0;
  if (count == 0) {
    bof_ = eof_ = true;
  } else if (distance > 0 && !eof_) {
    // Computed in long long so that a very large distance cannot overflow. With 5 rows and cursor
    // 3, a distance of 4 gives target 7: eof_ is set, moved is 1 and the cursor stops at 4.
    // Landing exactly on the last row leaves eof_ false, so a loop that runs until Eof still
    // visits that row.
    const long long target = static_cast<long long>(cursor_) + distance;
    if (target > count - 1) eof_ = true;
    moved = static_cast<int>(std::min<long long>(target, count - 1) - cursor_);
    cursor_ += moved;
    // Cleared only by a real move: Next on a single row sets eof_ and leaves bof_ as it was.
    if (moved > 0) bof_ = false;
  } else if (distance < 0 && !bof_) {
    const long long target = static_cast<long long>(cursor_) + distance;
    if (target < 0) bof_ = true;
    moved = static_cast<int>(std::max<long long>(target, 0) - cursor_);
    cursor_ += moved;
    if (moved < 0) eof_ = false;
  }
  if (moved != 0) Notify(TDataEvent::deDataSetScroll);
  Fire(AfterScroll);
  return moved;
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

int TDataSet::RecNo() const {
  CheckActive();
  if (state_ == dsInsert || cursor_ < 0) return -1;
  return cursor_ + 1;
}

void TDataSet::SetRecNo(int recNo) {
  CheckBrowseMode();
  // A position outside the view, or the current one, is ignored without an error, though a pending
  // edit has already been settled.
  if (recNo < 1 || recNo > ViewCount() || recNo == cursor_ + 1) return;
  Fire(BeforeScroll);
  MoveTo(recNo - 1);
  bof_ = eof_ = false;
  Notify(TDataEvent::deDataSetScroll);
  Fire(AfterScroll);
}

int TDataSet::RecordCount() const {
  CheckActive();
  return ViewCount();
}

bool TDataSet::IsEmpty() const noexcept { return !Active() || ViewCount() == 0; }

// --- editing ---

void TDataSet::CheckWritable(const TField& field) const {
  if (state_ != dsEdit && state_ != dsInsert) Error(kNotEditing);
  if (field.ReadOnly()) DatabaseError(u"Field '" + field.DisplayName() + u"' cannot be modified");
}

void TDataSet::WriteValue(TField& field, ole::Variant value) {
  // Catches a field that is not bound to a column, or a buffer that is no longer there.
  if (field.column_ < 0 || static_cast<size_t>(field.column_) >= editBuffer_.size()) Error(kNotEditing);
  if (field.OnValidate) {
    // While it validates, the field reads the value it is about to receive.
    field.validating_ = &value;
    // validating_ points at a local parameter, so it is reset on both ways out. A handler refuses
    // the value by throwing, which leaves the buffer and modified_ untouched.
    try {
      field.OnValidate(&field);
    } catch (...) {
      field.validating_ = nullptr;
      throw;
    }
    field.validating_ = nullptr;
  }
  editBuffer_[static_cast<size_t>(field.column_)] = std::move(value);
  modified_ = true;
  // The value is already stored here; an exception from OnChange does not take it back.
  if (field.OnChange) field.OnChange(&field);
  Notify(TDataEvent::deFieldChange, &field);
}

void TDataSet::Edit() {
  CheckActive();
  if (state_ == dsEdit || state_ == dsInsert) return;
  if (ViewCount() == 0) return Insert();
  CheckCanModify();
  Fire(BeforeEdit);
  // The stored row is left alone until Post, so Cancel has nothing to restore. BeforeEdit has run
  // by now and could refuse the edit by throwing.
  editBuffer_ = ViewAt(cursor_)->values;
  modified_ = false;
  SetState(dsEdit);
  Notify(TDataEvent::deRecordChange);
  Fire(AfterEdit);
}

void TDataSet::Insert() { StartInsert(false); }
void TDataSet::Append() { StartInsert(true); }

void TDataSet::StartInsert(bool append) {
  CheckBrowseMode();
  CheckCanModify();
  Fire(BeforeInsert);
  Fire(BeforeScroll);
  // In a view of 5 rows with the cursor at 2, Insert gives 2 and Append gives 5; an empty view
  // gives 0. cursor_ does not move, so Cancel returns to the row that was current.
  insertAt_ = append || cursor_ < 0 ? ViewCount() : cursor_;
  editBuffer_.assign(static_cast<size_t>(fieldDefs_.Count()), ole::Variant::Null());
  modified_ = false;
  // Has to come before OnNewRecord, because CheckWritable refuses field writes outside edit and
  // insert mode.
  SetState(dsInsert);
  bof_ = eof_ = false;
  try {
    Fire(OnNewRecord);
  } catch (...) {
    // Nothing has reached the row store yet, so dropping the buffer and returning to browse undoes
    // the insert.
    editBuffer_.clear();
    SetState(dsBrowse);
    eof_ = ViewCount() == 0;
    bof_ = eof_;
    throw;
  }
  // Values set by OnNewRecord are defaults: the new row alone does not count as a change.
  modified_ = false;
  Notify(TDataEvent::deDataSetChange);
  Fire(AfterInsert);
  Fire(AfterScroll);
}

void TDataSet::CheckRequiredFields(const std::vector<ole::Variant>& values) const {
  for (const TField* f : fields_) {
    // Read-only fields are skipped because CheckWritable would not let anyone fill them in.
    if (!f->Required() || f->ReadOnly() || f->column_ < 0) continue;
    const ole::Variant& v = values[static_cast<size_t>(f->column_)];
    if (v.IsNull() || v.IsEmpty()) DatabaseError(u"Field '" + f->DisplayName() + u"' must have a value");
  }
}

void TDataSet::Post() {
  if (state_ != dsEdit && state_ != dsInsert) Error(kNotEditing);
  const bool inserting = state_ == dsInsert;
  Fire(BeforePost);
  // Works on a copy so that a failure in InternalBeforePost or the required check leaves
  // editBuffer_ intact and the user can correct the row. InternalBeforePost runs first, so a key
  // it generates satisfies a required field.
  std::vector<ole::Variant> values = editBuffer_;
  InternalBeforePost(values, inserting);
  CheckRequiredFields(values);

  RecordBuffer* posted = nullptr;
  int position = cursor_;
  int storageIndex = -1;
  if (inserting) {
    auto row = std::make_unique<RecordBuffer>();
    row->values = std::move(values);
    if (logChanges_) {
      row->status = usInserted;
      row->changeOrder = NextChangeOrder();
    }
    posted = row.get();
    const RecordBuffer* before = ViewAt(insertAt_);
    // Translates the view position into a storage position. If a filter shows storage rows 1 and 4
    // and insertAt_ is 1, the new row goes in at storage index 4, just before the second visible
    // row. With no row at insertAt_ it goes to the end of the store.
    storageIndex = !before ? static_cast<int>(rows_.size()) : filter_ ? StorageIndexOf(before) : insertAt_;
    rows_.insert(rows_.begin() + storageIndex, std::move(row));
    position = insertAt_;
  } else {
    posted = ViewAt(cursor_);
    storageIndex = cursor_;
    // Only the first post of a loaded row saves its original and takes an order number; later
    // posts keep both, and an inserted row stays usInserted. The log thus compares against the
    // loaded data, not the previous post.
    if (logChanges_ && posted->status == usUnmodified) {
      posted->original = posted->values;
      posted->status = usModified;
      posted->changeOrder = NextChangeOrder();
    }
    posted->values = std::move(values);
  }
  editBuffer_.clear();
  modified_ = false;
  RebuildView();
  // A posted row the filter no longer lets through leaves the view; the cursor stays near.
  const int index = filter_ ? ViewIndexOf(posted) : storageIndex;
  MoveTo(index >= 0 ? index : position);
  bof_ = eof_ = ViewCount() == 0;
  SetState(dsBrowse);
  Notify(TDataEvent::deDataSetChange);
  Fire(AfterPost);
}

void TDataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  Fire(BeforeCancel);
  editBuffer_.clear();
  modified_ = false;
  // The cursor stayed put during the insert or edit, so this lands on the row that was current
  // before.
  MoveTo(cursor_);
  bof_ = eof_ = ViewCount() == 0;
  SetState(dsBrowse);
  Notify(TDataEvent::deDataSetChange);
  Fire(AfterCancel);
}

void TDataSet::Delete() {
  CheckActive();
  // The new row is not in rows_ until posted, so there is nothing to remove. In dsEdit, by
  // contrast, the stored row is deleted and its pending values are dropped without a post.
  if (state_ == dsInsert) return Cancel();
  if (ViewCount() == 0) Error(kDataSetEmpty);
  CheckCanModify();
  Fire(BeforeDelete);
  Fire(BeforeScroll);
  editBuffer_.clear();
  modified_ = false;
  const int position = cursor_;
  const int storageIndex = filter_ ? StorageIndexOf(ViewAt(cursor_)) : cursor_;
  std::unique_ptr<RecordBuffer> row = std::move(rows_[static_cast<size_t>(storageIndex)]);
  rows_.erase(rows_.begin() + storageIndex);
  // A row that was inserted and then deleted leaves no trace in the log, since the loaded data
  // never had it. A modified row is logged with its loaded values: loaded as 10, changed to 12 and
  // deleted, it records 10.
  if (logChanges_ && row->status != usInserted) {
    if (row->status == usModified) row->values = row->original;
    row->original = row->values;
    row->status = usDeleted;
    row->changeOrder = NextChangeOrder();
    deleted_.push_back(std::move(row));
  }
  RebuildView();
  // The following row has moved up into this index and becomes current; after deleting the last
  // row, MoveTo falls back to the one before it.
  MoveTo(position);
  bof_ = eof_ = ViewCount() == 0;
  SetState(dsBrowse);
  Notify(TDataEvent::deDataSetChange);
  Fire(AfterDelete);
  Fire(AfterScroll);
}

// --- change log ---

int TDataSet::ChangeCount() const noexcept {
  // Counts rows, not operations: a row posted five times adds one.
  int count = static_cast<int>(deleted_.size());
  for (const auto& row : rows_)
    if (row->status != usUnmodified) ++count;
  return count;
}

TUpdateStatus TDataSet::UpdateStatus() const noexcept {
  if (state_ == dsInsert) return usInserted;
  const RecordBuffer* row = ViewAt(cursor_);
  return row ? row->status : usUnmodified;
}

void TDataSet::MergeChangeLog() {
  // Posting first puts the pending edit into the rows, so it is accepted along with the rest.
  if (Active()) CheckBrowseMode();
  for (const auto& row : rows_) {
    row->status = usUnmodified;
    row->original.clear();
  }
  deleted_.clear();
}

std::vector<const RecordBuffer*> TDataSet::PendingChanges() const {
  std::vector<const RecordBuffer*> changes;
  for (const auto& row : rows_)
    if (row->status != usUnmodified) changes.push_back(row.get());
  for (const auto& row : deleted_) changes.push_back(row.get());
  // Rows with equal order numbers keep their place, live rows ahead of deleted ones. The pointers
  // belong to rows_ and deleted_ and last no longer than those rows do.
  std::stable_sort(changes.begin(), changes.end(), [](const RecordBuffer* a, const RecordBuffer* b) {
    return a->changeOrder < b->changeOrder;
  });
  return changes;
}

void TDataSet::CommitChange(const RecordBuffer* row) {
  for (auto it = deleted_.begin(); it != deleted_.end(); ++it) {
    if (it->get() == row) {
      // This frees the row, so the caller's pointer is dead from here on. A live row stays and
      // merely loses its status and original values.
      deleted_.erase(it);
      return;
    }
  }
  for (const auto& live : rows_) {
    if (live.get() == row) {
      live->status = usUnmodified;
      live->original.clear();
      return;
    }
  }
}

// --- filter ---

std::vector<FilterColumn> TDataSet::FilterColumns() const {
  // Reads each field's bound column, so it suits an open data set; Prepare builds its own list
  // because the new columns are not bound yet.
  std::vector<FilterColumn> columns;
  for (const TField* f : fields_) columns.push_back({f->FieldName(), f->column_, f->DataType()});
  return columns;
}

std::unique_ptr<FilterExpression> TDataSet::CompileFilter(const std::vector<FilterColumn>& columns,
                                                          StringView text, TFilterOptions options) const {
  // Blank text means no filter object: Filtered can be true while the view still shows all rows.
  if (rtl::Trim(text).empty()) return nullptr;
  return FilterExpression::Compile(text, columns, (options & foCaseInsensitive) != 0,
                                   (options & foNoPartialCompare) == 0);
}

// Takes a compiled filter, so parse errors have already surfaced in the caller before the view
// changes.
void TDataSet::ApplyFilter(std::unique_ptr<FilterExpression> filter) {
  filter_ = std::move(filter);
  RebuildView();
  Fire(BeforeScroll);
  MoveTo(0);
  bof_ = true;
  eof_ = ViewCount() == 0;
  Notify(TDataEvent::deDataSetChange);
  Fire(AfterScroll);
}

void TDataSet::SetFilter(StringView text) {
  if (Active() && filtered_) {
    CheckBrowseMode();
    // Compiled before filterText_ is assigned, so a bad text leaves the old filter working. While
    // closed or not filtered, the text is stored unchecked and errors appear when the filter is
    // switched on or the data set opens.
    auto filter = CompileFilter(FilterColumns(), text, filterOptions_);
    filterText_ = String(text);
    ApplyFilter(std::move(filter));
    return;
  }
  filterText_ = String(text);
}

void TDataSet::SetFiltered(bool filtered) {
  if (filtered == filtered_) return;
  if (Active()) {
    CheckBrowseMode();
    auto filter = filtered ? CompileFilter(FilterColumns(), filterText_, filterOptions_) : nullptr;
    filtered_ = filtered;
    ApplyFilter(std::move(filter));
    return;
  }
  filtered_ = filtered;
}

void TDataSet::SetFilterOptions(TFilterOptions options) {
  if (Active() && filtered_) {
    CheckBrowseMode();
    // Uses the new options for the compile but stores them only once it succeeds.
    auto filter = CompileFilter(FilterColumns(), filterText_, options);
    filterOptions_ = options;
    ApplyFilter(std::move(filter));
    return;
  }
  filterOptions_ = options;
}

// --- locate ---

std::vector<TField*> TDataSet::ParseFieldList(StringView names) const {
  std::vector<TField*> fields;
  size_t start = 0;
  // The bound includes names.size() so that an empty last piece ends the loop cleanly. "ID; NAME;"
  // yields ID and NAME: pieces are trimmed and empty ones skipped, but a list with no name at all
  // raises below.
  while (start <= names.size()) {
    size_t end = names.find(u';', start);
    if (end == StringView::npos) end = names.size();
    const String name = rtl::Trim(names.substr(start, end - start));
    if (!name.empty()) fields.push_back(FieldByName(name));
    start = end + 1;
  }
  if (fields.empty()) Error(FieldNotFoundMessage(names));
  return fields;
}

std::vector<ole::Variant> TDataSet::LocateKeys(const std::vector<TField*>& fields,
                                               const ole::Variant& keyValues) const {
  std::vector<ole::Variant> keys;
  for (size_t i = 0; i < fields.size(); ++i) {
    ole::Variant key;
    if (keyValues.IsArray()) {
      // Offsets from the array's own low bound, so an array indexed 1 to 2 serves two fields as
      // well as one indexed 0 to 1.
      key = keyValues[ole::VarArrayLowBound(keyValues) + static_cast<rtl::Integer>(i)];
    } else if (fields.size() == 1) {
      key = keyValues;
    } else {
      key = keyValues[static_cast<rtl::Integer>(i)];  // raises: several fields need an array
    }
    const TField& f = *fields[i];
    // Text keys skip Coerce, which cuts to the field's size: on a field of size 3, "ABCDEF" would
    // become "ABC" and match a row it should not.
    if (key.IsNull() || key.IsEmpty())
      keys.push_back(ole::Variant::Null());
    else if (IsStringType(f.DataType()))
      keys.push_back(ole::Variant(key.AsString()));
    else
      keys.push_back(f.Coerce(key));
  }
  return keys;
}

int TDataSet::FindRow(const std::vector<TField*>& fields, const std::vector<ole::Variant>& keys,
                      TLocateOptions options) const {
  const bool caseInsensitive = (options & loCaseInsensitive) != 0;
  const bool partial = (options & loPartialKey) != 0;
  std::vector<String> textKeys(keys.size());
  for (size_t i = 0; i < keys.size(); ++i)
    if (IsStringType(fields[i]->DataType()) && !keys[i].IsNull())
      textKeys[i] = caseInsensitive ? rtl::AnsiUpperCase(keys[i].AsString()) : keys[i].AsString();

  const int count = ViewCount();
  for (int r = 0; r < count; ++r) {
    const RecordBuffer& row = *ViewAt(r);
    bool match = true;
    for (size_t i = 0; i < fields.size() && match; ++i) {
      const int column = fields[i]->column_;
      const ole::Variant& v = row.values[static_cast<size_t>(column)];
      const bool isNull = v.IsNull() || v.IsEmpty();
      if (keys[i].IsNull()) {
        match = isNull;
      } else if (isNull) {
        match = false;
      } else if (IsStringType(fields[i]->DataType())) {
        const String value = caseInsensitive ? rtl::AnsiUpperCase(v.AsString()) : v.AsString();
        const String& key = textKeys[i];
        match = partial ? value.compare(0, key.size(), key) == 0 && value.size() >= key.size() : value == key;
      } else {
        match = ole::VarCompareValue(v, keys[i]) == ole::TVariantRelationship::vrEqual;
      }
    }
    if (match) return r;
  }
  return -1;
}

bool TDataSet::Locate(StringView keyFields, const ole::Variant& keyValues, TLocateOptions options) {
  // Settles a pending edit even if no row is found afterwards. FindRow reads stored rows, so the
  // posted values take part in the search.
  CheckBrowseMode();
  const std::vector<TField*> fields = ParseFieldList(keyFields);
  const int found = FindRow(fields, LocateKeys(fields, keyValues), options);
  if (found < 0) return false;
  Fire(BeforeScroll);
  const int before = cursor_;
  MoveTo(found);
  bof_ = eof_ = false;
  if (cursor_ != before) Notify(TDataEvent::deDataSetScroll);
  Fire(AfterScroll);
  return true;
}

ole::Variant TDataSet::Lookup(StringView keyFields, const ole::Variant& keyValues, StringView resultFields) {
  CheckBrowseMode();
  const std::vector<TField*> fields = ParseFieldList(keyFields);
  const std::vector<TField*> results = ParseFieldList(resultFields);
  // Options 0 means whole values and exact case for text fields.
  const int found = FindRow(fields, LocateKeys(fields, keyValues), 0);
  if (found < 0) return ole::Variant::Null();
  const RecordBuffer& row = *ViewAt(found);
  const auto valueOf = [&](const TField* f) {
    const ole::Variant& v = row.values[static_cast<size_t>(f->column_)];
    return v.IsEmpty() ? ole::Variant::Null() : v;
  };
  if (results.size() == 1) return valueOf(results.front());
  // Result indexes run from 0 to the number of fields less one, in the order resultFields names
  // them.
  ole::Variant out = ole::VarArrayCreate(0, static_cast<rtl::Integer>(results.size()) - 1);
  for (size_t i = 0; i < results.size(); ++i) out[static_cast<rtl::Integer>(i)] = valueOf(results[i]);
  return out;
}

}  // namespace data
