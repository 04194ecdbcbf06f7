#include "platform/vcl/db_grid.h"

#include <string>

#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace vcl {

void TColumnTitle::SetCaption(const rtl::String& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  column_.Changed();
}

TColumn::TColumn(TDBGrid& grid) : grid_(grid) {}

void TColumn::SetFieldName(const rtl::String& fieldName) {
  if (fieldName == fieldName_) return;
  fieldName_ = fieldName;
  Changed();
}

namespace {

// A digit of the default font (MS Sans Serif, 8 points) and the cell's margins.
constexpr int kDigitWidth = 6;
constexpr int kCellMargins = 4;
constexpr int kGridDefaultColWidth = 64;

}  // namespace

// A field of display width 10 titled "Name" gets the larger of 10 * 6 + 4 = 64 and 4 * 6 + 4 = 28,
// so 64; a title of 12 characters would raise it to 76.
int DefaultColumnWidth(const data::TField* field, const rtl::String& title) {
  if (field == nullptr) return kGridDefaultColWidth;
  const int forValues = field->DisplayWidth() * kDigitWidth + kCellMargins;
  const int forTitle = static_cast<int>(title.size()) * kDigitWidth + kCellMargins;
  return forValues > forTitle ? forValues : forTitle;
}

// A missing data source or data set gives nullptr, so callers test the result.
data::TField* TColumn::Field() const {
  const data::TDataSource* source = grid_.DataSource();
  const data::TDataSet* dataSet = source != nullptr ? source->DataSet() : nullptr;
  return dataSet != nullptr ? dataSet->FindField(fieldName_) : nullptr;
}

rtl::String TColumn::ShownTitle() const {
  if (!title_.Caption().empty()) return title_.Caption();
  const data::TField* field = Field();
  return field != nullptr ? field->DisplayLabel() : fieldName_;
}

int TColumn::DefaultWidth() const { return DefaultColumnWidth(Field(), ShownTitle()); }

// A negative width brings back the computed default, because Width() takes any value below 0 as
// not set.
void TColumn::SetWidth(int width) {
  if (width == width_) return;
  width_ = width;
  Changed();
}

void TColumn::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Changed();
}

// Searches by address; a column that is not in the grid's list gives -1.
int TColumn::Index() const {
  const auto& columns = grid_.Columns().columns_;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

void TColumn::Changed() { grid_.Invalidate(); }

TColumn* TDBGridColumns::Items(int index) const {
  if (index < 0 || index >= Count()) {
    throw rtl::EListError(u"List index out of bounds (" + rtl::FromUtf8(std::to_string(index)) + u")");
  }
  return columns_[static_cast<std::size_t>(index)].get();
}

TColumn* TDBGridColumns::Add() {
  // The list holds pointers, so a column handed out stays valid while the list grows, until
  // Delete() or Clear() frees it.
  columns_.push_back(std::make_unique<TColumn>(grid_));
  grid_.Invalidate();
  return columns_.back().get();
}

void TDBGridColumns::Delete(int index) {
  // Called for its range check alone: it throws before erase() could get an iterator outside the
  // list.
  Items(index);
  columns_.erase(columns_.begin() + index);
  grid_.Invalidate();
}

void TDBGridColumns::Clear() {
  columns_.clear();
  grid_.Invalidate();
}

TDBGrid::TDBGrid(rtl::TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 320, 120);
  SetTabStop(true);
  SetColor(clWindow);
}

void TDBGrid::SetDataSource(data::TDataSource* dataSource) {
  if (dataSource == dataSource_) return;
  dataSource_ = dataSource;
  Invalidate();
}

void TDBGrid::SetOptions(TDBGridOptions options) {
  if (options == options_) return;
  options_ = options;
  Invalidate();
}

}  // namespace vcl
