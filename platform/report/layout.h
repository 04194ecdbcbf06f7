#pragma once
// The design of a report as its layout file describes it: the page, the bands and their
// objects, in millimetres from the top left of the printable area.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/report/preview_options.h"
#include "platform/report/text_template.h"
#include "platform/rtl/types.h"

namespace report::layout {

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  // From a platform colour, which keeps red in its lowest byte (15329769 is 233, 233, 233).
  static Rgb FromColor(std::int64_t color);
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Font {
  rtl::String family = u"Arial";
  double sizePt = 10;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  Rgb color;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };
// WhenOverlapped: the object moves down when an object above it grows into it.
enum class ShiftMode { Never, WhenOverlapped };

// "(<LINE> MOD m)<>r" or "(<LINE> MOD m)=r" over the band's line counter.
struct LineCondition {
  int modulus = 2;
  int remainder = 0;
  bool equal = false;
  bool Matches(int line) const { return ((line % modulus) == remainder) == equal; }
};

struct Highlight {
  LineCondition condition;
  Rgb fill;
};

enum class ObjectKind { Text, Picture };

struct Object {
  ObjectKind kind = ObjectKind::Text;
  rtl::String name;
  double left = 0, top = 0, width = 0, height = 0;
  // text
  TextTemplate text;
  Font font;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool stretch = false;  // grows to the height of its text
  ShiftMode shift = ShiftMode::Never;
  bool htmlTags = false;
  bool wordWrap = true;
  double gapX = 2 * 25.4 / 96;  // the platform's text insets: 2 and 1 screen pixels
  double gapY = 1 * 25.4 / 96;
  std::optional<Rgb> fill;
  std::optional<Highlight> highlight;
  // picture: an image field of a data set
  rtl::String dataSet;
  rtl::String field;
  bool center = true;
  bool transparent = false;
};

enum class BandKind { PageHeader, PageFooter, MasterData };

struct Band {
  BandKind kind = BandKind::MasterData;
  rtl::String name;
  rtl::String dataSet;  // master data only
  double height = 0;
  bool stretch = false;
  bool allowSplit = false;
  std::vector<Object> objects;
};

struct Layout {
  rtl::String name;
  double pageWidth = 0, pageHeight = 0;
  double marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
  rtl::String printer;
  TPreviewOptions preview;
  std::vector<rtl::String> dataSets;
  // Category name and its variables, as the layout lists them.
  std::vector<std::pair<rtl::String, std::vector<rtl::String>>> variables;
  std::vector<Band> bands;

  const Band* PageHeader() const;
  const Band* PageFooter() const;
};

// Reads and checks a layout (JSON, UTF-8): unknown keys, missing values, expressions naming a
// data set or variable the layout does not declare. Raises EReportError saying where.
Layout ParseLayout(std::string_view json);

}  // namespace report::layout
