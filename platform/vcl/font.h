#pragma once
// A control's font: name, size in points, style and colour. A change tells the control that
// holds it, which repaints and hands the font on to the children that use their parent's.
#include <functional>

#include "platform/api.h"
#include "platform/rtl/types.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/set.h"

namespace vcl {

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle>;

class PLATFORM_API TFont {
 public:
  TFont();

  const rtl::String& Name() const { return name_; }
  void SetName(const rtl::String& name);
  int Size() const { return size_; }
  void SetSize(int points);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  TColor Color() const { return color_; }
  void SetColor(TColor color);

  // Copies name, size, style and colour; tells the holder once if anything changed.
  void Assign(const TFont& source);
  bool SameAs(const TFont& other) const;

  // Called after every change; set by the control that holds the font.
  std::function<void()> OnChange;

 private:
  void Changed();

  rtl::String name_;
  int size_;
  TFontStyles style_;
  TColor color_;
};

}  // namespace vcl
