// The query-by-example button on the base form, against the local server object: the order of
// its events, an abort that cancels, criteria that narrow the employee list, and criteria that
// are refused before anything runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "form_fixture.h"
#include "framework/SClientDataSet.h"
#include "framework/UFormaProcesos.h"
#include "platform/rtl/exceptions.h"

namespace form_test {
namespace {

// The company and both dates are parameters, so one text serves every run. With company 1 and
// January 2024 it gives four rows; the March award of 1001 falls outside the range. COD_EMPL
// exists in both tables, so the select list qualifies it as A.COD_EMPL.
constexpr char16_t kEmployees[] =
    u"SELECT DISTINCT A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL FROM BP_ASINS A, BI_EMPLE B WHERE A.COD_EMPR = "
    u"B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR = :P_COD_EMPR AND A.FEC_ASIG BETWEEN :P_FEC_INIC "
    u"AND :P_FEC_FINA";
// Only the field and the value vary; the loop that uses these cases fixes the operator to "=".
struct QbeCriterionCase {
  const char16_t* field;
  const char16_t* value;
};
// Day serials counted from 30 December 1899. BETWEEN includes both ends, so the award of 1004 on
// January 31 (45292 + 30) belongs to the list.
constexpr double kJanuaryFirst2024 = 45292;
constexpr double kJanuaryLast2024 = 45322;

class QbeButtonTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    framework::gStParEmp = u"1";
    form_ = rtl::CreateUnowned<framework::TFrmFormaProcesos>();
    qry_.SetName(u"QryQbe");
    qry_.SetRemoteServer(form_->DCOMCnction);
    qry_.SetProviderName(u"DtsPQbe");
    qry_.SetCommandText(kEmployees);
    qry_.AddField(u"COD_EMPL", data::ftFloat, 0, true);
    qry_.AddField(u"NOM_EMPL", data::ftString, 40);
    qry_.AddField(u"APE_EMPL", data::ftString, 40);
    qry_.Params().CreateParam(data::ftSmallint, u"P_COD_EMPR", data::ptInput);
    qry_.Params().CreateParam(data::ftDate, u"P_FEC_INIC", data::ptInput);
    qry_.Params().CreateParam(data::ftDate, u"P_FEC_FINA", data::ptInput);
    button().SetDataset(&qry_);
    button().OnClick = [this](rtl::TObject*) { events_.push_back("click"); };
    button().OnSetupParametros = [this](rtl::TObject*) {
      events_.push_back(qry_.Active() ? "setup (open)" : "setup");
      qry_.Params().ParamByName(u"P_COD_EMPR").SetValue(ole::Variant(form_->CodigoEmpresa()));
      qry_.Params().ParamByName(u"P_FEC_INIC").SetAsDateTime(kJanuaryFirst2024);
      qry_.Params().ParamByName(u"P_FEC_FINA").SetAsDateTime(kJanuaryLast2024);
    };
  }

  framework::TZSDBQbe& button() { return *form_->ZSDBQbe1; }

  // The first names of the employees in the list, sorted.
  std::vector<rtl::String> Names() {
    std::vector<rtl::String> names;
    // Moves the data set's cursor through to the end; a test that reads the current record
    // afterwards must position it again.
    for (qry_.First(); !qry_.Eof(); qry_.Next()) names.push_back(qry_.FieldByName(u"NOM_EMPL")->AsString());
    // The query has no ORDER BY, so the rows are sorted here to make the comparison independent of
    // their order. "Ana" precedes "Andrés" because 'a' sorts before 'd'.
    std::sort(names.begin(), names.end());
    return names;
  }

  rtl::ComponentPtr<framework::TFrmFormaProcesos> form_;
  framework::SClientDataSet qry_;
  std::vector<std::string> events_;
};

TEST_F(QbeButtonTest, ClickThenSetupThenTheDataSetOpens) {
  button().UserClick();
  EXPECT_EQ(events_, (std::vector<std::string>{"click", "setup"}));
  // 1004 O'Brien appears by his first name, Sean; "Secreto" of company 2 must not appear.
  EXPECT_EQ(Names(), (std::vector<rtl::String>{u"Ana", u"Andrés", u"Luis", u"Sean"}));
  // A second press reopens with the same statement.
  button().UserClick();
  EXPECT_EQ(events_.back(), "setup (open)");
  EXPECT_EQ(qry_.RecordCount(), 4);
  EXPECT_EQ(qry_.CommandText(), kEmployees);
}

TEST_F(QbeButtonTest, AnAbortInTheClickCancelsQuietly) {
  button().OnClick = [this](rtl::TObject*) {
    events_.push_back("click");
    throw rtl::EAbort(u"");
  };
  EXPECT_NO_THROW(button().UserClick());
  EXPECT_EQ(events_, (std::vector<std::string>{"click"}));
  EXPECT_FALSE(qry_.Active());
}

