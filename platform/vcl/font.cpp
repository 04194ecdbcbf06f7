/*
 * Holds the font's values and calls the holder's OnChange only when a value really differs.
 * Setting an equal value is silent, which spares the holder a needless repaint.
 */
#include "platform/vcl/font.h"

namespace vcl {

TFont::TFont() : name_(u"MS Sans Serif"), size_(8), color_(clWindowText) {}

void TFont::SetName(const rtl::String& name) {
  if (name_ == name) return;
  name_ = name;
  Changed();
}

void TFont::SetSize(int points) {
  if (size_ == points) return;
  size_ = points;
  Changed();
}

void TFont::SetStyle(TFontStyles style) {
  if (style_ == style) return;
  style_ = style;
  Changed();
}

void TFont::SetColor(TColor color) {
  if (color_ == color) return;
  color_ = color;
  Changed();
}

void TFont::Assign(const TFont& source) {
  // Covers assigning a font to itself; past this point all four values are copied before the
  // single notice goes out.
  if (SameAs(source)) return;
  name_ = source.name_;
  size_ = source.size_;
  style_ = source.style_;
  color_ = source.color_;
  Changed();
}

bool TFont::SameAs(const TFont& other) const {
  return name_ == other.name_ && size_ == other.size_ && style_ == other.style_ && color_ == other.color_;
}

void TFont::Changed() {
  if (OnChange) OnChange();
}

}  // namespace vcl
