#pragma once
// The query-by-example button: on a click it asks the form whether to go on (OnClick; an
// abort there cancels quietly), takes the user's criteria, asks the form for the parameters
// (OnSetupParametros) and (re)opens its data set with the criteria added to the statement.
#include <vector>

#include "framework/QbeCriteria.h"
#include "framework/api.h"
#include "platform/vcl/bit_btn.h"

namespace data {
class TClientDataSet;
}

namespace framework {

class FRAMEWORK_API TZSDBQbe : public vcl::TBitBtn {
 public:
  explicit TZSDBQbe(rtl::TComponent* AOwner);
  ~TZSDBQbe() override;
  const char* ClassName() const noexcept override { return "TZSDBQbe"; }

  // The data set the button opens; not owned, it must outlive the button's use of it.
  data::TClientDataSet* Dataset() const noexcept { return dataSet_; }
  void SetDataset(data::TClientDataSet* DataSet);

  // The statement the criteria are added to. Empty (the default): the data set's own command
  // text as the form last set it.
  const rtl::String& ZqueryText() const noexcept { return zquery_; }
  void Zquery(const rtl::String& pStQuery) { zquery_ = pStQuery; }

  // The criteria of the next runs. AddCriterion checks the operator at once (EDatabaseError);
  // the field and the value are checked against the data set when the button runs.
  void AddCriterion(const rtl::String& fieldName, const rtl::String& op, const rtl::String& valueText);
  void ClearCriteria() { criteria_.clear(); }
  // Hosts: "AddCriterion" with "FIELD=VALUE" (an equality criterion), "ClearCriteria".
  bool HostCommand(const rtl::String& command, const rtl::String& argument) override;
  const std::vector<QbeCriterion>& Criteria() const noexcept { return criteria_; }

  // Settings: PermiteFiltro lets the user add criteria (off: criteria are ignored);
  // Refrescar reopens an open data set (off: an open data set is left as it is);
  // SQLUpperCase upper-cases text values before they become literals.
  bool PermiteFiltro() const noexcept { return permiteFiltro_; }
  void SetPermiteFiltro(bool value) noexcept { permiteFiltro_ = value; }
  // Drawn flat as a tool button until a screen asks for the raised look.
  bool Flat() const noexcept { return flat_; }
  void SetFlat(bool value) {
    if (value == flat_) return;
    flat_ = value;
    Invalidate();
  }
  bool Refrescar() const noexcept { return refrescar_; }
  void SetRefrescar(bool value) noexcept { refrescar_ = value; }
  bool SQLUpperCase() const noexcept { return sqlUpperCase_; }
  void SetSQLUpperCase(bool value) noexcept { sqlUpperCase_ = value; }

  // OnClick (EAbort there ends the click quietly, nothing opened), then the statement with
  // the criteria is built (a refused criterion raises before anything is opened), then
  // OnSetupParametros, then the data set is closed and opened with that statement. Errors
  // other than the abort reach the caller. Without a data set: OnClick only.
  void Click() override;

  vcl::TNotifyEvent OnSetupParametros;

 private:
  // The statement the criteria go into: Zquery, else the data set's command text unless it is
  // the text this button wrote there itself.
  rtl::String BaseStatement() const;

  data::TClientDataSet* dataSet_ = nullptr;
  rtl::String zquery_;
  rtl::String baseText_;     // the data set's own statement, kept while the button's text is in
  rtl::String appliedText_;  // what the button last wrote into the command text
  std::vector<QbeCriterion> criteria_;
  bool permiteFiltro_ = true;
  bool flat_ = true;
  bool refrescar_ = true;
  bool sqlUpperCase_ = false;
};

}  // namespace framework
