// Reading a layout file into the report's design, strictly: a key it does not know is a typo
// in the layout, and a report printed from a mistyped layout would only look wrong.
#include <cmath>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/report/layout.h"
#include "platform/report/report_error.h"
#include "platform/rtl/utf.h"

namespace report::layout {
namespace {

using json = nlohmann::json;
using rtl::String;

// A CSS pixel is 1/96 inch and a point 1/72 inch, so the factor is 72 / 96.
constexpr double kPointsPerPixel = 0.75;  // the layout's "px" font sizes are CSS pixels

[[noreturn]] void fail(const std::string& path, const std::string& message) {
  throw EReportError(rtl::FromUtf8("Report layout: " + path + ": " + message));
}

// One JSON object of the layout: typed reads by key, and a check that no key was left unread.
class Node {
 public:
  // The node keeps a reference to the value, so the parsed document must outlive it. The path
  // serves messages only, for example "report.bands[0].objects[2]".
  Node(const json& value, std::string path) : value_(value), path_(std::move(path)) {
    if (!value_.is_object()) fail(path_, "an object is expected");
  }

  const std::string& path() const { return path_; }
  // Does not mark the key as read: a key that is only tested here still counts as unknown in
  // finish.
  bool has(const char* key) const { return value_.contains(key); }

  // The typed reads fetch their value here, which is what records the key for finish. The
  // reference returned points into the document.
  const json& required(const char* key) {
    used_.insert(key);
    const auto it = value_.find(key);
    if (it == value_.end()) fail(path_, std::string("'") + key + "' is missing");
    return *it;
  }

  double number(const char* key) {
    const json& v = required(key);
    if (!v.is_number() || !std::isfinite(v.get<double>()))
      fail(path_, std::string("'") + key + "' must be a number");
    return v.get<double>();
  }
  double number(const char* key, double fallback) { return has(key) ? number(key) : fallback; }

  // Zero passes; a caller that needs more checks it itself, as readObject does for the width.
  double length(const char* key) {
    const double v = number(key);
    if (v < 0) fail(path_, std::string("'") + key + "' must not be negative");
    return v;
  }
  double length(const char* key, double fallback) { return has(key) ? length(key) : fallback; }

  // A number written with a fraction, such as 100.0, is a floating-point value to the JSON library
  // and is refused.
  int integer(const char* key) {
    const json& v = required(key);
    if (!v.is_number_integer()) fail(path_, std::string("'") + key + "' must be an integer");
    return v.get<int>();
  }
  // The bounds are tested on the 64-bit value, so what FromColor receives here fits in three
  // bytes.
  std::int64_t color(const char* key) {
    const json& v = required(key);
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 0xFFFFFF)
      fail(path_, std::string("'") + key + "' must be a colour from 0 to 16777215");
    return v.get<std::int64_t>();
  }

  // Only a missing key gives the fallback; a key present with null or 0 is refused.
  bool flag(const char* key, bool fallback) {
    if (!has(key)) return fallback;
    const json& v = required(key);
    if (!v.is_boolean()) fail(path_, std::string("'") + key + "' must be true or false");
    return v.get<bool>();
  }

  String text(const char* key) {
    const json& v = required(key);
    if (!v.is_string()) fail(path_, std::string("'") + key + "' must be a string");
    return rtl::FromUtf8(v.get<std::string>());
  }
  String text(const char* key, const String& fallback) { return has(key) ? text(key) : fallback; }

  // An empty list is accepted, and order and duplicates are kept as written.
  std::vector<String> texts(const char* key) {
    const json& v = required(key);
    if (!v.is_array()) fail(path_, std::string("'") + key + "' must be a list of strings");
    std::vector<String> out;
    for (const json& item : v) {
      if (!item.is_string()) fail(path_, std::string("'") + key + "' must be a list of strings");
      out.push_back(rtl::FromUtf8(item.get<std::string>()));
    }
    return out;
  }

  // One of the names, as an index into them.
  template <std::size_t N>
  int choice(const char* key, const char* const (&names)[N], int fallback) {
    // The callers that need an enum cast the index to it, so the names they pass must stand in the
    // order of its enumerators.
    if (!has(key)) return fallback;
    const json& v = required(key);
    if (v.is_string())
      for (std::size_t i = 0; i < N; ++i)
        if (v.get<std::string>() == names[i]) return static_cast<int>(i);
    // Reached for a value that is not a string as well as for an unknown name; the message lists
    // the valid ones, for example "pt, px".
    std::string list;
    for (const char* name : names) list += std::string(list.empty() ? "" : ", ") + name;
    fail(path_, std::string("'") + key + "' must be one of " + list);
  }

