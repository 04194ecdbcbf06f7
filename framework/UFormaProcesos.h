#pragma once
// The host framework's base form of a process module: the frame a process form derives from,
// with its scroll area, button panel, notes, company selector, query-by-example button, grid
// data source and application-server connection. Its creation handler connects to the
// application server, logs in with the session's credentials and fills the session globals.
#include <memory>

#include "framework/SClientDataSet.h"
#include "framework/SDCOMConnection.h"
#include "framework/ZNotas.h"
#include "framework/ZSDBQbe.h"
#include "framework/ZsCmbCodigo.h"
#include "framework/api.h"
#include "platform/data/data_source.h"
#include "platform/datasnap/apartment.h"
#include "platform/rtl/types.h"
#include "platform/vcl/bit_btn.h"
#include "platform/vcl/form.h"
#include "platform/vcl/label.h"
#include "platform/vcl/panel.h"
#include "platform/vcl/scroll_box.h"

namespace framework {

// Requires: created, used and freed on the UI thread; the form keeps that thread's apartment
// initialised for its life.
class FRAMEWORK_API TFrmFormaProcesos : public vcl::TForm {
 public:
  // Builds the components (in the layout below) and binds OnCreate, OnResize and the company
  // selector's change to FormCreate, FormResize and cmbEmpresaChange; nothing is connected.
  explicit TFrmFormaProcesos(rtl::TComponent* AOwner);
  ~TFrmFormaProcesos() override;
  const char* ClassName() const noexcept override { return "TFrmFormaProcesos"; }

  // Creation handler, run by OnCreate. A derived form overrides it and calls it where its own
  // creation needs it. In this order: connects DCOMCnction (protocol "DCOM": the computer
  // gStParSrv and gStServerGUID/gStServerName; otherwise the local server gStServerGUIDNet/
  // gStServerNameNet with gStPublicKeyToken, then Set_Appserver(gStProtocolo, gStParSrv));
  // logs in once with ProgramLogin (the nine-element login record, with gStParUsu/gStParPas
  // and the company gStParEmp, which must be a whole number: EConvertError otherwise; the
  // server refuses a company the user may not see, and none at all); fills gStCodiUsua,
  // gStPassUsua, gStTipoUsuario, gInSessionID, gStDirIP (the local address towards the server,
  // 127.0.0.1 for the local server) and gStCodiEmpr; fills cmbEmpresa from the user's companies
  // and selects the current one; sets the application's tag to the current company. A login
  // status other than 0 raises rtl::Exception "Error al iniciar sesión: <server's text>" and
  // fills nothing; connection and provider errors reach the caller as they come. Either way
  // the form's creation fails with the error.
  virtual void FormCreate(rtl::TObject* Sender);
  // Lays out the notes, the company bar and the scroll area over the client area; what sits in
  // the scroll area keeps its place.
  virtual void FormResize(rtl::TObject* Sender);
  // Makes the company chosen in cmbEmpresa current: the application's tag, gStCodiEmpr and
  // the company query's current row. A selector with no choice changes nothing.
  virtual void cmbEmpresaChange(rtl::TObject* Sender);

  // The client height, then the client width and height, as the host asks for them.
  void CambiarAltura(rtl::Integer pInAltura);
  void CambiarTamano(rtl::Integer pInAncho, rtl::Integer pInAltura);

  // The current company as the application's tag holds it.
  rtl::SmallInt CodigoEmpresa() const;

  // ---- Components (owned by the form) --------------------------------------------------------
  TZNotas* ZNotas1 = nullptr;         // top strip with the form's title (TituloForma)
  vcl::TLabel* LblEmpresa = nullptr;  // caption "Empresa" before the selector
  // The companies of the user: name shown, code kept. It is the inherited control a process
  // form disables with its own selection controls while a run lasts.
  TZsCmbCodigo* cmbEmpresa = nullptr;
  vcl::TPanel* PnlEmpresa = nullptr;       // bar under the notes with the company selector
  vcl::TScrollBox* ScBFrm = nullptr;       // the process form puts its controls here
  vcl::TPanel* PnlOkCancel = nullptr;      // button panel inside ScBFrm
  vcl::TBitBtn* BitBtnAcepta = nullptr;    // start button
  TZSDBQbe* ZSDBQbe1 = nullptr;            // query-by-example button
  vcl::TBitBtn* BitBtnAyuda = nullptr;     // help
  vcl::TBitBtn* BitBtnCancela = nullptr;   // cancel
  SDCOMConnection* DCOMCnction = nullptr;  // the form's application-server connection
  // The provider QryGnEmpre reads the user's companies through: the general lookup provider,
  // which serves GN_EMPRE limited to the companies the logged-in user may see.
  static constexpr const rtl::Char* kCompanyProvider = u"DtsPTemporal";
  // The grid's data source; the process form sets its data set.
  const std::unique_ptr<data::TDataSource> DtsFrm;
  // The user's companies (through kCompanyProvider): COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR,
  // BMP_REPO; after creation its current row is the current company.
  const std::unique_ptr<SClientDataSet> QryGnEmpre;

 private:
  void Layout();
  void ConnectToServer();
  void Login();
  void FillCompanies();
  void MakeCompanyCurrent(rtl::SmallInt company);

  datasnap::TCoInitializer apartment_;  // outlives the components, DCOMCnction among them
};

}  // namespace framework
