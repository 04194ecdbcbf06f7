#include "framework/ZNavegador.h"

#include "platform/data/data_source.h"

namespace framework {
namespace {

// Names and hints follow the order of TNavigateBtn, because one index picks the name, the hint,
// the position and the action.
constexpr const rtl::Char* kButtonNames[] = {u"BtnPrimero", u"BtnAnterior", u"BtnSiguiente", u"BtnUltimo"};
constexpr const rtl::Char* kButtonHints[] = {u"Primer registro", u"Registro anterior", u"Registro siguiente",
                                             u"Último registro"};
constexpr int kButtonWidth = 25;

}  // namespace

TZNavegador::TZNavegador(rtl::TComponent* AOwner) : vcl::TPanel(AOwner) {
  SetBevelOuter(vcl::bvNone);
  SetBounds(0, 0, 4 * kButtonWidth, 25);
  for (int i = nbFirst; i <= nbLast; ++i) {
    // Owned by the navigator, so two navigators on one form keep their button names apart.
    auto* button = rtl::Create<vcl::TSpeedButton>(this);
    button->SetName(kButtonNames[i]);
    button->SetHint(kButtonHints[i]);
    button->SetShowHint(true);
    button->SetParent(this);
    button->SetBounds(i * kButtonWidth, 0, kButtonWidth, 25);
    button->OnClick = [this, i](rtl::TObject*) { BtnClick(static_cast<TNavigateBtn>(i)); };
    buttons_[i] = button;
  }
  UpdateButtons();
}

TZNavegador::~TZNavegador() = default;

void TZNavegador::SetDataSource(data::TDataSource* dataSource) {
  dataSource_ = dataSource;
  UpdateButtons();
}

void TZNavegador::BtnClick(TNavigateBtn button) {
  data::TDataSet* dataSet = dataSource_ ? dataSource_->DataSet() : nullptr;
  if (dataSet == nullptr || !dataSet->Active()) {
    UpdateButtons();
    return;
  }
  switch (button) {
    case nbFirst:
      dataSet->First();
      break;
    case nbPrior:
      dataSet->Prior();
      break;
    case nbNext:
      dataSet->Next();
      break;
    case nbLast:
      dataSet->Last();
      break;
  }
  UpdateButtons();
}

void TZNavegador::UpdateButtons() {
  data::TDataSet* dataSet = dataSource_ ? dataSource_->DataSet() : nullptr;
  const bool active = dataSet != nullptr && dataSet->Active() && !dataSet->IsEmpty();
  // Record numbers count from 1: with three records, record 1 turns off first and prior, record 3
  // next and last. The test of active comes first, so a null data set is never dereferenced.
  const bool atFirst = !active || dataSet->RecNo() <= 1;
  const bool atLast = !active || dataSet->RecNo() >= dataSet->RecordCount();
  buttons_[nbFirst]->SetEnabled(!atFirst);
  buttons_[nbPrior]->SetEnabled(!atFirst);
  buttons_[nbNext]->SetEnabled(!atLast);
  buttons_[nbLast]->SetEnabled(!atLast);
}

}  // namespace framework
