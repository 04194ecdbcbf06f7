// Query helpers of TDtmGnLibre: re-running parameterised data sets only when their values
// change, the WHERE clause of a command, the ordering of a query, grid columns by field, a data
// set by its owner's name.
#include <algorithm>
#include <vector>

#include "framework/SClientDataSet.h"
#include "framework/SQuery.h"
#include "library/UGnLibre.h"
#include "platform/data/data_set.h"
#include "platform/data/params.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/db_grid.h"

using ole::Variant;
using rtl::String;

namespace {

bool HasNoValue(const Variant& value) { return value.IsEmpty() || value.IsNull(); }

// Variant equality that never raises: values that do not even compare (text against a number)
// do not match, so the data set runs again and the assignment reports the conversion.
bool SameValue(const Variant& value, const Variant& current) {
  try {
    return value == current;
  } catch (const rtl::EVariantError&) {
    return false;
  }
}

// The values match only when there are some, each has a value and each equals the parameter
// at its position. A value without a parameter does not match: the assignment reports it.
bool ValuesMatch(const std::vector<Variant>& values, const data::TParams& params) {
  if (values.empty()) return false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (HasNoValue(values[i]) || static_cast<int>(i) >= params.Count()) return false;
    if (!SameValue(values[i], params.Items(static_cast<int>(i)).Value())) return false;
  }
  return true;
}

bool IsTextType(data::TFieldType type) {
  return type == data::ftString || type == data::ftFixedChar || type == data::ftWideString;
}

bool IsWholeNumberType(data::TFieldType type) { return type == data::ftInteger || type == data::ftWord; }

bool IsFloatingType(data::TFieldType type) { return type == data::ftFloat || type == data::ftCurrency; }

// A parameter of any other declared type takes the value by the value's own type.
void AssignByValueType(data::TParam& param, const Variant& value) {
  switch (value.VarType() & ole::varTypeMask) {
    case ole::varSmallint:
      param.SetAsSmallInt(value.AsSmallInt());
      break;
    case ole::varInteger:
    case ole::varShortInt:
    case ole::varByte:
    case ole::varWord:
    case ole::varLongWord:
    case ole::varUInt64:
      param.SetAsInteger(value.AsInteger());
      break;
    case ole::varSingle:
    case ole::varDouble:
    case ole::varCurrency:
      param.SetAsFloat(value.AsDouble());
      break;
    case ole::varDate:
      param.SetAsDateTime(value.AsDateTime());
      break;
    case ole::varOleStr:
    case ole::varString:
    case ole::varUString:
      param.SetAsString(value.AsString());
      break;
    default:
      param.SetValue(value);
  }
}

void AssignValue(data::TParam& param, const Variant& value) {
  const data::TFieldType type = param.DataType();
  if (IsTextType(type)) {
    param.SetAsString(value.AsString());
  } else if (type == data::ftSmallint) {
    param.SetAsSmallInt(static_cast<rtl::SmallInt>(value.AsInteger()));
  } else if (IsWholeNumberType(type)) {
    param.SetAsInteger(value.AsInteger());
  } else if (IsFloatingType(type)) {
    param.SetAsFloat(value.AsDouble());
  } else if (type == data::ftDate) {
    param.SetAsDate(value.AsDateTime());
  } else if (type == data::ftDateTime) {
    param.SetAsDateTime(value.AsDateTime());
  } else {
    AssignByValueType(param, value);
  }
}

