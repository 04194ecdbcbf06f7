#include "lookup/DLLUFORM.h"

#include "entry/ModuleHooks.h"
#include "platform/ole/variant.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/datetime_format.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/dialogs.h"

TCaptura* Captura = nullptr;
// May be null. Entries match the query's fields by position, not by name.
rtl::TStringList* gSlTitulos = nullptr;
// Only the exact text "S" lets accepting start an insert; gStPermiteModificar works the same way
// for an edit.
rtl::String gStPermiteInsertar;
rtl::String gStPermiteModificar;
// Null when no lookup control is waiting for a value; accepting then skips that delivery.
TLookUpControl* gCmpLookUp = nullptr;
bool gBoSeleccionado = false;
// Search text to go back to when the typed one can't be converted to the column's type.
rtl::String gStBusquedaAnt;

namespace {

template <class T>
T* Componente(rtl::TComponent* owner, vcl::TWinControl* parent, const char16_t* nombre, int left, int top,
              int width, int height) {
  T* componente = rtl::Create<T>(owner);
  componente->SetName(nombre);
  componente->SetParent(parent);
  componente->SetBounds(left, top, width, height);
  return componente;
}

vcl::TLabel* Etiqueta(rtl::TComponent* owner, vcl::TWinControl* parent, const char16_t* nombre,
                      const char16_t* texto, int left, int top) {
  auto* etiqueta = Componente<vcl::TLabel>(owner, parent, nombre, left, top, 150, 13);
  etiqueta->SetCaption(texto);
  return etiqueta;
}

vcl::TBitBtn* Boton(rtl::TComponent* owner, vcl::TWinControl* parent, const char16_t* nombre,
                    const char16_t* texto, int left) {
  auto* boton = Componente<vcl::TBitBtn>(owner, parent, nombre, left, 8, 85, 30);
  boton->SetCaption(texto);
  return boton;
}

// Turns a zero-based index into the line number shown to the user: index 0 gives "1".
rtl::String Linea(int indice) { return rtl::IntToStr(indice + 1); }

// Restores a field's Tag however the assignment ends.
class TagElevado {
 public:
  // The old Tag is stored before it is raised, so a Tag of 5 reads 1005 while this object lives
  // and 5 again afterwards.
  explicit TagElevado(data::TField& campo) : campo_(campo), tag_(campo.Tag()) { campo_.SetTag(tag_ + 1000); }
  // A copy would put the old Tag back when it died, while the first object still needs the raised
  // one.
  TagElevado(const TagElevado&) = delete;
  TagElevado& operator=(const TagElevado&) = delete;
  ~TagElevado() { campo_.SetTag(tag_); }

 private:
  data::TField& campo_;
  int tag_;
};

}  // namespace

