#include "framework/ZSDBQbe.h"

#include "platform/data/client_data_set.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

namespace framework {

TZSDBQbe::TZSDBQbe(rtl::TComponent* AOwner) : vcl::TBitBtn(AOwner) {
  SetCaption(u"&Consultar");
  SetGlyph(u"Consultar");
}

TZSDBQbe::~TZSDBQbe() = default;

void TZSDBQbe::SetDataset(data::TClientDataSet* DataSet) {
  dataSet_ = DataSet;
  // The remembered texts belong to the previous data set and must not be matched against the new
  // one's command text.
  baseText_.clear();
  appliedText_.clear();
}

void TZSDBQbe::AddCriterion(const rtl::String& fieldName, const rtl::String& op,
                            const rtl::String& valueText) {
  criteria_.push_back({fieldName, QbeOperator(op), valueText});
}

bool TZSDBQbe::HostCommand(const rtl::String& command, const rtl::String& argument) {
  if (command == u"ClearCriteria") {
    ClearCriteria();
    return true;
  }
  if (command != u"AddCriterion") return vcl::TBitBtn::HostCommand(command, argument);
  // Splits at the first equals sign, so "A=B=C" gives field A and value "B=C"; only the field is
  // trimmed.
  const auto equals = argument.find(u'=');
  const rtl::String field =
      equals == rtl::String::npos ? rtl::String() : rtl::Trim(argument.substr(0, equals));
  if (field.empty())
    throw rtl::EDatabaseError(u"Criterio inválido '" + argument + u"': se espera CAMPO=VALOR");
  // The value is checked against the field's type when the button builds its statement.
  AddCriterion(field, u"=", argument.substr(equals + 1));
  return true;
}

rtl::String TZSDBQbe::BaseStatement() const {
  if (!zquery_.empty()) return zquery_;
  // If the form has since set another command text, the comparison fails and that text becomes the
  // new base.
  if (!appliedText_.empty() && dataSet_->CommandText() == appliedText_) return baseText_;
  return dataSet_->CommandText();
}

void TZSDBQbe::Click() {
  try {
    vcl::TBitBtn::Click();
  } catch (const rtl::EAbort&) {
    return;
  }
  if (dataSet_ == nullptr) return;

  const rtl::String base = BaseStatement();
  std::vector<QbeCriterion> criteria;
  if (permiteFiltro_) {
    criteria = criteria_;
    if (sqlUpperCase_)
      for (auto& criterion : criteria) criterion.Value = rtl::AnsiUpperCase(criterion.Value);
  }
  // Built before anything runs, so a refused criterion leaves the data set as it was.
  const rtl::String statement = QbeStatement(base, *dataSet_, criteria);

  vcl::Fire(OnSetupParametros, this);
  if (dataSet_->Active() && !refrescar_) return;
  dataSet_->Close();
  baseText_ = base;
  appliedText_ = statement;
  dataSet_->SetCommandText(statement);
  dataSet_->Open();
}

}  // namespace framework
