#pragma once
// A small client data set shared by the data tests: five employees, one with nulls.
#include <memory>

#include "platform/data/client_data_set.h"
#include "platform/rtl/datetime.h"

namespace data::test {

struct Employee {
  ole::Variant code, name, salary, hired, active;
};

inline std::vector<Employee> SampleEmployees() {
  using ole::Variant;
  return {
      {Variant(1), Variant(u"Ana"), Variant(1000.5), ole::VarFromDateTime(rtl::EncodeDate(2020, 1, 15)),
       Variant(true)},
      {Variant(2), Variant(u"andrés"), Variant(2000.0), ole::VarFromDateTime(rtl::EncodeDate(2021, 6, 1)),
       Variant(false)},
      {Variant(3), Variant(u"Bruno"), Variant::Null(), ole::VarFromDateTime(rtl::EncodeDate(2019, 3, 10)),
       Variant(true)},
      {Variant(4), Variant::Null(), Variant(1500.0), Variant::Null(), Variant::Null()},
      {Variant(5), Variant(u"Smith"), Variant(3000.25), ole::VarFromDateTime(rtl::EncodeDate(2024, 3, 5)),
       Variant(true)},
  };
}

// COD_EMPL integer (required), NOM_EMPL string 20, SAL_EMPL float, FEC_INGR date, IND_ACTI Boolean.
inline std::unique_ptr<TClientDataSet> MakeEmployees(const std::vector<Employee>& rows = SampleEmployees()) {
  auto ds = std::make_unique<TClientDataSet>();
  ds->FieldDefs().Add(u"COD_EMPL", ftInteger, 0, true);
  ds->FieldDefs().Add(u"NOM_EMPL", ftString, 20);
  ds->FieldDefs().Add(u"SAL_EMPL", ftFloat);
  ds->FieldDefs().Add(u"FEC_INGR", ftDate);
  ds->FieldDefs().Add(u"IND_ACTI", ftBoolean);
  ds->CreateDataSet();
  for (const Employee& e : rows) {
    ds->Append();
    ds->FieldByName(u"COD_EMPL")->SetValue(e.code);
    ds->FieldByName(u"NOM_EMPL")->SetValue(e.name);
    ds->FieldByName(u"SAL_EMPL")->SetValue(e.salary);
    ds->FieldByName(u"FEC_INGR")->SetValue(e.hired);
    ds->FieldByName(u"IND_ACTI")->SetValue(e.active);
    ds->Post();
  }
  ds->MergeChangeLog();
  ds->First();
  return ds;
}

// The codes of the rows in the current view, in order; the cursor ends on the first row.
inline std::vector<int> Codes(TDataSet& ds) {
  std::vector<int> codes;
  for (ds.First(); !ds.Eof(); ds.Next()) codes.push_back(ds.FieldByName(u"COD_EMPL")->AsInteger());
  ds.First();
  return codes;
}

}  // namespace data::test
