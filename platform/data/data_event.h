#pragma once
// What a data set tells its data sources.
namespace data {

enum class TDataEvent {
  deFieldChange,    // a field of the current row was written
  deRecordChange,   // the current row's values were replaced
  deDataSetChange,  // rows came, went or were posted
  deDataSetScroll,  // the cursor moved
  deUpdateState,    // the data set's State changed
};

}  // namespace data
