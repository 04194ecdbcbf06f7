#pragma once
// A minimal data navigator: four buttons (first, prior, next, last record) that move the data
// set behind a data source. The buttons are usable only while that data set is open.
#include "framework/api.h"
#include "platform/vcl/panel.h"
#include "platform/vcl/speed_button.h"

namespace data {
class TDataSource;
}

namespace framework {

class FRAMEWORK_API TZNavegador : public vcl::TPanel {
 public:
  enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast };

  explicit TZNavegador(rtl::TComponent* AOwner);
  ~TZNavegador() override;
  const char* ClassName() const noexcept override { return "TZNavegador"; }

  // Not owned; it must outlive the navigator's use of it. The source's events stay the form's:
  // the buttons are brought up to date on each move and by UpdateButtons.
  data::TDataSource* DataSource() const noexcept { return dataSource_; }
  void SetDataSource(data::TDataSource* dataSource);

  // Moves the data set as the button does (nothing without an open data set), then brings the
  // buttons up to date.
  void BtnClick(TNavigateBtn button);
  // The button of that kind ("BtnPrimero", "BtnAnterior", "BtnSiguiente", "BtnUltimo").
  vcl::TSpeedButton* Button(TNavigateBtn button) const noexcept { return buttons_[button]; }
  // Enables the buttons by the data set's state: first and prior off on the first record,
  // next and last off on the last, all off when closed or empty.
  void UpdateButtons();

 private:
  data::TDataSource* dataSource_ = nullptr;
  vcl::TSpeedButton* buttons_[4] = {};
};

}  // namespace framework
