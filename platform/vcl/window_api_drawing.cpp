// The window API's readers for drawing: what a host needs to draw a window's client area, a
// page control's tabs, a control's font and a data grid's columns and rows.
#include <string>
#include <vector>

#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/rtl/datetime_format.h"
#include "platform/rtl/numbers.h"
#include "platform/vcl/db_grid.h"
#include "platform/vcl/page_control.h"
#include "platform/vcl/window_api.h"
#include "platform/vcl/window_api_guard.h"

using namespace vcl;
using namespace vcl::window_api;

namespace {

// Reads a data set's rows as they are stored, so that drawing never moves its cursor or runs
// its scroll events (a handler may be walking the rows while the host draws).
class RowReader : public data::TDataSet {
 public:
  // Reaches TDataSet's Snapshot by naming it through this derived class, which is what access to a
  // protected member requires. The member pointer still belongs to TDataSet, so it can be applied
  // to any data set; no RowReader object is ever created.
  static data::DataPacket RowsOf(const data::TDataSet& dataSet) {
    return (dataSet.*(&RowReader::Snapshot))();
  }
};

// One column as the host sees it. The strings are its own copies, so pointers to them hold while
// the record lives; field is borrowed from the data set.
struct ShownColumn {
  rtl::String title;
  rtl::String fieldName;
  int width;
  data::TField* field;  // nullptr when the data set lacks it
};

// Either link may be missing: a grid without a data source, or a source without a data set, gives
// nullptr.
data::TDataSet* DataSetOf(const TDBGrid& grid) {
  data::TDataSource* source = grid.DataSource();
  return source != nullptr ? source->DataSet() : nullptr;
}

// The grid's visible columns; without columns of its own, one per visible field.
std::vector<ShownColumn> ColumnsOf(const TDBGrid& grid) {
  std::vector<ShownColumn> shown;
  data::TDataSet* dataSet = DataSetOf(grid);
  const auto& columns = grid.Columns();
  // Fields stand in only when the grid defines no columns at all. If it has columns and all are
  // hidden, the result is empty.
  if (columns.Count() == 0) {
    if (dataSet == nullptr) return shown;
    for (data::TField* field : dataSet->Fields())
      if (field->Visible())
        shown.push_back({field->DisplayLabel(), field->FieldName(),
                         DefaultColumnWidth(field, field->DisplayLabel()), field});
    return shown;
  }
  // A visible column whose field is missing is kept with a null field, so that the cells of a row
  // still line up with the titles from ZwEnumGridColumns.
  for (int i = 0; i < columns.Count(); ++i) {
    const TColumn& column = *columns[i];
    if (column.Visible())
      shown.push_back({column.ShownTitle(), column.FieldName(), column.Width(), column.Field()});
  }
  return shown;
}

// A stored value as the field shows it (the field's own text conversion, for any row).
rtl::String ShownText(const data::TField& field, const ole::Variant& value) {
  // Must come before the switch, whose conversions expect a value. A null memo or blob shows its
  // marker in lower case and one with content in upper case; other null values show as blank.
  if (value.IsNull() || value.IsEmpty()) {
    if (field.DataType() == data::ftMemo) return u"(memo)";
    if (field.DataType() == data::ftBlob) return u"(blob)";
    return {};
  }
  switch (field.DataType()) {
    case data::ftDate:
      return rtl::DateToStr(value.AsDateTime());
    case data::ftTime:
      return rtl::TimeToStr(value.AsDateTime());
    case data::ftDateTime:
    case data::ftTimeStamp:
      return rtl::DateTimeToStr(value.AsDateTime());
    // Two decimal types take different routes: ftBCD is converted as currency, ftFMTBcd further
    // down as a double.
    case data::ftBCD:
      return rtl::CurrToStr(value.AsCurrency());
    case data::ftFloat:
    case data::ftCurrency:
    case data::ftFMTBcd:
      return rtl::FloatToStr(value.AsDouble());
    case data::ftMemo:
      return u"(MEMO)";
    case data::ftBlob:
      return u"(BLOB)";
    default:
      return value.AsString();
  }
}

// The data set when it has rows to show (open), else nullptr.
data::TDataSet* OpenDataSetOf(const TDBGrid& grid) {
  // A closed data set is treated like none, so the grid readers report no rows instead of failing.
  data::TDataSet* dataSet = DataSetOf(grid);
  return dataSet != nullptr && dataSet->Active() ? dataSet : nullptr;
}

}  // namespace

