#include <cmath>
#include <string>

#include "platform/ole/var_type.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "server/liquidation_api.h"

namespace server {
namespace {

constexpr int kElements = 11;

// Reads the elements by position from the array's own low bound.
class Record {
 public:
  // Keeps a reference, so the variant must outlive the Record. Positions are relative to the low
  // bound: in an array 1..11, element 0 is read at index 1.
  explicit Record(const ole::Variant& input) : input_(input), low_(ole::VarArrayLowBound(input)) {}

  [[noreturn]] static void Refuse(int index, std::u16string_view what) {
    throw rtl::EConvertError(u"Registro de entrada de Procesar inválido: el elemento " +
                             rtl::FromUtf8(std::to_string(index)) + u" " + rtl::String(what));
  }

  const ole::Variant& At(int index) const { return input_[low_ + index]; }

  rtl::Integer Integer(int index) const {
    const auto& v = At(index);
    // Testing the type first refuses a text such as "12" instead of letting the variant convert
    // it; what remains for the catch is a number that does not fit.
    if (!IsNumber(v)) Refuse(index, u"debe ser un número entero");
    try {
      return v.AsInteger();
    } catch (const rtl::EVariantError&) {
      Refuse(index, u"no cabe en un entero de 32 bits");
    }
  }

  double Double(int index) const {
    const auto& v = At(index);
    if (!IsNumber(v)) Refuse(index, u"debe ser un número");
    return v.AsDouble();
  }

  // A date the calendar can hold; anything else would fail later in English, halfway through.
  rtl::TDateTime Date(int index) const {
    const double value = Double(index);
    if (!std::isfinite(value) || value < rtl::MinDateTime || value > rtl::MaxDateTime)
      Refuse(index, u"no es una fecha entre el 01/01/0001 y el 31/12/9999");
    return value;
  }

  rtl::String Text(int index) const {
    const auto& v = At(index);
    if (!ole::VarIsStr(v)) Refuse(index, u"debe ser un texto");
    return v.AsString();
  }

 private:
  // Dates count as numbers because elements 2 to 4 are dates read through Double.
  static bool IsNumber(const ole::Variant& v) {
    return ole::VarIsNumeric(v) || ole::VarType(v) == ole::varDate;
  }

  const ole::Variant& input_;
  rtl::Integer low_;
};

}  // namespace

RunInput DecodeRunInput(const ole::Variant& input) {
  if (!input.IsArray() || ole::VarArrayHighBound(input) - ole::VarArrayLowBound(input) + 1 != kElements)
    throw rtl::EConvertError(u"Registro de entrada de Procesar inválido: se esperaban 11 elementos");
  const Record record(input);
  RunInput run;
  const auto company = record.Integer(0);
  if (company < -32768 || company > 32767) Record::Refuse(0, u"no es un código de empresa");
  run.company = static_cast<rtl::SmallInt>(company);
  run.current_employee = record.Double(1);
  run.process_date = record.Date(2);
  run.period_start = record.Date(3);
  run.period_end = record.Date(4);
  const auto& evaluation = record.At(5);
  if (ole::VarType(evaluation) != ole::varBoolean && !ole::VarIsNumeric(evaluation))
    Record::Refuse(5, u"debe ser un valor lógico");
  run.evaluation = evaluation.AsBoolean();
  run.period_position = record.Integer(6);
  run.session_id = record.Integer(7);
  run.user = record.Text(8);
  run.employee_statement = record.Text(9);
  run.goal_number = record.Integer(10);
  return run;
}

}  // namespace server