  // The child keeps its own record of read keys, so it needs its own finish; the parent's finish
  // does not look inside it.
  Node child(const char* key) { return Node(required(key), path_ + "." + key); }

  // Must follow the last read of the node, since a key not yet read is reported as unknown. This
  // also refuses a known key in the wrong place, such as 'dataSet' on a text object.
  void finish() const {
    for (auto it = value_.begin(); it != value_.end(); ++it)
      if (!used_.count(it.key())) fail(path_, "unknown key '" + it.key() + "'");
  }

 private:
  const json& value_;
  std::string path_;
  std::set<std::string> used_;
};

std::string describe(const Object& object, const std::string& path) {
  return object.name.empty() ? path : rtl::ToUtf8(object.name);
}

// Squeezes out the spaces and raises the letters to upper case, then reads from left to right with
// i as the position. "(<Line> mod 2) = 0" becomes "(<LINE>MOD2)=0" and gives modulus 2, equal true
// and remainder 0.
LineCondition parseCondition(const String& text, const std::string& path) {
  std::string s;
  for (const rtl::Char c : text) {
    if (c == u' ') continue;
    // A character outside ASCII becomes '?', which no later step accepts; a plain cast could cut
    // it down to a valid letter.
    s += (c >= u'a' && c <= u'z') ? static_cast<char>(c - 32) : static_cast<char>(c < 128 ? c : '?');
  }
  const std::string prefix = "(<LINE>MOD";
  // fail never returns; the declared return type only lets the parser write "return bad()" at each
  // exit.
  const auto bad = [&]() -> LineCondition {
    fail(path,
         "condition '" + rtl::ToUtf8(text) + "' is not of the form (<LINE> MOD n)<>k or (<LINE> MOD n)=k");
  };
  // Searching backwards from position 0 tests the start of the string and nothing else.
  if (s.rfind(prefix, 0) != 0) return bad();
  std::size_t i = prefix.size();
  // Takes at most six digits, so the value stays within 999999 and fits an int. A seventh digit is
  // left in place and fails the check that follows. Returns false when there is no digit at all.
  const auto readNumber = [&](int& out) {
    const std::size_t start = i;
    out = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 6) out = out * 10 + (s[i++] - '0');
    return i > start;
  };
  LineCondition condition;
  // A remainder by zero has no value, so "MOD 0" is refused along with a missing number.
  if (!readNumber(condition.modulus) || condition.modulus == 0) return bad();
  if (i >= s.size() || s[i++] != ')') return bad();
  // i may already equal the length here; compare then sees an empty piece, both tests fail and the
  // text is refused without a range error.
  if (s.compare(i, 2, "<>") == 0) {
    condition.equal = false;
    i += 2;
  } else if (s.compare(i, 1, "=") == 0) {
    condition.equal = true;
    i += 1;
  } else {
    return bad();
  }
  // The number must end the text, so anything written after it is refused.
  if (!readNumber(condition.remainder) || i != s.size()) return bad();
  return condition;
}

Font readFont(Node node) {
  Font font;
  // Without a 'name' the font keeps the family that Font starts with.
  font.family = node.text("name", font.family);
  const double size = node.number("size");
  static const char* const kUnits[] = {"pt", "px"};
  const int unit = node.choice("unit", kUnits, 0);
  // 16 px becomes 16 * 0.75 = 12 pt. The range check below applies to points, so 1333 px (999.75
  // pt) still passes and 1334 px does not.
  font.sizePt = unit == 1 ? size * kPointsPerPixel : size;
  if (font.sizePt <= 0 || font.sizePt > 1000) fail(node.path(), "'size' is out of range");
  font.bold = node.flag("bold", false);
  font.italic = node.flag("italic", false);
  font.underline = node.flag("underline", false);
  if (node.has("color")) font.color = Rgb::FromColor(node.color("color"));
  node.finish();
  return font;
}

