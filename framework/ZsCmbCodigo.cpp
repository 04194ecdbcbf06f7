#include "framework/ZsCmbCodigo.h"

namespace framework {

TZsCmbCodigo::TZsCmbCodigo(rtl::TComponent* AOwner) : vcl::TComboBox(AOwner) {
  SetStyle(vcl::csDropDownList);
}

void TZsCmbCodigo::AddItem(const rtl::String& text, const rtl::String& code) {
  // Items may have been added through Items() without a code: keep the codes aligned first.
  codes_.resize(static_cast<size_t>(Items().Count()));
  Items().Add(text);
  codes_.push_back(code);
}

void TZsCmbCodigo::Clear() {
  Items().Clear();
  codes_.clear();
  SetItemIndex(-1);
}

rtl::String TZsCmbCodigo::CodeOf(int index) const {
  if (index < 0 || index >= Items().Count() || static_cast<size_t>(index) >= codes_.size()) return {};
  return codes_[static_cast<size_t>(index)];
}

int TZsCmbCodigo::IndexOfCode(const rtl::String& code) const {
  // Items beyond the last stored code are not searched, even for an empty code.
  const int count = std::min(Items().Count(), static_cast<int>(codes_.size()));
  for (int i = 0; i < count; ++i)
    if (codes_[static_cast<size_t>(i)] == code) return i;
  return -1;
}

bool TZsCmbCodigo::SelectCode(const rtl::String& code) {
  const int index = IndexOfCode(code);
  if (index < 0) return false;
  SetItemIndex(index);
  return true;
}

}  // namespace framework
