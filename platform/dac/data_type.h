#pragma once
// Declared types of parameters and columns, named as the remote protocol names them
// ("string", "fixedchar", ... "blob").
#include <optional>
#include <string_view>

#include "platform/api.h"

namespace dac {

enum class DataType {
  String,
  FixedChar,
  Memo,
  SmallInt,
  Integer,
  LargeInt,
  Word,
  Float,
  Currency,
  Bcd,
  Date,
  Time,
  DateTime,
  Boolean,
  AutoInc,
  Blob,
};

// Lower-case protocol name of a type ("smallint").
PLATFORM_API std::string_view DataTypeName(DataType type) noexcept;
// The type of a protocol name, compared without regard to case; nullopt when unknown.
PLATFORM_API std::optional<DataType> ParseDataType(std::string_view name) noexcept;

}  // namespace dac
