#pragma once
// The link between a data set and what shows it (grids, navigators, edit boxes): it relays
// the data set's changes to whoever listens.
#include <functional>

#include "platform/api.h"
#include "platform/data/data_event.h"
#include "platform/data/data_set.h"

namespace data {

class TDataSource;
class TField;

// Field is the written field for a field change, nullptr otherwise.
using TDataChangeEvent = std::function<void(TDataSource* Sender, TField* Field)>;
using TNotifyEvent = std::function<void(TDataSource* Sender)>;

class PLATFORM_API TDataSource {
 public:
  TDataSource() = default;
  explicit TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;
  // Detaches from its data set.
  ~TDataSource();

  // The data set shown; nullptr for none. A data set that goes away detaches its sources.
  TDataSet* DataSet() const noexcept { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);
  // A disabled source relays nothing.
  bool Enabled() const noexcept { return enabled_; }
  void SetEnabled(bool enabled) noexcept { enabled_ = enabled; }
  // dsInactive without a data set.
  TDataSetState State() const noexcept { return dataSet_ ? dataSet_->State() : dsInactive; }

  // Fires when the current row, its values or the rows change (not while the data set's
  // controls are disabled, and not while it is closed).
  TDataChangeEvent OnDataChange;
  // Fires when the data set's State changes (open, close, edit, insert, post ...).
  TNotifyEvent OnStateChange;

 private:
  friend class TDataSet;
  void DataEvent(TDataEvent event, TField* field);

  TDataSet* dataSet_ = nullptr;
  bool enabled_ = true;
};

}  // namespace data