TCaptura::TCaptura(rtl::TComponent* AOwner)
    : vcl::TForm(AOwner),
      FVariables(std::make_unique<rtl::TStringList>()),
      FDestino(std::make_unique<rtl::TStringList>()),
      FValores(std::make_unique<rtl::TStringList>()),
      CdsTmp(std::make_unique<framework::SClientDataSet>()),
      Datos1(std::make_unique<data::TDataSource>()) {
  SetName(u"Captura");
  SetCaption(u";");
  SetBorderStyle(vcl::bsDialog);
  SetBorderIcons({});
  SetPosition(vcl::poScreenCenter);
  SetClientWidth(721);
  SetClientHeight(409);

  CdsTmp->SetName(u"CdsTmp");
  CdsTmp->SetProviderName(u"DtsPTemporal");
  CdsTmp->SetCompany(0);
  CdsTmp->SetSAuditFields(false);
  CdsTmp->AfterOpen = [this](data::TDataSet* DataSet) { CdsTmpAfterOpen(DataSet); };
  Datos1->SetDataSet(CdsTmp.get());
  Datos1->OnDataChange = [this](data::TDataSource* Sender, data::TField* Field) {
    Datos1DataChange(Sender, Field);
  };

  PnlLogo = Componente<vcl::TPanel>(this, this, u"PnlLogo", 0, 0, 721, 56);
  PnlLogo->SetAlign(vcl::alTop);
  LblSistema = Etiqueta(this, PnlLogo, u"LblSistema", u"Tarvex", 72, 8);
  LblTitulo = Etiqueta(this, PnlLogo, u"LblTitulo", u"Consulta de datos", 72, 28);
  LblVersion = Etiqueta(this, PnlLogo, u"LblVersion", u"", 600, 20);

  LblCampo = Etiqueta(this, this, u"LblCampo", u"Campo", 8, 62);
  CmbCampos = Componente<framework::TZsCmbCodigo>(this, this, u"CmbCampos", 8, 78, 200, 21);
  CmbCampos->SetStyle(vcl::csDropDownList);
  CmbCampos->SetDropDownCount(15);
  CmbCampos->OnClick = [this](rtl::TObject* Sender) { CmbCamposClick(Sender); };
  LblBusqueda = Etiqueta(this, this, u"LblBusqueda", u"Busqueda Incremental", 216, 62);
  edtBusqueda = Componente<vcl::TEdit>(this, this, u"edtBusqueda", 216, 78, 220, 21);
  edtBusqueda->OnChange = [this](rtl::TObject* Sender) { edtBusquedaChange(Sender); };
  edtBusqueda->OnKeyPress = [this](rtl::TObject* Sender, rtl::Char& Key) {
    edtBusquedaKeyPress(Sender, Key);
  };
  LblValor = Etiqueta(this, this, u"LblValor", u"Busqueda por Valor", 444, 62);
  edtValor = Componente<vcl::TEdit>(this, this, u"edtValor", 444, 78, 236, 21);
  SpeedButton1 = Componente<vcl::TSpeedButton>(this, this, u"SpeedButton1", 686, 76, 25, 25);
  SpeedButton1->SetFlat(true);
  SpeedButton1->SetGlyph(u"Buscar");
  SpeedButton1->OnClick = [this](rtl::TObject* Sender) { SpeedButton1Click(Sender); };

  DBGrid1 = Componente<framework::TTarvexDBgrid>(this, this, u"DBGrid1", 8, 108, 705, 245);
  DBGrid1->SetDataSource(Datos1.get());
  DBGrid1->SetReadOnly(true);
  DBGrid1->SetOptions(
      {vcl::dgTitles, vcl::dgIndicator, vcl::dgColumnResize, vcl::dgColLines, vcl::dgRowLines, vcl::dgTabs});
  DBGrid1->SetColorFilaA(vcl::clWhite);
  DBGrid1->SetColorFilaB(vcl::clInfoBk);
  DBGrid1->SetColorFoco(vcl::clHighlight);
  DBGrid1->OnDblClick = [this](rtl::TObject* Sender) { DBGrid1DblClick(Sender); };

  Panel2 = Componente<vcl::TPanel>(this, this, u"Panel2", 0, 361, 721, 48);
  Panel2->SetAlign(vcl::alBottom);
  ZNavegador1 = Componente<framework::TZNavegador>(this, Panel2, u"ZNavegador1", 8, 10, 120, 26);
  ZNavegador1->SetDataSource(Datos1.get());
  BitBtnAceptar = Boton(this, Panel2, u"BitBtnAceptar", u"Aceptar", 260);
  BitBtnAceptar->SetDefault(true);
  BitBtnAceptar->SetModalResult(vcl::mrOk);
  BitBtnAceptar->OnClick = [this](rtl::TObject* Sender) { BitBtnAceptarClick(Sender); };
  BitBtn2 = Boton(this, Panel2, u"BitBtn2", u"Cancelar", 351);
  BitBtn2->SetCancel(true);
  BitBtn2->SetModalResult(vcl::mrCancel);
  ZSDBQbe1 = Componente<framework::TZSDBQbe>(this, Panel2, u"ZSDBQbe1", 442, 8, 85, 30);
  ZSDBQbe1->SetCaption(u"Query     ");
  ZSDBQbe1->SetHint(u"Query By Example");
  ZSDBQbe1->SetShowHint(true);
  ZSDBQbe1->SetPermiteFiltro(false);
  ZSDBQbe1->SetRefrescar(true);
  ZSDBQbe1->SetSQLUpperCase(true);
  ZSDBQbe1->SetDataset(CdsTmp.get());
  BitBtn3 = Boton(this, Panel2, u"BitBtn3", u"Ayuda", 533);

  OnShow = [this](rtl::TObject* Sender) { FormShow(Sender); };
}

