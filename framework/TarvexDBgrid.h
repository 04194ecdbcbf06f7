#pragma once
// The suite's data grid: the platform's grid with the colours of its alternate rows and of the
// focused cell, which the host draws by.
#include "framework/api.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/db_grid.h"

namespace framework {

class FRAMEWORK_API TTarvexDBgrid : public vcl::TDBGrid {
 public:
  explicit TTarvexDBgrid(rtl::TComponent* AOwner);
  const char* ClassName() const noexcept override { return "TTarvexDBgrid"; }

  // Background of the odd rows (first, third ...), of the even rows and of the focused cell.
  vcl::TColor ColorFilaA() const noexcept { return colorFilaA_; }
  void SetColorFilaA(vcl::TColor color);
  vcl::TColor ColorFilaB() const noexcept { return colorFilaB_; }
  void SetColorFilaB(vcl::TColor color);
  vcl::TColor ColorFoco() const noexcept { return colorFoco_; }
  void SetColorFoco(vcl::TColor color);
  // The background of row (0-based) as the grid draws it: ColorFilaA for even indexes (the
  // first row), ColorFilaB for odd ones.
  vcl::TColor RowColor(int row) const noexcept { return row % 2 == 0 ? colorFilaA_ : colorFilaB_; }

 private:
  vcl::TColor colorFilaA_;
  vcl::TColor colorFilaB_;
  vcl::TColor colorFoco_;
};

}  // namespace framework
