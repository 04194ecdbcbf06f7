#pragma once
// The platform's data set: a cursor over rows kept in memory, with fields, the browse/edit/
// insert state machine, locate, filters and a change log. Subclasses supply the rows when the
// data set opens (an in-memory client data set, a query, a provider's data) and may apply the
// change log somewhere.
// Requires: used from one thread at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/api.h"
#include "platform/data/data_event.h"
#include "platform/data/data_packet.h"
#include "platform/data/field.h"
#include "platform/data/field_def.h"
#include "platform/data/fields.h"
#include "platform/data/record_buffer.h"
#include "platform/ole/variant.h"
#include "platform/rtl/component.h"
#include "platform/rtl/types.h"

namespace data {

class TDataSource;
class FilterExpression;
struct FilterColumn;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

enum TFilterOption : unsigned { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = unsigned;

using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;

// A component, so that forms and data modules own their data sets and find them by name
// (Create<T>(owner), FindComponent); its Name, when set, starts its error messages
// ("CdsTmp: ...").
class PLATFORM_API TDataSet : public rtl::TComponent {
 public:
  explicit TDataSet(rtl::TComponent* AOwner = nullptr);
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;
  ~TDataSet() override;
  const char* ClassName() const noexcept override { return "TDataSet"; }

  // --- structure ---
  // The columns of the data: set before CreateDataSet, learned from the data on open.
  TFieldDefs& FieldDefs() noexcept { return fieldDefs_; }
  const TFieldDefs& FieldDefs() const noexcept { return fieldDefs_; }
  // A persistent field: it survives Close, and on open it binds to the data's column of the
  // same name (EDatabaseError "Field 'X' not found" when the data lacks it). Without persistent
  // fields, one field per column is made on open and freed on close.
  // Requires: the data set closed ("Cannot perform this operation on an open dataset").
  TField& AddField(rtl::String fieldName, TFieldType dataType, int size = 0, bool required = false);
  TFields& Fields() noexcept { return fields_; }
  const TFields& Fields() const noexcept { return fields_; }
  int FieldCount() const noexcept { return fields_.Count(); }
  // Case-insensitive. FieldByName raises EDatabaseError "Field 'X' not found".
  TField* FieldByName(rtl::StringView fieldName) const;
  TField* FindField(rtl::StringView fieldName) const { return fields_.FindField(fieldName); }

  // --- opening ---
  bool Active() const noexcept { return state_ != dsInactive; }
  void SetActive(bool active);
  // BeforeOpen, then the subclass supplies the data, then AfterOpen and AfterScroll on the
  // first row. A failure leaves the data set closed.
  void Open();
  // Pending edits are discarded.
  void Close();
  TDataSetState State() const noexcept { return state_; }

  // --- navigation: each posts a pending edit first (or cancels one nothing was written to) ---
  // Requires: open ("Cannot perform this operation on a closed dataset").
  void First();
  void Last();
  void Next();
  void Prior();
  // Moves up to `distance` rows and returns how many it moved (negative backwards).
  int MoveBy(int distance);
  // Set when a move went past the last (first) row, or when the view is empty.
  bool Eof() const noexcept { return eof_; }
  bool Bof() const noexcept { return bof_; }
  // 1-based position of the current row in the view; -1 without one (empty, or a new row).
  int RecNo() const;
  void SetRecNo(int recNo);
  // Rows in the current (filtered) view; the new row of an insert is not counted until posted.
  int RecordCount() const;
  // True when closed or when the view has no rows.
  bool IsEmpty() const noexcept;

  // --- editing ---
  // Edit on an empty data set inserts. Insert adds a row before the current one, Append at
  // the end; both run OnNewRecord. Requires: open and not read-only.
  void Edit();
  void Insert();
  void Append();
  // Writes the edited row: BeforePost, required fields ("Field 'X' must have a value"), then
  // the row store and the change log, AfterPost. On failure the data set stays in its edit
  // state. Requires: edit or insert mode ("Dataset not in edit or insert mode").
  void Post();
  // Discards the edit; does nothing in browse mode.
  void Cancel();
  // Removes the current row (the next becomes current); in insert mode it cancels the new
  // row. An empty view raises "Cannot perform this operation on an empty dataset".
  void Delete();
  // A field was written since Edit/Insert.
  bool Modified() const noexcept { return modified_; }
  bool ReadOnly() const noexcept { return readOnly_; }
  void SetReadOnly(bool readOnly) noexcept { readOnly_ = readOnly; }
  bool CanModify() const noexcept { return !readOnly_; }

  // --- search ---
  // Fields separated by ';'; one value, or a variant array with one value per field. Makes the
  // first matching row of the view current and returns true; otherwise returns false and the
  // cursor stays. loCaseInsensitive and loPartialKey (a prefix) apply to text fields; other
  // fields compare their values after converting the key to the field's type. A Null key
  // matches a null field.
  bool Locate(rtl::StringView keyFields, const ole::Variant& keyValues, TLocateOptions options = 0);
  // The value (one field) or a variant array (fields separated by ';') of resultFields in the
  // first row that matches, or Null; the cursor does not move.
  ole::Variant Lookup(rtl::StringView keyFields, const ole::Variant& keyValues, rtl::StringView resultFields);

  // --- filter ---
  // Applies while Filtered: comparisons (= <> < > <= >=) of fields and literals (numbers,
  // 'text' with '' for a quote, True/False), IS [NOT] NULL, AND, OR, NOT and parentheses; a
  // text literal ending in * matches a prefix unless foNoPartialCompare. A null field fails
  // every comparison. A text that does not parse, names no field or compares mismatched types
  // raises EDatabaseError and leaves the filter as it was. Changing the view goes to its first row.
  const rtl::String& Filter() const noexcept { return filterText_; }
  void SetFilter(rtl::StringView text);
  bool Filtered() const noexcept { return filtered_; }
  void SetFiltered(bool filtered);
  TFilterOptions FilterOptions() const noexcept { return filterOptions_; }
  void SetFilterOptions(TFilterOptions options);

