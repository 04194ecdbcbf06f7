#include "platform/data/params.h"

#include "platform/data/database_error.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

namespace data {

// Starts from an empty list and leaves the deep copy to the assignment.
TParams::TParams(const TParams& other) { *this = other; }

TParams& TParams::operator=(const TParams& other) {
  if (this == &other) return *this;
  // The copy is completed before items_ is replaced, so an exception while copying leaves this
  // list unchanged. Assignment destroys the old parameters and ends references to them.
  std::vector<std::unique_ptr<TParam>> copy;
  for (const auto& p : other.items_) copy.push_back(std::make_unique<TParam>(*p));
  items_ = std::move(copy);
  return *this;
}

TParams::~TParams() = default;

TParam& TParams::CreateParam(TFieldType dataType, rtl::StringView name, TParamType paramType) {
  items_.push_back(std::make_unique<TParam>(rtl::String(name), dataType, paramType));
  return *items_.back();
}

TParam& TParams::Items(int index) const {
  if (index < 0 || index >= Count()) ThrowListIndexError(index);
  return *items_[static_cast<size_t>(index)];
}

TParam* TParams::FindParam(rtl::StringView name) const {
  for (const auto& p : items_)
    if (rtl::AnsiSameText(p->Name(), name)) return p.get();
  return nullptr;
}

TParam& TParams::ParamByName(rtl::StringView name) const {
  TParam* p = FindParam(name);
  if (!p) throw rtl::EDatabaseError(u"Parameter '" + rtl::String(name) + u"' not found");
  return *p;
}

}  // namespace data