// The kind is read first because it decides which other keys are read. A key of the other kind
// stays unread, so finish refuses it, as with 'font' on a picture.
Object readObject(Node node) {
  Object object;
  static const char* const kKinds[] = {"text", "picture"};
  // choice would quietly take "text" for a missing kind; asking for the key here turns that into
  // an error.
  if (!node.has("kind")) node.required("kind");
  object.kind = static_cast<ObjectKind>(node.choice("kind", kKinds, 0));
  object.name = node.text("name", u"");
  object.left = node.length("left");
  object.top = node.length("top");
  object.width = node.length("width");
  object.height = node.length("height");
  // Only the width must be above zero; a height of 0 is accepted.
  if (object.width <= 0) fail(node.path(), "'width' must be positive");
  if (object.kind == ObjectKind::Text) {
    // The name has to be read before this, since describe prefers it to the path as the label
    // handed to Parse.
    object.text = TextTemplate::Parse(node.text("text"), rtl::FromUtf8(describe(object, node.path())));
    if (node.has("font")) object.font = readFont(node.child("font"));
    static const char* const kH[] = {"left", "center", "right"};
    static const char* const kV[] = {"top", "center", "bottom"};
    static const char* const kShift[] = {"never", "whenOverlapped"};
    object.hAlign = static_cast<HAlign>(node.choice("hAlign", kH, 0));
    object.vAlign = static_cast<VAlign>(node.choice("vAlign", kV, 0));
    object.shift = static_cast<ShiftMode>(node.choice("shift", kShift, 0));
    object.stretch = node.flag("stretch", false);
    object.htmlTags = node.flag("htmlTags", false);
    object.wordWrap = node.flag("wordWrap", true);
    object.gapX = node.length("gapX", object.gapX);
    object.gapY = node.length("gapY", object.gapY);
    // The gap counts on both sides: in a width of 10, a gapX of 5 leaves nothing and is refused,
    // while 4.9 leaves 0.2. A gap left at its default is checked as well.
    if (2 * object.gapX >= object.width) fail(node.path(), "'gapX' leaves no room for the text");
    if (node.has("fill")) object.fill = Rgb::FromColor(node.color("fill"));
    if (node.has("highlight")) {
      Node h = node.child("highlight");
      Highlight highlight;
      highlight.condition = parseCondition(h.text("condition"), h.path());
      highlight.fill = Rgb::FromColor(h.color("fill"));
      h.finish();
      object.highlight = highlight;
    }
  } else {
    object.dataSet = node.text("dataSet");
    object.field = node.text("field");
    object.center = node.flag("center", true);
    object.transparent = node.flag("transparent", false);
  }
  node.finish();
  return object;
}

// Reads the band's own keys, then its objects in the order of the list, which is kept in
// band.objects.
Band readBand(Node node) {
  Band band;
  static const char* const kKinds[] = {"pageHeader", "pageFooter", "masterData"};
  // As in readObject, a missing kind must be an error and not the first name of the list.
  if (!node.has("kind")) node.required("kind");
  band.kind = static_cast<BandKind>(node.choice("kind", kKinds, 0));
  band.name = node.text("name", u"");
  band.height = node.length("height");
  band.stretch = node.flag("stretch", false);
  band.allowSplit = node.flag("allowSplit", false);
  // A header or footer does not read this key, so one that carries it is refused by finish.
  if (band.kind == BandKind::MasterData) band.dataSet = node.text("dataSet");
  // A band without the key is valid and simply has no objects; a key with anything but a list is
  // an error.
  if (node.has("objects")) {
    const json& objects = node.required("objects");
    if (!objects.is_array()) fail(node.path(), "'objects' must be a list");
    for (std::size_t i = 0; i < objects.size(); ++i)
      band.objects.push_back(
          readObject(Node(objects[i], node.path() + ".objects[" + std::to_string(i) + "]")));
  }
  node.finish();
  return band;
}

bool contains(const std::vector<String>& names, const String& name) {
  for (const String& n : names)
    if (n == name) return true;
  return false;
}

// Every data set and variable a text or picture names must be declared by the layout.
void checkReferences(const Layout& layout) {
  // The names of all categories go into one list, so a variable may be declared in any category
  // and the category plays no part in the lookup.
  std::vector<String> variables;
  for (const auto& [category, names] : layout.variables)
    variables.insert(variables.end(), names.begin(), names.end());
  // Returns quietly when the data set is declared and throws when it is not.
  const auto undeclaredDataSet = [&](const String& dataSet, const String& where) {
    if (!contains(layout.dataSets, dataSet))
      throw EReportError(u"Report layout: " + where + u" uses the undeclared data set \"" + dataSet + u"\"");
  };
  for (const Band& band : layout.bands) {
    if (band.kind == BandKind::MasterData) undeclaredDataSet(band.dataSet, band.name);
    for (const Object& object : band.objects) {
      if (object.kind == ObjectKind::Picture) undeclaredDataSet(object.dataSet, object.name);
      for (const TextSegment& segment : object.text.segments) {
        if (segment.kind == TextSegment::Kind::Field) undeclaredDataSet(segment.dataSet, object.name);
        if (segment.kind == TextSegment::Kind::Variable && !contains(variables, segment.text))
          throw EReportError(u"Report layout: " + object.name + u" uses the undeclared variable \"" +
                             segment.text + u"\"");
      }
    }
  }
}

