/*
 * Walks a window's control tree depth first and turns it into nested JSON objects. PictureOf reads
 * the top control, Describe adds the properties its kind has, and ChildrenOf calls Describe again
 * for each child. The enumeration callbacks capture nothing and receive the JSON array to fill
 * through their user pointer. A property whose call fails is mostly left out, so one failing
 * control does not spoil the picture.
 */
#include "host/ui/window_picture.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/utf.h"

namespace host::ui {
namespace {

using nlohmann::json;

// More rows than any grid of the module shows at once, few enough to send on every change.
constexpr int32_t kGridRowsSent = 1000;

// Asks twice: first without a buffer for the length, then with room for the terminator, which the
// resize drops. A text of 5 units uses a buffer of 6 and ends with 5. A failed call gives the same
// empty string as an empty text.
std::string TextOf(ZwHwnd control) {
  int32_t needed = 0;
  if (ZwGetText(control, nullptr, 0, &needed) != ZW_OK) return {};
  std::u16string text(static_cast<size_t>(needed) + 1, u'\0');
  if (ZwGetText(control, text.data(), needed + 1, &needed) != ZW_OK) return {};
  text.resize(static_cast<size_t>(needed));
  return rtl::ToUtf8(text);
}

std::string ItemText(ZwHwnd combo, int32_t index) {
  int32_t needed = 0;
  if (ZwGetItemText(combo, index, nullptr, 0, &needed) != ZW_OK) return {};
  std::u16string text(static_cast<size_t>(needed) + 1, u'\0');
  if (ZwGetItemText(combo, index, text.data(), needed + 1, &needed) != ZW_OK) return {};
  text.resize(static_cast<size_t>(needed));
  return rtl::ToUtf8(text);
}

json GridOf(ZwHwnd grid) {
  json columns = json::array();
  ZwEnumGridColumns(
      grid,
      [](const ZwGridColumn* column, void* user) -> int32_t {
        static_cast<json*>(user)->push_back(
            {{"title", rtl::ToUtf8(column->title)}, {"width", column->width}});
        return 1;
      },
      &columns);
  int32_t total = 0;
  // Sent as -1, with a total of 0, if the call below fills in neither, since its status is not
  // checked.
  int32_t current = -1;
  ZwGetGridRows(grid, &total, &current);
  json rows = json::array();
  // The rows are capped but the total is not: a grid of 2500 rows asks for 1000 and still reports
  // 2500.
  ZwEnumGridRows(
      grid, 0, kGridRowsSent,
      [](int32_t, const char16_t* const* cells, int32_t count, void* user) -> int32_t {
        json row = json::array();
        for (int32_t i = 0; i < count; ++i) row.push_back(rtl::ToUtf8(cells[i]));
        static_cast<json*>(user)->push_back(std::move(row));
        return 1;
      },
      &rows);
  return {{"columns", std::move(columns)}, {"rows", std::move(rows)}, {"total", total}, {"current", current}};
}

json Describe(const ZwControlInfo& info);

json ChildrenOf(ZwHwnd parent) {
  json children = json::array();
  ZwEnumChildren(
      parent,
      [](const ZwControlInfo* child, void* user) -> int32_t {
        static_cast<json*>(user)->push_back(Describe(*child));
        return 1;
      },
      &children);
  return children;
}

json Describe(const ZwControlInfo& info) {
  const ZwHwnd h = info.handle;
  // A view makes the comparisons below test the characters of the kind, not pointers.
  const std::string_view kind = info.kind;
  json c = {{"h", h},
            {"kind", info.kind},
            {"cls", info.class_name},
            {"name", rtl::ToUtf8(info.name)},
            {"x", info.left},
            {"y", info.top},
            {"w", info.width},
            {"ht", info.height},
            {"visible", info.visible != 0},
            {"enabled", info.enabled != 0},
            {"text", TextOf(h)}};
  ZwFontInfo font{};
  if (ZwGetFont(h, &font) == ZW_OK)
    c["font"] = {{"size", font.size}, {"style", font.style}, {"color", font.color}};
  // The key appears only on a focused control; its absence means not focused or not known.
  int32_t focused = 0;
  if (ZwGetFocused(h, &focused) == ZW_OK && focused != 0) c["focused"] = true;
  // Shared by the readings below. Each stores it only after its own call succeeded, so a value
  // left by an earlier one is never sent.
  int32_t value = 0;
  if (kind == "TCheckBox" && ZwGetChecked(h, &value) == ZW_OK) c["checked"] = value;
  if ((kind == "TComboBox" || kind == "TPageControl") && ZwGetItemIndex(h, &value) == ZW_OK)
    c["index"] = value;
  if (kind == "TComboBox" && ZwGetItemCount(h, &value) == ZW_OK) {
    json items = json::array();
    for (int32_t i = 0; i < value; ++i) items.push_back(ItemText(h, i));
    c["items"] = std::move(items);
  }
  if (kind == "TTabSheet" && ZwGetTabVisible(h, &value) == ZW_OK) c["tab"] = value != 0;
  ZwGaugeState gauge{};
  if (kind == "TGauge" && ZwGetGauge(h, &gauge) == ZW_OK)
    c["gauge"] = {{"min", gauge.min_value},        {"max", gauge.max_value},   {"progress", gauge.progress},
                  {"percent", gauge.percent_done}, {"fore", gauge.fore_color}, {"back", gauge.back_color}};
  if (kind == "TDBGrid") c["grid"] = GridOf(h);
  int32_t width = 0;
  int32_t height = 0;
  if (ZwGetClientSize(h, &width, &height) == ZW_OK) {
    c["cw"] = width;
    c["ch"] = height;
  }
  // The recursion ends at a control without children, which gets no "children" key instead of an
  // empty array.
  json children = ChildrenOf(h);
  if (!children.empty()) c["children"] = std::move(children);
  return c;
}

}  // namespace

json PictureOf(ZwHwnd window) {
  ZwControlInfo info{};
  // Null stands for a window that cannot be read at all, which differs from a window without
  // children.
  if (ZwGetControlInfo(window, &info) != ZW_OK) return nullptr;
  return Describe(info);
}

}  // namespace host::ui