// Shared by the four forms: a client data set's parameters go to its provider, a query's to
// its statement, but the decision and the checks are the same.
void ReRun(data::TDataSet& dataSet, data::TParams& params, const std::vector<Variant>& values, bool force) {
  if (force || !dataSet.Active() || !ValuesMatch(values, params)) {
    dataSet.Close();
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (!HasNoValue(values[i])) AssignValue(params.Items(static_cast<int>(i)), values[i]);
    }
    for (int i = 0; i < params.Count(); ++i) {
      const data::TParam& param = params.Items(i);
      if (param.ParamType() == data::ptInput && param.IsNull()) {
        throw rtl::Exception(
            rtl::Format(u"No se ha asignado el parámetro %d de la consulta %s", {i + 1, dataSet.Name()}));
      }
    }
    dataSet.Open();
  }
  if (dataSet.Active() && !dataSet.IsEmpty()) dataSet.First();
}

}  // namespace

void TDtmGnLibre::ReConsultar(framework::SClientDataSet& pDataSet, const std::vector<Variant>& pVrValores) {
  ReRun(pDataSet, pDataSet.Params(), pVrValores, false);
}

void TDtmGnLibre::ReConsultar(framework::SQuery& pDataSet, const std::vector<Variant>& pVrValores) {
  ReRun(pDataSet, pDataSet.Params(), pVrValores, false);
}

void TDtmGnLibre::ReConsultar(framework::SClientDataSet& pDataSet, const std::vector<Variant>& pVrValores,
                              bool pBoForzar) {
  ReRun(pDataSet, pDataSet.Params(), pVrValores, pBoForzar);
}

void TDtmGnLibre::ReConsultar(framework::SQuery& pDataSet, const std::vector<Variant>& pVrValores,
                              bool pBoForzar) {
  ReRun(pDataSet, pDataSet.Params(), pVrValores, pBoForzar);
}

String TDtmGnLibre::SentenciaWhere(const framework::SClientDataSet& pQry) const {
  const String& command = pQry.CommandText();
  const String upper = rtl::UpperCase(command);
  const int where = rtl::Pos(u"WHERE", upper);
  if (where == 0) return String();
  int last = static_cast<int>(command.size());
  for (const char16_t* keyword : {u"GROUP BY", u"ORDER BY"}) {
    const int at = rtl::Pos(keyword, upper);
    // The character before the keyword, normally its blank, stays out of the clause.
    if (at > 0) last = std::min(last, at - 2);
  }
  return rtl::Copy(command, where, last - where + 1);
}

void TDtmGnLibre::VerOrden(framework::SQuery& pQuery, const String& pStFiltro) {
  pQuery.Close();
  const String text = pQuery.SQL().Text();
  const int orderBy = rtl::Pos(u"ORDER BY", rtl::UpperCase(text));
  if (orderBy > 0) {
    pQuery.SQL().Clear();
    pQuery.SQL().Add(rtl::Copy(text, 1, orderBy - 1));
  }
  if (!rtl::Trim(pStFiltro).empty()) pQuery.SQL().Add(u" ORDER BY " + pStFiltro);
  pQuery.Open();
}

rtl::Integer TDtmGnLibre::NumeroColumna(const vcl::TDBGrid& Grilla, const String& NomCampo) const {
  // Past the last column the column list raises its index error.
  for (int column = 0;; ++column) {
    if (Grilla.Columns().Items(column)->FieldName() == NomCampo) return column;
  }
}

data::TDataSet* TDtmGnLibre::BuscarDataset(data::TDataSet* pDataset) const {
  if (pDataset == nullptr || pDataset->Owner() == nullptr) return pDataset;
  const String& ownerName = pDataset->Owner()->Name();
  if (rtl::Pos(u"_", ownerName) == 0) return pDataset;
  const rtl::TComponent* owner = vcl::Application()->FindComponent(ownerName);
  if (owner == nullptr) {
    throw rtl::Exception(u"BuscarDataset: la aplicación no tiene el componente " + ownerName);
  }
  rtl::TComponent* found = owner->FindComponent(pDataset->Name());
  if (found == nullptr) return nullptr;
  auto* dataSet = dynamic_cast<data::TDataSet*>(found);
  if (dataSet == nullptr) throw rtl::EInvalidCast(u"Invalid class typecast");
  return dataSet;
}
