/*
 * Builds a type name from its code: the low twelve bits select a base name, and the array and
 * by-reference bits each put a word before it.
 */
#include "platform/ole/var_type.h"

#include <utility>

#include "platform/rtl/numbers.h"

namespace ole {

namespace {

// Returns null for a code not in the table, which the caller then shows in hexadecimal.
const rtl::Char* BaseTypeName(TVarType base) {
  static constexpr std::pair<TVarType, const rtl::Char*> kNames[] = {
      {varEmpty, u"Empty"},       {varNull, u"Null"},       {varSmallint, u"Smallint"},
      {varInteger, u"Integer"},   {varSingle, u"Single"},   {varDouble, u"Double"},
      {varCurrency, u"Currency"}, {varDate, u"Date"},       {varOleStr, u"OleStr"},
      {varDispatch, u"Dispatch"}, {varError, u"Error"},     {varBoolean, u"Boolean"},
      {varVariant, u"Variant"},   {varUnknown, u"Unknown"}, {0x000E, u"Decimal"},
      {varShortInt, u"ShortInt"}, {varByte, u"Byte"},       {varWord, u"Word"},
      {varLongWord, u"LongWord"}, {varInt64, u"Int64"},     {varUInt64, u"UInt64"},
      {varString, u"String"},     {varAny, u"Any"},         {varUString, u"UnicodeString"},
  };
  for (const auto& [code, name] : kNames) {
    if (code == base) return name;
  }
  return nullptr;
}

}  // namespace

rtl::String VarTypeAsText(TVarType type) {
  // Bits 0x1000 and 0x8000 belong neither to the mask nor to the two flags, so they leave no trace
  // in the name.
  const TVarType base = type & varTypeMask;
  const rtl::Char* name = BaseTypeName(base);
  rtl::String text = name ? rtl::String(name) : u"$" + rtl::IntToHex(base, 4);
  // "ByRef" is added last and so reads first: 0x600C gives "ByRef Array Variant".
  if (type & varArray) text = u"Array " + text;
  if (type & varByRef) text = u"ByRef " + text;
  return text;
}

}  // namespace ole
