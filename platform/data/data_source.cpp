/*
 * Keeps a source and its data set registered with each other, and turns the data set's events into
 * the two callbacks.
 */
#include "platform/data/data_source.h"

#include <algorithm>

namespace data {

TDataSource::~TDataSource() { SetDataSet(nullptr); }

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if (dataSet_) std::erase(dataSet_->dataSources_, this);
  dataSet_ = dataSet;
  if (dataSet_) dataSet_->dataSources_.push_back(this);
}

void TDataSource::DataEvent(TDataEvent event, TField* field) {
  if (!enabled_) return;
  // Handled ahead of the dsInactive test below, so listeners still hear that the data set closed.
  if (event == TDataEvent::deUpdateState) {
    if (OnStateChange) OnStateChange(this);
    return;
  }
  if (State() == dsInactive || !OnDataChange) return;
  OnDataChange(this, event == TDataEvent::deFieldChange ? field : nullptr);
}

}  // namespace data