// Reads the sections one after another and throws at the first problem, so the caller gets a
// complete layout or none.
Layout readLayout(Node root) {
  Layout layout;
  layout.name = root.text("report");
  {
    Node page = root.child("page");
    layout.pageWidth = page.length("width");
    layout.pageHeight = page.length("height");
    Node margins = page.child("margins");
    layout.marginLeft = margins.length("left");
    layout.marginTop = margins.length("top");
    layout.marginRight = margins.length("right");
    layout.marginBottom = margins.length("bottom");
    margins.finish();
    page.finish();
    // Exactly zero is refused too: a page width of 210 with side margins of 105 each leaves
    // nothing to print on.
    if (layout.pageWidth - layout.marginLeft - layout.marginRight <= 0 ||
        layout.pageHeight - layout.marginTop - layout.marginBottom <= 0)
      fail(page.path(), "the margins leave no printable area");
  }
  layout.printer = root.text("printer", u"");
  if (root.has("preview")) {
    Node preview = root.child("preview");
    layout.preview.AllowEdit = preview.flag("allowEdit", false);
    // Without 'zoom' or 'buttons' the preview keeps the values it starts with.
    if (preview.has("zoom")) layout.preview.Zoom = preview.integer("zoom");
    if (preview.has("buttons")) layout.preview.Buttons = preview.texts("buttons");
    preview.finish();
  }
  if (root.has("dataSets")) layout.dataSets = root.texts("dataSets");
  if (root.has("variables")) {
    const json& categories = root.required("variables");
    if (!categories.is_array()) fail(root.path(), "'variables' must be a list");
    for (std::size_t i = 0; i < categories.size(); ++i) {
      Node category(categories[i], root.path() + ".variables[" + std::to_string(i) + "]");
      layout.variables.emplace_back(category.text("category"), category.texts("names"));
      category.finish();
    }
  }
  // The key is required, but an empty list passes.
  const json& bands = root.required("bands");
  if (!bands.is_array()) fail(root.path(), "'bands' must be a list");
  for (std::size_t i = 0; i < bands.size(); ++i) {
    Band band = readBand(Node(bands[i], root.path() + ".bands[" + std::to_string(i) + "]"));
    // layout.bands holds only the bands before this one, so a second header finds the first. The
    // test must stay ahead of push_back, or the first header would find itself and be refused.
    if ((band.kind == BandKind::PageHeader && layout.PageHeader()) ||
        (band.kind == BandKind::PageFooter && layout.PageFooter()))
      fail(root.path() + ".bands[" + std::to_string(i) + "]", "a page has one header and one footer");
    layout.bands.push_back(std::move(band));
  }
  root.finish();
  // Has to wait until the data sets, the variables and the bands have all been read.
  checkReferences(layout);
  return layout;
}

}  // namespace

// Splits the number from its lowest byte upwards: 0x030201 gives the members 1, 2 and 3 in that
// order. Bits above the 24th are dropped.
Rgb Rgb::FromColor(std::int64_t color) {
  return Rgb{static_cast<std::uint8_t>(color & 0xFF), static_cast<std::uint8_t>((color >> 8) & 0xFF),
             static_cast<std::uint8_t>((color >> 16) & 0xFF)};
}

// Returns the first header, or null when there is none. The pointer leads into bands, so adding a
// band can make it invalid.
const Band* Layout::PageHeader() const {
  for (const Band& band : bands)
    if (band.kind == BandKind::PageHeader) return &band;
  return nullptr;
}

const Band* Layout::PageFooter() const {
  for (const Band& band : bands)
    if (band.kind == BandKind::PageFooter) return &band;
  return nullptr;
}

// The document lives here for the whole of readLayout, because the nodes only refer to it.
Layout ParseLayout(std::string_view text) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::parse_error& e) {
    throw EReportError(rtl::FromUtf8(std::string("Report layout is not valid JSON: ") + e.what()));
  }
  try {
    return readLayout(Node(document, "report"));
  } catch (const json::exception& e) {
    // Covers errors the JSON library raises while values are read; those thrown by fail pass
    // through unchanged.
    throw EReportError(rtl::FromUtf8(std::string("Report layout: ") + e.what()));
  }
}

}  // namespace report::layout
