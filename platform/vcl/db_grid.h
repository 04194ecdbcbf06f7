#pragma once
// A data grid: shows the rows of the data set behind a data source in columns. The grid
// holds a plain pointer to the data source; whoever frees the data source first clears it.
#include <memory>
#include <vector>

#include "platform/api.h"
#include "platform/rtl/types.h"
#include "platform/vcl/set.h"
#include "platform/vcl/win_control.h"

namespace data {
class TDataSource;
class TField;
}  // namespace data

namespace vcl {

class TDBGrid;
class TColumn;

enum TDBGridOption {
  dgEditing,
  dgAlwaysShowEditor,
  dgTitles,
  dgIndicator,
  dgColumnResize,
  dgColLines,
  dgRowLines,
  dgTabs,
  dgRowSelect,
  dgAlwaysShowSelection,
  dgConfirmDelete,
  dgCancelOnExit,
  dgMultiSelect,
  dgTitleClick,
  dgTitleHotTrack
};
using TDBGridOptions = Set<TDBGridOption>;

class PLATFORM_API TColumnTitle {
 public:
  const rtl::String& Caption() const { return caption_; }
  void SetCaption(const rtl::String& caption);

 private:
  friend class TColumn;
  explicit TColumnTitle(TColumn& column) : column_(column) {}
  TColumn& column_;
  rtl::String caption_;
};

class PLATFORM_API TColumn {
 public:
  explicit TColumn(TDBGrid& grid);
  TColumn(const TColumn&) = delete;
  TColumn& operator=(const TColumn&) = delete;

  const rtl::String& FieldName() const { return fieldName_; }
  void SetFieldName(const rtl::String& fieldName);
  TColumnTitle& Title() { return title_; }
  const TColumnTitle& Title() const { return title_; }
  // The field of the grid's data set this column shows, or nullptr.
  data::TField* Field() const;
  // The title as drawn: the caption set, else the field's display label, else the field name.
  rtl::String ShownTitle() const;
  // The width set, or else the default: wide enough for the field's display width and for
  // the title (64 without a field).
  int Width() const { return width_ >= 0 ? width_ : DefaultWidth(); }
  int DefaultWidth() const;
  void SetWidth(int width);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  // Position among the grid's columns.
  int Index() const;
  TDBGrid& Grid() const { return grid_; }

 private:
  friend class TColumnTitle;
  void Changed();

  TDBGrid& grid_;
  rtl::String fieldName_;
  TColumnTitle title_{*this};
  int width_ = -1;  // not set
  bool visible_ = true;
  bool readOnly_ = false;
};

// The width a grid gives a column of `field` (or of no field) titled `title`, in the default
// font: the field's display width in digits, at least the title's width.
PLATFORM_API int DefaultColumnWidth(const data::TField* field, const rtl::String& title);

class PLATFORM_API TDBGridColumns {
 public:
  explicit TDBGridColumns(TDBGrid& grid) : grid_(grid) {}
  TDBGridColumns(const TDBGridColumns&) = delete;
  TDBGridColumns& operator=(const TDBGridColumns&) = delete;

  int Count() const { return static_cast<int>(columns_.size()); }
  // EListError for an index outside 0 .. Count() - 1.
  TColumn* Items(int index) const;
  TColumn* operator[](int index) const { return Items(index); }
  // A new last column.
  TColumn* Add();
  void Delete(int index);
  void Clear();

 private:
  friend class TColumn;
  TDBGrid& grid_;
  std::vector<std::unique_ptr<TColumn>> columns_;
};

class PLATFORM_API TDBGrid : public TWinControl {
 public:
  explicit TDBGrid(rtl::TComponent* AOwner);
  VCL_CONTROL_CLASS(TDBGrid)

  data::TDataSource* DataSource() const { return dataSource_; }
  void SetDataSource(data::TDataSource* dataSource);
  TDBGridColumns& Columns() { return columns_; }
  const TDBGridColumns& Columns() const { return columns_; }
  TDBGridOptions Options() const { return options_; }
  void SetOptions(TDBGridOptions options);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

 private:
  data::TDataSource* dataSource_ = nullptr;
  TDBGridColumns columns_{*this};
  TDBGridOptions options_{dgEditing,      dgTitles,     dgIndicator,    dgColumnResize,
                          dgColLines,     dgRowLines,   dgTabs,         dgConfirmDelete,
                          dgCancelOnExit, dgTitleClick, dgTitleHotTrack};
  bool readOnly_ = false;
};

}  // namespace vcl