TEST_F(QbeButtonTest, CriteriaNarrowTheList) {
  button().AddCriterion(u"NOM_EMPL", u"LIKE", u"An%");
  button().UserClick();
  EXPECT_EQ(Names(), (std::vector<rtl::String>{u"Ana", u"Andrés"}));

  // Criteria accumulate until cleared; without this the surname would be combined with the earlier
  // LIKE 'An%' and find nobody.
  button().ClearCriteria();
  button().AddCriterion(u"APE_EMPL", u"=", u"O'Brien");
  button().UserClick();
  EXPECT_EQ(Names(), (std::vector<rtl::String>{u"Sean"}));

  button().ClearCriteria();
  button().AddCriterion(u"COD_EMPL", u">", u"1002");
  // Two criteria on one field are joined with AND: above 1002 and up to 1003 leaves only 1003. The
  // decimal comma is accepted, and "1003,0" means 1003.
  button().AddCriterion(u"COD_EMPL", u"<=", u"1003,0");
  button().UserClick();
  EXPECT_EQ(Names(), (std::vector<rtl::String>{u"Andrés"}));

  // Without criteria the form's own statement is back.
  button().ClearCriteria();
  button().UserClick();
  EXPECT_EQ(qry_.CommandText(), kEmployees);
  EXPECT_EQ(qry_.RecordCount(), 4);
}

TEST_F(QbeButtonTest, ARefusedCriterionRunsNothingAndLeavesTheList) {
  // Narrows the list to one row first, so that a refused run that reopened the full list would
  // show as 4 instead of 1.
  button().AddCriterion(u"NOM_EMPL", u"=", u"Ana");
  button().UserClick();
  ASSERT_EQ(qry_.RecordCount(), 1);
  const rtl::String shown = qry_.CommandText();

  for (const QbeCriterionCase& c :
       std::vector<QbeCriterionCase>{{u"COD_EMPL", u"1001 OR 1=1"},
                                     {u"COD_EMPR", u"2"},
                                     {u"COD_EMPL", u"1001; DELETE FROM BI_EMPLE"}}) {
    button().ClearCriteria();
    button().AddCriterion(c.field, u"=", c.value);
    events_.clear();
    // The click event comes first, then the criteria are checked, and only then would parameters
    // be asked for. A refusal therefore leaves the open rows and their command text untouched.
    EXPECT_THROW(button().Click(), rtl::EDatabaseError);
    EXPECT_EQ(events_, (std::vector<std::string>{"click"})) << "no parameters asked, nothing opened";
    EXPECT_TRUE(qry_.Active());
    EXPECT_EQ(qry_.RecordCount(), 1);
    EXPECT_EQ(qry_.CommandText(), shown);
  }
  // The operator is checked as soon as the criterion is added, while the field and value above are
  // checked when the button runs.
  EXPECT_THROW(button().AddCriterion(u"COD_EMPL", u"= 1 OR 1 =", u"1"), rtl::EDatabaseError);
}

TEST_F(QbeButtonTest, TheSettingsChangeWhatARunDoes) {
  button().AddCriterion(u"NOM_EMPL", u"=", u"luis");
  button().SetSQLUpperCase(true);
  button().UserClick();
  EXPECT_EQ(qry_.RecordCount(), 0) << "names are stored in mixed case";

  button().SetSQLUpperCase(false);
  button().SetPermiteFiltro(false);
  button().UserClick();
  EXPECT_EQ(qry_.RecordCount(), 4) << "criteria are ignored when filtering is off";

  button().SetPermiteFiltro(true);
  // The criterion "luis" is active again and matches no stored name, so a fresh run would give 0
  // rows. The 4 rows from the previous run show that nothing was reopened.
  button().SetRefrescar(false);
  button().UserClick();
  EXPECT_EQ(qry_.RecordCount(), 4) << "an open data set is kept";
}

// LIKE 'A%' alone would give Ana and Andrés. The replacement statement excludes the surname Pérez,
// so only Andrés remains, which shows that the criteria are added to this text and not to the
// earlier one.
TEST_F(QbeButtonTest, ZqueryGivesTheStatementTheCriteriaGoInto) {
  button().Zquery(
      u"SELECT DISTINCT A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL FROM BP_ASINS A, BI_EMPLE B WHERE A.COD_EMPR = "
      u"B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR = :P_COD_EMPR AND A.FEC_ASIG BETWEEN "
      u":P_FEC_INIC AND "
      u":P_FEC_FINA AND B.APE_EMPL <> 'Pérez'");
  button().AddCriterion(u"NOM_EMPL", u"LIKE", u"A%");
  button().UserClick();
  EXPECT_EQ(Names(), (std::vector<rtl::String>{u"Andrés"}));
}

}  // namespace
}  // namespace form_test
