#pragma once
// Text laid out with pango for one box width: its lines and where they sit, ready to be drawn
// on a cairo surface measured in points and to be read back line by line as plain text.
// Requires: used from one thread (pango's font map is the thread's own).
#include <memory>
#include <string>
#include <vector>

#include "platform/report/layout.h"
#include "platform/report/tagged_text.h"

struct _PangoContext;
struct _PangoLayout;
struct _PangoFontDescription;

namespace report::render {

struct LineBox {
  double top = 0, bottom = 0;  // points from the top of the text
  double baseline = 0;
  double x = 0;               // left edge from the text's left edge (alignment)
  int start = 0, length = 0;  // bytes of the layout's UTF-8 text
};

class ShapedText {
 public:
  ShapedText() = default;
  ShapedText(const ShapedText&) = delete;
  ShapedText& operator=(const ShapedText&) = delete;
  ~ShapedText();

  _PangoLayout* Layout() const { return layout_; }
  const std::vector<LineBox>& Lines() const { return lines_; }
  // Height of all lines, in points.
  double Height() const { return height_; }
  // The text of one line, without the break that ends it.
  std::string LineText(std::size_t index) const;
  // The same text without the styles of its tags, laid out anew in the same box.
  std::shared_ptr<const ShapedText> Unstyled() const;

 private:
  friend class TextShaper;
  void measure();

  _PangoLayout* layout_ = nullptr;
  std::vector<LineBox> lines_;
  double height_ = 0;
  double width_ = 0;
  layout::HAlign align_ = layout::HAlign::Left;
  bool wrap_ = true;
  bool underline_ = false;
};

using ShapedTextPtr = std::shared_ptr<const ShapedText>;

class TextShaper {
 public:
  TextShaper();
  TextShaper(const TextShaper&) = delete;
  TextShaper& operator=(const TextShaper&) = delete;
  ~TextShaper();

  // The text as written (no tags), in the object's font, wrapped at width points when wrap.
  ShapedTextPtr ShapePlain(rtl::StringView text, const layout::Font& font, double width, layout::HAlign align,
                           bool wrap);
  // Styled runs read from a text's tags.
  ShapedTextPtr ShapeRuns(const std::vector<TextRun>& runs, const layout::Font& font, double width,
                          layout::HAlign align, bool wrap);

 private:
  struct FontEntry;
  _PangoFontDescription* fontFor(const layout::Font& font);
  ShapedTextPtr shape(const std::string& utf8, const std::vector<TextRun>* runs, const layout::Font& font,
                      double width, layout::HAlign align, bool wrap);

  _PangoContext* context_ = nullptr;
  std::vector<FontEntry> fonts_;
};

}  // namespace report::render