  // --- data sources ---
  // While disabled (counted), data sources are not told of changes; the last EnableControls
  // tells them once.
  void DisableControls() noexcept { ++disableCount_; }
  void EnableControls();
  bool ControlsDisabled() const noexcept { return disableCount_ > 0; }

  // --- change log ---
  // While LogChanges (the default), posts and deletes are kept as changes against the loaded
  // data: ChangeCount counts changed rows (an inserted row later deleted counts none).
  bool LogChanges() const noexcept { return logChanges_; }
  void SetLogChanges(bool logChanges) noexcept { logChanges_ = logChanges; }
  int ChangeCount() const noexcept;
  // Status of the current row (usUnmodified without one).
  TUpdateStatus UpdateStatus() const noexcept;
  // Accepts every change as data: ChangeCount becomes 0. A pending edit is posted first.
  void MergeChangeLog();

  // --- events ---
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnNewRecord;

 protected:
  // Supplies the data: called by Open between BeforeOpen and AfterOpen. It returns the
  // structure (FieldDefs() when it keeps the one set) and the rows in that order; FieldDefs()
  // takes the structure only once the data is accepted.
  virtual DataPacket InternalOpen() = 0;
  virtual void InternalClose() {}
  // Last chance to fill values of a row being posted (generated keys), before the required
  // fields are checked.
  virtual void InternalBeforePost(std::vector<ole::Variant>& /*values*/, bool /*inserting*/) {}

  // Raises "Cannot perform this operation on a closed/an open dataset".
  void CheckActive() const;
  void CheckInactive() const;
  // Posts or cancels a pending edit (see navigation).
  void CheckBrowseMode();
  // Raises EDatabaseError with the message, prefixed by Name.
  [[noreturn]] void Error(const rtl::String& message) const;

  // Replaces the data of an open data set: structure and rows (deleted rows go to the change
  // log). Persistent fields must find their columns. On failure the data set is unchanged.
  void ReplaceData(DataPacket packet);
  // The structure and every row, change log included, as they stand.
  DataPacket Snapshot() const;
  // Removes every row and the change log; the structure stays.
  void ClearRows();
  // The changed rows (deleted ones included) in the order the changes were made.
  std::vector<const RecordBuffer*> PendingChanges() const;
  // Marks one row of PendingChanges as written: it leaves the log.
  void CommitChange(const RecordBuffer* row);

 private:
  friend class TField;
  friend class TDataSource;

  // New data checked and converted, ready to replace the current data without failing.
  struct Prepared;

  // Row access for fields. CheckWritable raises unless the field may be written now.
  const ole::Variant* CurrentValue(int column) const noexcept;
  void CheckWritable(const TField& field) const;
  void WriteValue(TField& field, ole::Variant value);

  Prepared Prepare(DataPacket packet) const;
  void Commit(Prepared prepared);
  void TearDown() noexcept;
  std::vector<FilterColumn> FilterColumns() const;
  std::unique_ptr<FilterExpression> CompileFilter(const std::vector<FilterColumn>& columns,
                                                  rtl::StringView text, TFilterOptions options) const;
  void RebuildView();
  int ViewCount() const noexcept;
  RecordBuffer* ViewAt(int index) const noexcept;
  int StorageIndexOf(const RecordBuffer* row) const noexcept;
  int ViewIndexOf(const RecordBuffer* row) const noexcept;
  void ApplyFilter(std::unique_ptr<FilterExpression> filter);
  void MoveTo(int viewIndex) noexcept;
  void StartInsert(bool append);
  void CheckRequiredFields(const std::vector<ole::Variant>& values) const;
  void CheckCanModify() const;
  void SetState(TDataSetState state);
  void Notify(TDataEvent event, TField* field = nullptr);
  void Fire(const TDataSetNotifyEvent& event);
  std::uint64_t NextChangeOrder() noexcept { return ++changeCounter_; }
  std::vector<TField*> ParseFieldList(rtl::StringView names) const;
  std::vector<ole::Variant> LocateKeys(const std::vector<TField*>& fields,
                                       const ole::Variant& keyValues) const;
  int FindRow(const std::vector<TField*>& fields, const std::vector<ole::Variant>& keys,
              TLocateOptions options) const;

  TDataSetState state_ = dsInactive;
  TFieldDefs fieldDefs_;
  TFields fields_;
  std::vector<std::unique_ptr<TField>> persistentFields_;
  std::vector<std::unique_ptr<TField>> dynamicFields_;

  // The row store: live rows in storage order, and the deleted rows of the change log.
  std::vector<std::unique_ptr<RecordBuffer>> rows_;
  std::vector<std::unique_ptr<RecordBuffer>> deleted_;
  // The filtered view (rows that pass the filter, in storage order); unused when unfiltered.
  std::vector<RecordBuffer*> view_;
  int cursor_ = -1;  // index into the view; -1 when it is empty
  bool bof_ = true;
  bool eof_ = true;

  // The row being edited or inserted.
  std::vector<ole::Variant> editBuffer_;
  int insertAt_ = -1;  // view index the new row goes before (ViewCount() to append)
  bool modified_ = false;

  bool readOnly_ = false;
  bool logChanges_ = true;
  std::uint64_t changeCounter_ = 0;

  rtl::String filterText_;
  bool filtered_ = false;
  TFilterOptions filterOptions_ = 0;
  std::unique_ptr<FilterExpression> filter_;

  int disableCount_ = 0;
  std::vector<TDataSource*> dataSources_;
};

}  // namespace data
