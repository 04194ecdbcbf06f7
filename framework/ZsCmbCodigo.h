#pragma once
// A combo box that keeps a code beside each item, so a form shows names and works with codes
// (the company selector shows company names and hands back company codes).
#include <vector>

#include "framework/api.h"
#include "platform/vcl/combo_box.h"

namespace framework {

class FRAMEWORK_API TZsCmbCodigo : public vcl::TComboBox {
 public:
  explicit TZsCmbCodigo(rtl::TComponent* AOwner);
  const char* ClassName() const noexcept override { return "TZsCmbCodigo"; }

  // Appends an item with its code. Items added through Items() directly get an empty code.
  void AddItem(const rtl::String& text, const rtl::String& code);
  // Removes every item and code; selects none.
  void Clear();
  // The code of item index; empty when the index is outside the items.
  rtl::String CodeOf(int index) const;
  // The code of the selected item; empty when none is selected.
  rtl::String Code() const { return CodeOf(ItemIndex()); }
  // Selects, by program (no events), the first item whose code equals code; false and no
  // change when there is none.
  bool SelectCode(const rtl::String& code);
  // The index of the first item with that code, -1 when none.
  int IndexOfCode(const rtl::String& code) const;

 private:
  std::vector<rtl::String> codes_;
};

}  // namespace framework
