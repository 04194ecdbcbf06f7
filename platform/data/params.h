#pragma once
// The ordered parameter list of a query or a provider request. Parameters keep their place
// and their address for as long as the list holds them.
#include <memory>
#include <vector>

#include "platform/api.h"
#include "platform/data/param.h"

namespace data {

class PLATFORM_API TParams {
 public:
  TParams() = default;
  TParams(const TParams& other);
  TParams& operator=(const TParams& other);
  TParams(TParams&&) noexcept = default;
  TParams& operator=(TParams&&) noexcept = default;
  ~TParams();

  int Count() const noexcept { return static_cast<int>(items_.size()); }
  // Appends a parameter and returns it.
  TParam& CreateParam(TFieldType dataType, rtl::StringView name, TParamType paramType);
  // Checked access: EListError "List index out of bounds (<i>)".
  TParam& Items(int index) const;
  TParam& operator[](int index) const { return Items(index); }
  // Case-insensitive. ParamByName raises EDatabaseError "Parameter 'X' not found"; FindParam
  // gives nullptr.
  TParam& ParamByName(rtl::StringView name) const;
  TParam* FindParam(rtl::StringView name) const;
  void Clear() noexcept { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TParam>> items_;
};

}  // namespace data