// The grid and the navigator, owned by the form, go before the data source they point to.
TCaptura::~TCaptura() = default;

void TCaptura::FormShow(rtl::TObject*) {
  ZSDBQbe1->SetFlat(false);
  const rtl::TDateTime hoy = rtl::Date();
  LblVersion->SetCaption(u"Versión " + rtl::FormatDateTime(u"yy", hoy) + u".0 " +
                         rtl::FormatDateTime(u"yyyy", hoy));

  if (FBoAbrir) {
    // The query's own statement, without criteria.
    ZSDBQbe1->Zquery(u"");
    CdsTmp->Close();
    CdsTmp->Open();
  } else {
    ZSDBQbe1->Click();
  }

  CmbCampos->Clear();
  const int titulos = gSlTitulos != nullptr ? gSlTitulos->Count() : 0;
  for (int i = 0; i < CdsTmp->FieldCount(); ++i) {
    const rtl::String& nombre = CdsTmp->Fields()[i]->FieldName();
    CmbCampos->AddItem(i < titulos ? gSlTitulos->Strings(i) : nombre, nombre);
  }
  CmbCampos->SetItemIndex(0);
  edtBusqueda->SetText(u"");
  edtValor->SetText(u"");
}

// Titles are applied all or none: if their count differs from the field count, a message appears
// and the fields keep their own labels. An absent or empty list is accepted silently.
void TCaptura::CdsTmpAfterOpen(data::TDataSet*) {
  const int titulos = gSlTitulos != nullptr ? gSlTitulos->Count() : 0;
  if (titulos > 0 && titulos != CdsTmp->FieldCount()) {
    vcl::ShowMessage(u"[Error en TITULOS][Falta definicion de titulos]");
  } else {
    for (int i = 0; i < titulos; ++i) CdsTmp->Fields()[i]->SetDisplayLabel(gSlTitulos->Strings(i));
  }
  // Two resizes make the grid lay its columns out again with the new titles.
  DBGrid1->SetWidth(DBGrid1->Width() + 1);
  DBGrid1->SetWidth(DBGrid1->Width() - 1);
}

void TCaptura::Datos1DataChange(data::TDataSource*, data::TField*) {
  // Without rows there is nothing to accept, so the button follows the state of the result.
  BitBtnAceptar->SetEnabled(!CdsTmp->IsEmpty());
  // The navigator follows the rows through the form's own data-change event.
  ZNavegador1->UpdateButtons();
}

void TCaptura::CmbCamposClick(rtl::TObject*) {
  edtBusqueda->SetText(u"");
  edtValor->SetText(u"");
}

void TCaptura::edtBusquedaKeyPress(rtl::TObject*, rtl::Char&) { gStBusquedaAnt = edtBusqueda->Text(); }

void TCaptura::edtBusquedaChange(rtl::TObject*) {
  const rtl::String texto = edtBusqueda->Text();
  if (texto.empty()) return;
  const rtl::String campo = CmbCampos->CodeOf(CmbCampos->ItemIndex());
  ole::Variant valor;
  try {
    valor = ole::VarAsType(ole::Variant(texto), ole::VarType(CdsTmp->FieldByName(campo)->Value()));
  } catch (const rtl::EVariantError&) {
    edtBusqueda->SetText(gStBusquedaAnt);
    edtValor->SetText(u"");
    rtl::Abort();
  }
  CdsTmp->Locate(campo, valor, data::loCaseInsensitive | data::loPartialKey);
}

void TCaptura::SpeedButton1Click(rtl::TObject*) {
  gStBusquedaAnt = edtBusqueda->Text();
  edtBusqueda->SetText(edtValor->Text());
}