extern "C" {

int32_t ZwGetClientSize(ZwHwnd handle, int32_t* width, int32_t* height) {
  return guarded(Thread::ui, [&]() -> int32_t {
    requireArgument(width);
    requireArgument(height);
    const TControl& target = control(handle);
    *width = target.ClientWidth();
    *height = target.ClientHeight();
    return ZW_OK;
  });
}

int32_t ZwGetTabVisible(ZwHwnd handle, int32_t* visible) {
  return guarded(Thread::ui, [&]() -> int32_t {
    requireArgument(visible);
    // A sheet outside any page control has no tab to show and reports 0.
    const auto& sheet = as<TTabSheet>(handle);
    *visible = sheet.PageControl() != nullptr && sheet.TabVisible() ? 1 : 0;
    return ZW_OK;
  });
}

int32_t ZwGetFont(ZwHwnd handle, ZwFontInfo* font) {
  return guarded(Thread::ui, [&]() -> int32_t {
    requireArgument(font);
    const TFont& own = control(handle).Font();
    const TFontStyles style = own.Style();
    font->size = own.Size();
    // The bits add up: bold and underline together give 1 | 4 = 5.
    font->style = (style.Contains(fsBold) ? 1 : 0) | (style.Contains(fsItalic) ? 2 : 0) |
                  (style.Contains(fsUnderline) ? 4 : 0) | (style.Contains(fsStrikeOut) ? 8 : 0);
    font->color = static_cast<int32_t>(own.Color());
    return ZW_OK;
  });
}

int32_t ZwEnumGridColumns(ZwHwnd handle, ZwGridColumnCallback callback, void* user) {
  return guarded(Thread::ui, [&]() -> int32_t {
    // The cast is needed because a function pointer does not convert to const void* by itself.
    requireArgument(reinterpret_cast<const void*>(callback));
    // The vector lives until the loop ends, so the title and field name pointers handed to the
    // callback stay good during each call.
    for (const ShownColumn& column : ColumnsOf(as<TDBGrid>(handle))) {
      const ZwGridColumn info{column.title.c_str(), column.fieldName.c_str(), column.width};
      if (callback(&info, user) == 0) break;
    }
    return ZW_OK;
  });
}

int32_t ZwGetGridRows(ZwHwnd handle, int32_t* rows, int32_t* current) {
  return guarded(Thread::ui, [&]() -> int32_t {
    data::TDataSet* dataSet = OpenDataSetOf(as<TDBGrid>(handle));
    if (rows != nullptr) *rows = dataSet != nullptr ? dataSet->RecordCount() : 0;
    if (current != nullptr) {
      // RecNo counts from 1 and the interface from 0: record 3 becomes row 2, while 0 or less
      // means no current row and becomes -1.
      const int recNo = dataSet != nullptr ? dataSet->RecNo() : -1;
      *current = recNo > 0 ? recNo - 1 : -1;
    }
    return ZW_OK;
  });
}

int32_t ZwEnumGridRows(ZwHwnd handle, int32_t first, int32_t count, ZwGridRowCallback callback, void* user) {
  return guarded(Thread::ui, [&]() -> int32_t {
    requireArgument(reinterpret_cast<const void*>(callback));
    if (first < 0 || count < 0) return ZW_E_BAD_ARGUMENT;
    const auto& grid = as<TDBGrid>(handle);
    data::TDataSet* dataSet = OpenDataSetOf(grid);
    if (dataSet == nullptr || count == 0) return ZW_OK;
    const std::vector<ShownColumn> columns = ColumnsOf(grid);

    if (dataSet->Filtered() && !dataSet->Filter().empty()) {
      // The stored rows are not the filtered view: only the current row can be read as shown.
      const int row = dataSet->RecNo() - 1;
      // At most one row is delivered. With RecNo 4 the row is 3, so a request for rows 0 to 9 gets
      // it and one for rows 5 to 9 gets nothing, still with ZW_OK.
      if (row < 0 || row < first || row >= first + count) return ZW_OK;
      std::vector<rtl::String> cells;
      for (const ShownColumn& column : columns)
        cells.push_back(column.field != nullptr ? column.field->DisplayText() : rtl::String());
      std::vector<const char16_t*> pointers;
      for (const auto& cell : cells) pointers.push_back(cell.c_str());
      // The return value does not matter here, as no further row follows.
      callback(row, pointers.data(), static_cast<int32_t>(pointers.size()), user);
      return ZW_OK;
    }

    // Held in a local for the whole loop, because the loop walks its rows by reference.
    const data::DataPacket packet = RowReader::RowsOf(*dataSet);
    std::vector<int> sourceColumn;
    // Stored values follow the packet's field definitions, not the order of the grid's columns, so
    // each column's position is looked up by name once, ahead of the rows. -1 marks a column
    // without a field.
    for (const ShownColumn& column : columns)
      sourceColumn.push_back(column.field != nullptr ? packet.fieldDefs.IndexOf(column.fieldName) : -1);
    int32_t row = 0;
    for (const data::RecordBuffer& stored : packet.rows) {
      // Skipped before anything is counted, so deleted rows take up no row number.
      if (stored.status == data::usDeleted) continue;
      if (row >= first + count) break;
      // row is raised for each remaining record, delivered or not. With first 2 and count 2, rows
      // 0 and 1 are skipped, 2 and 3 are delivered, and the test above ends the loop at 4.
      if (row++ < first) continue;
      std::vector<rtl::String> cells;
      std::vector<const char16_t*> pointers;
      cells.reserve(columns.size());
      for (size_t c = 0; c < columns.size(); ++c) {
        const int at = sourceColumn[c];
        // A column without a field, or a record with fewer values than the definitions, gives a
        // blank cell, so each row has one cell per column.
        cells.push_back(at >= 0 && static_cast<size_t>(at) < stored.values.size()
                            ? ShownText(*columns[c].field, stored.values[static_cast<size_t>(at)])
                            : rtl::String());
      }
      // Taken only once cells is complete: adding a string could move the earlier ones and leave
      // their pointers dangling.
      for (const auto& cell : cells) pointers.push_back(cell.c_str());
      // row has already moved on to the next number, so row - 1 is the one being delivered.
      if (callback(row - 1, pointers.data(), static_cast<int32_t>(pointers.size()), user) == 0) break;
    }
    return ZW_OK;
  });
}

}  // extern "C"
