#pragma once
// TCaptura: the suite's generic lookup dialog. It lists the rows of a lookup query, lets the
// user narrow them by example, search them incrementally or by value in a chosen column, and
// copies chosen columns of the picked row into the fields of a destination data set.
//
// Use: set CdsTmp's connection (SetRemoteServer) and command text, the inputs below and the
// module-wide variables, show the dialog with ShowModal, then read FValores, the destination
// and the lookup control. Requires: the UI thread.
#include <memory>

#include "framework/SClientDataSet.h"
#include "framework/TarvexDBgrid.h"
#include "framework/ZNavegador.h"
#include "framework/ZSDBQbe.h"
#include "framework/ZsCmbCodigo.h"
#include "lookup/LookUpControl.h"
#include "platform/data/data_source.h"
#include "platform/rtl/string_list.h"
#include "platform/vcl/bit_btn.h"
#include "platform/vcl/edit.h"
#include "platform/vcl/form.h"
#include "platform/vcl/label.h"
#include "platform/vcl/panel.h"
#include "platform/vcl/speed_button.h"

class TCaptura : public vcl::TForm {
 public:
  // The form with its components and the three lists; nothing is opened.
  explicit TCaptura(rtl::TComponent* AOwner);
  ~TCaptura() override;
  const char* ClassName() const noexcept override { return "TCaptura"; }

  // ---- Inputs and outcome ----------------------------------------------------------------
  // True: the lookup query runs as the dialog shows; false: the query-by-example button is
  // clicked, so that the user states the criteria first.
  bool FBoAbrir = false;
  // Lookup-query field names, one a line; Accept rewrites each line trimmed and upper-cased.
  const std::unique_ptr<rtl::TStringList> FVariables;
  // Destination field names, line i receiving variable line i; rewritten like FVariables.
  const std::unique_ptr<rtl::TStringList> FDestino;
  // The destination; not owned. None: Accept only collects the values.
  data::TDataSet* FDataSet = nullptr;
  // One value (as text) per variable line, appended on each Accept; never cleared here.
  const std::unique_ptr<rtl::TStringList> FValores;

  // ---- Event handlers --------------------------------------------------------------------
  // Runs the query (or the QBE button), fills the field chooser and empties the search boxes.
  void FormShow(rtl::TObject* Sender);
  // Applies gSlTitulos as the fields' display labels, or says that their number is wrong.
  void CdsTmpAfterOpen(data::TDataSet* DataSet);
  // Accept is enabled exactly while the lookup query has rows; the navigator's buttons follow
  // the current row.
  void Datos1DataChange(data::TDataSource* Sender, data::TField* Field);
  // Empties both search boxes.
  void CmbCamposClick(rtl::TObject* Sender);
  // Keeps the incremental text as it was before the key, to fall back to.
  void edtBusquedaKeyPress(rtl::TObject* Sender, rtl::Char& Key);
  // Moves to the first row whose chosen field starts with the text (any letter case); a
  // text that is no value of the field's type puts the previous text back, silently.
  void edtBusquedaChange(rtl::TObject* Sender);
  // Searches by the value box's text through the incremental box.
  void SpeedButton1Click(rtl::TObject* Sender);
  // The write-back of the current row: FValores, the destination's fields, the lookup
  // control. Stops at the first faulty line with a message; what was done before stays.
  void BitBtnAceptarClick(rtl::TObject* Sender);
  // On a row: the write-back, then the dialog closes and gBoSeleccionado is set.
  void DBGrid1DblClick(rtl::TObject* Sender);

  // ---- Components (owned by the form) ----------------------------------------------------
  // The lookup query, on the application server's provider "DtsPTemporal".
  const std::unique_ptr<framework::SClientDataSet> CdsTmp;
  const std::unique_ptr<data::TDataSource> Datos1;
  vcl::TPanel* PnlLogo = nullptr;
  vcl::TLabel* LblSistema = nullptr;
  vcl::TLabel* LblTitulo = nullptr;
  vcl::TLabel* LblVersion = nullptr;
  vcl::TLabel* LblCampo = nullptr;
  framework::TZsCmbCodigo* CmbCampos = nullptr;
  vcl::TLabel* LblBusqueda = nullptr;
  vcl::TEdit* edtBusqueda = nullptr;
  vcl::TLabel* LblValor = nullptr;
  vcl::TEdit* edtValor = nullptr;
  vcl::TSpeedButton* SpeedButton1 = nullptr;
  framework::TTarvexDBgrid* DBGrid1 = nullptr;
  vcl::TPanel* Panel2 = nullptr;
  framework::TZNavegador* ZNavegador1 = nullptr;
  vcl::TBitBtn* BitBtnAceptar = nullptr;
  vcl::TBitBtn* BitBtn2 = nullptr;
  framework::TZSDBQbe* ZSDBQbe1 = nullptr;
  vcl::TBitBtn* BitBtn3 = nullptr;

 private:
  // The field of CdsTmp whose trimmed, upper-cased name is `nombre`, in field order.
  bool EsCampoDeConsulta(const rtl::String& nombre) const;
  // Hands the lookup control the value of its LookUpField in the current row.
  void EntregarValorLookUp();
  // Writes `valor` into the destination field, its Tag raised by 1000 meanwhile.
  void AsignarDestino(const rtl::String& destino, const rtl::String& valor);
};

// ---- Module-wide variables --------------------------------------------------------------
// The dialog, owned by the application from module load to unload; null outside.
extern TCaptura* Captura;
// Column titles, line i for lookup-query field i; not owned. None or empty: the field names.
extern rtl::TStringList* gSlTitulos;
// "S": Accept may put an empty destination into insert mode.
extern rtl::String gStPermiteInsertar;
// "S": Accept may put a destination with records into edit mode.
extern rtl::String gStPermiteModificar;
// The control that asked for the lookup; not owned, may be none.
extern TLookUpControl* gCmpLookUp;
// Set when a row is picked by double click; never cleared by the dialog.
extern bool gBoSeleccionado;
// The incremental-search text to fall back to.
extern rtl::String gStBusquedaAnt;
