/*
 * Lays text out with pango for a box and records where each line falls, in points. Both public
 * entry points lead to one private routine that builds the layout, sets its text, font, underline
 * and wrapping, and then has the result measure itself. Descriptions of fonts are kept in the
 * shaper and reused between calls. A finished text can produce a second layout of itself without
 * tag styles, measured afresh because different glyph widths may move the line breaks.
 */
#include "platform/report/text_shaper.h"

#include <pango/pangocairo.h>

#include "platform/rtl/utf.h"

namespace report::render {
namespace {

// Fonts of the original platform and the metric-compatible faces that stand in for them here.
const char* familyFor(const rtl::String& name) {
  // Matched exactly, case included. A name not listed gives null, and fontFor then passes the name
  // itself to pango.
  static const std::pair<const char16_t*, const char*> kFaces[] = {
      {u"Arial", "Liberation Sans"},
      {u"MS Sans Serif", "Liberation Sans"},
      {u"Arial Narrow", "Liberation Sans Narrow"},
      {u"Times New Roman", "Liberation Serif"},
      {u"Courier New", "Liberation Mono"},
  };
  for (const auto& [from, to] : kFaces)
    if (name == from) return to;
  return nullptr;
}

// Pango counts 1024 units to a device unit, which is one point here: 12288 becomes 12.0.
double points(int pangoUnits) { return static_cast<double>(pangoUnits) / PANGO_SCALE; }

PangoAlignment alignmentOf(layout::HAlign align) {
  switch (align) {
    case layout::HAlign::Center:
      return PANGO_ALIGN_CENTER;
    case layout::HAlign::Right:
      return PANGO_ALIGN_RIGHT;
    case layout::HAlign::Left:
      break;
  }
  return PANGO_ALIGN_LEFT;
}

}  // namespace

// One cached font. The description is a raw pointer freed only by the shaper's destructor, so
// copies of an entry, as when the vector grows, share it.
struct TextShaper::FontEntry {
  rtl::String family;
  double sizePt;
  bool bold, italic;
  PangoFontDescription* description;
};

// Gives up the one layout reference this object owns; copying is disabled, so it cannot be
// released twice.
ShapedText::~ShapedText() {
  if (layout_ != nullptr) g_object_unref(layout_);
}

// The recorded offsets are bytes, not characters, and index the layout's own UTF-8 text. An index
// past the last line throws std::out_of_range.
std::string ShapedText::LineText(std::size_t index) const {
  const LineBox& line = lines_.at(index);
  const char* text = pango_layout_get_text(layout_);
  std::string out(text + line.start, static_cast<std::size_t>(line.length));
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Rebuilds the line boxes from the layout. It reads width_, align_ and wrap_, so these must be set
// before the call.
void ShapedText::measure() {
  lines_.clear();
  PangoLayoutIter* iter = pango_layout_get_iter(layout_);
  do {
    int top = 0, bottom = 0;
    pango_layout_iter_get_line_yrange(iter, &top, &bottom);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    const PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    LineBox box;
    box.top = points(top);
    box.bottom = points(bottom);
    box.baseline = points(pango_layout_iter_get_baseline(iter));
    box.x = points(logical.x);
    // A wrapped layout knows its width and aligns its own lines. An unwrapped one has no width, so
    // the shift is added here: a 150 pt line in a 200 pt box moves 25 when centred and 50 when
    // right-aligned. A line wider than the box gets a negative shift and sticks out on the left.
    if (!wrap_) {
      const double room = width_ - points(logical.width);
      if (align_ == layout::HAlign::Center) box.x += room / 2;
      if (align_ == layout::HAlign::Right) box.x += room;
    }
    box.start = line->start_index;
    box.length = line->length;
    lines_.push_back(box);
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  height_ = lines_.empty() ? 0 : lines_.back().bottom;
}

std::shared_ptr<const ShapedText> ShapedText::Unstyled() const {
  auto plain = std::make_shared<ShapedText>();
  plain->layout_ = pango_layout_copy(layout_);
  // The copied layout brings the tag attributes along, and setting a new list, even null, replaces
  // them. The font's own underline was in that list as well, so it is put back.
  PangoAttrList* attributes = nullptr;
  if (underline_) {
    attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  }
  pango_layout_set_attributes(plain->layout_, attributes);
  // The layout holds its own reference to the list, so the local one is released.
  if (attributes != nullptr) pango_attr_list_unref(attributes);
  plain->width_ = width_;
  plain->align_ = align_;
  plain->wrap_ = wrap_;
  plain->underline_ = underline_;
  plain->measure();
  return plain;
}

TextShaper::TextShaper() {
  context_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
  // Measuring and drawing must agree to the fraction of a point: no hinting, no rounding.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context_, options);
  cairo_font_options_destroy(options);
  // At 72 dots per inch a device unit equals a point, which points() relies on.
  pango_cairo_context_set_resolution(context_, 72);
  pango_context_set_round_glyph_positions(context_, FALSE);
}

// Layouts keep their own reference to the context and their own copy of the font description, so
// shaped texts may outlive the shaper.
TextShaper::~TextShaper() {
  for (FontEntry& entry : fonts_) pango_font_description_free(entry.description);
  g_object_unref(context_);
}

// Searches the fonts seen so far and adds a missing one. The pointer stays owned by fonts_;
// callers must not free it. Underline is not part of the key, because shape() applies it as a text
// attribute.
PangoFontDescription* TextShaper::fontFor(const layout::Font& font) {
  for (const FontEntry& entry : fonts_)
    if (entry.family == font.family && entry.sizePt == font.sizePt && entry.bold == font.bold &&
        entry.italic == font.italic)
      return entry.description;
  PangoFontDescription* description = pango_font_description_new();
  const char* face = familyFor(font.family);
  // The temporary UTF-8 string lives until the end of this statement, and pango copies the name.
  pango_font_description_set_family(description, face ? face : rtl::ToUtf8(font.family).c_str());
  // An absolute size is in device units times PANGO_SCALE, so 10 pt is 10240 with no scaling by
  // resolution.
  pango_font_description_set_absolute_size(description, font.sizePt * PANGO_SCALE);
  pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  fonts_.push_back(FontEntry{font.family, font.sizePt, font.bold, font.italic, description});
  return description;
}

ShapedTextPtr TextShaper::ShapePlain(rtl::StringView text, const layout::Font& font, double width,
                                     layout::HAlign align, bool wrap) {
  return shape(rtl::ToUtf8(text), nullptr, font, width, align, wrap);
}

ShapedTextPtr TextShaper::ShapeRuns(const std::vector<TextRun>& runs, const layout::Font& font, double width,
                                    layout::HAlign align, bool wrap) {
  // A single run without style has nothing to mark up and takes the plain path, skipping the
  // markup parser.
  const bool styled = runs.size() > 1 || (runs.size() == 1 && runs[0].style != TextStyle{});
  if (!styled)
    return shape(runs.empty() ? std::string() : rtl::ToUtf8(runs[0].text), nullptr, font, width, align, wrap);
  return shape({}, &runs, font, width, align, wrap);
}

// Uses runs when given and ignores utf8 then; otherwise utf8 is the text.
ShapedTextPtr TextShaper::shape(const std::string& utf8, const std::vector<TextRun>* runs,
                                const layout::Font& font, double width, layout::HAlign align, bool wrap) {
  auto shaped = std::make_shared<ShapedText>();
  PangoLayout* layout = pango_layout_new(context_);
  // Handed over at once, so the destructor releases the layout if a later step throws.
  shaped->layout_ = layout;
  pango_layout_set_font_description(layout, fontFor(font));

  PangoAttrList* attributes = nullptr;
  if (runs != nullptr) {
    const std::string markup = RunsToMarkup(*runs);
    char* text = nullptr;
    if (pango_parse_markup(markup.data(), static_cast<int>(markup.size()), 0, &attributes, &text, nullptr,
                           nullptr)) {
      pango_layout_set_text(layout, text, -1);
    } else {
      // Markup made from runs always parses; should pango ever differ, the words still print.
      const std::string plain = rtl::ToUtf8(RunsToPlainText(*runs));
      pango_layout_set_text(layout, plain.data(), static_cast<int>(plain.size()));
    }
    // The parser allocated this buffer and the layout has copied it. After a failed parse it is
    // still null, which g_free accepts.
    g_free(text);
  } else {
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  }
  if (font.underline) {
    if (attributes == nullptr) attributes = pango_attr_list_new();
    // A new attribute spans the whole text by default, so the font's underline covers every run.
    // The list takes ownership of it.
    pango_attr_list_insert_before(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  }
  if (attributes != nullptr) {
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
  }

  if (wrap) {
    // Pango units again: 200.5 pt is 205312. The wrap mode breaks between words and splits a word
    // only when it does not fit on a line alone.
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, alignmentOf(align));
  }

  shaped->width_ = width;
  shaped->align_ = align;
  shaped->wrap_ = wrap;
  shaped->underline_ = font.underline;
  shaped->measure();
  return shaped;
}

}  // namespace report::render