// Only the field's side is trimmed and upper-cased. The caller must pass a name already in that
// form, as BitBtnAceptarClick does.
bool TCaptura::EsCampoDeConsulta(const rtl::String& nombre) const {
  for (int i = 0; i < CdsTmp->FieldCount(); ++i)
    if (rtl::UpperCase(rtl::Trim(CdsTmp->Fields()[i]->FieldName())) == nombre) return true;
  return false;
}

// Needs a non-null gCmpLookUp, which the caller checks. A control without a LookUpField gets an
// empty value; an unknown field name brings an error message and leaves the control's value as it
// was.
void TCaptura::EntregarValorLookUp() {
  const rtl::String campo = gCmpLookUp->LookUpField();
  if (campo.empty()) {
    gCmpLookUp->SetLookUpValue(u"");
    return;
  }
  if (data::TField* origen = CdsTmp->FindField(rtl::Trim(campo))) {
    gCmpLookUp->SetLookUpValue(origen->AsString());
    return;
  }
  vcl::MessageDlg(u" Error de parametrización de componente [" + gCmpLookUp->Name() +
                      u"] campo LookUpField [" + campo + u"] no encontrado en query de consulta ",
                  vcl::mtError, {vcl::mbOK}, 0);
}

// FDataSet must be set and already in edit or insert state; BitBtnAceptarClick ensures both.
void TCaptura::AsignarDestino(const rtl::String& destino, const rtl::String& valor) {
  data::TField* campo = FDataSet->FieldByName(destino);
  // The field's own validation and change events see the raised Tag and know the value
  // comes from a lookup.
  TagElevado elevado(*campo);
  campo->SetAsString(valor);
}

void TCaptura::BitBtnAceptarClick(rtl::TObject*) {
  const int lineas = FVariables->Count();
  for (int i = 0; i < lineas; ++i) {
    const rtl::String variable = rtl::UpperCase(rtl::Trim(FVariables->Strings(i)));
    if (variable.empty()) {
      vcl::ShowMessage(u"[Error en VARIABLES][Linea (" + Linea(i) + u") vacia ]");
      return;
    }
    FVariables->SetStrings(i, variable);
    if (FDataSet != nullptr && !EsCampoDeConsulta(variable)) {
      vcl::ShowMessage(u"[Error en VARIABLES][no existe variable <" + variable + u"> en Query ]");
      return;
    }
    const rtl::String valor = CdsTmp->FieldByName(variable)->AsString();
    FValores->Add(valor);
    if (FDataSet == nullptr) continue;

    const rtl::String destino = rtl::UpperCase(rtl::Trim(FDestino->Strings(i)));
    FDestino->SetStrings(i, destino);
    if (destino.empty()) {
      vcl::ShowMessage(u"[Error en DESTINO][Linea (" + Linea(i) + u") vacia ]");
      return;
    }

    const auto editando = [this] {
      return FDataSet->State() == data::dsEdit || FDataSet->State() == data::dsInsert;
    };
    if (!editando()) {
      const int registros = FDataSet->RecordCount();
      if (registros > 0 && gStPermiteModificar == u"S") {
        FDataSet->Edit();
      } else if (registros == 0 && gStPermiteInsertar == u"S") {
        FDataSet->Insert();
      }
    }
    if (!editando()) continue;

    if (gCmpLookUp != nullptr) EntregarValorLookUp();
    AsignarDestino(destino, valor);
  }
}

void TCaptura::DBGrid1DblClick(rtl::TObject* Sender) {
  if (CdsTmp->IsEmpty()) return;
  BitBtnAceptarClick(Sender);
  Close();
  gBoSeleccionado = true;
}

namespace entry {

void CrearCaptura() { vcl::Application()->CreateForm(Captura); }

void LiberarCaptura() {
  if (Captura != nullptr) {
    TCaptura* forma = Captura;
    // The global is cleared before the form is freed, so code that runs during its destruction
    // doesn't find a half-destroyed form there. A second call skips the freeing and just clears
    // the texts again.
    Captura = nullptr;
    forma->Free();
  }
  gStPermiteInsertar.clear();
  gStPermiteModificar.clear();
  gStBusquedaAnt.clear();
}

}  // namespace entry
