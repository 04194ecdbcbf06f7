#include "progress/UEstProc.h"

#include <chrono>

#include "library/UGnLibre.h"
#include "platform/data/field.h"
#include "platform/data/field_type.h"
#include "platform/data/param.h"
#include "platform/ole/variant.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/colors.h"
#include "progress/MonitorClock.h"

using rtl::Integer;
using rtl::String;
using rtl::TDateTime;

namespace {

constexpr unsigned kIntervaloSondeo = 10000;
constexpr std::chrono::milliseconds kPausa{666};

// The conversion drops the fraction, and both values must lie within 0 to 255; the limits in
// AvanzarColor keep them there.
vcl::TColor ColorBarra(double pRojo, double pVerde) {
  return vcl::RGB(static_cast<std::uint8_t>(pRojo), static_cast<std::uint8_t>(pVerde), 0);
}

}  // namespace

TEstTimer::TEstTimer() {
  FTimer = rtl::Create<vcl::TTimer>(vcl::Application());
  FTimer->SetEnabled(false);
  FTimer->SetInterval(kIntervaloSondeo);
  FTimer->OnTimer = [this](rtl::TObject* Sender) { TimerActualizar(Sender); };
}

// The timer's handler captures this object, so the timer has to go with it rather than wait for
// the application that owns it.
TEstTimer::~TEstTimer() {
  if (FTimer) FTimer->Free();
}

// Resets the display and creates the data set for the chosen mode, but polls nothing; polling
// begins with ActualizarEstado. The gauge and the three labels must not be null, while pLblDesProc
// may be.
void TEstTimer::Inicializar(vcl::TGauge* pBarra, Integer pInCantReg, vcl::TLabel* pLblInformacion,
                            vcl::TLabel* pLblTiempo, vcl::TLabel* pLblItemActual, vcl::TLabel* pLblDesProc,
                            bool pBoLocal) {
  FBoLocal = pBoLocal;
  if (FBoLocal) {
    FKdsGnRgpro = std::make_unique<data::TClientDataSet>();
  } else {
    FCdsGnRgpro = std::make_unique<framework::SClientDataSet>();
    // An empty parameter list is what makes Registro create the parameters on the first poll.
    FCdsGnRgpro->Params().Clear();
  }
  FCantRegis = pInCantReg;
  FBarra = pBarra;
  FLblInfo = pLblInformacion;
  FLblTiempo = pLblTiempo;
  FLblItemActual = pLblItemActual;
  // A null label keeps the one from an earlier call, so refreshes that pass nullptr do not lose
  // it.
  if (pLblDesProc) FLblDesProc = pLblDesProc;

  FLblInfo->SetCaption(u"");
  FLblTiempo->SetCaption(u"0D:0H:0M:0S");
  FLblItemActual->SetCaption(u"0 de " + rtl::IntToStr(FCantRegis));
  if (pLblDesProc) pLblDesProc->SetCaption(u"Procesando...");
  FCodEmpl = 0;
  FBarra->SetMaxValue(FCantRegis);
  FBarra->SetProgress(0);
  FColorRojo = 0;
  FColorVerde = 255;
  FBarra->SetForeColor(ColorBarra(FColorRojo, FColorVerde));
  // No records: no step, rather than an infinite one.
  FPasosDeColor = FCantRegis == 0 ? 0.0 : 255.0 / (static_cast<double>(FCantRegis) / 2.0);
}

void TEstTimer::ActualizarEstado(datasnap::TDCOMConnection* pDcomClient, rtl::SmallInt pSmCodEmpr,
                                 Integer pInSessionID, vcl::TGauge* pBarra, vcl::TLabel* pLblInformacion,
                                 vcl::TLabel* pLblTiempo, vcl::TLabel* pLblItemActual, TDateTime pDtHorInic,
                                 vcl::TLabel* pLblDesProc, const String& pStResRgpr) {
  FDComCnction = pDcomClient;
  FCodEmpr = pSmCodEmpr;
  FInSessionID = pInSessionID;
  FBarra = pBarra;
  FLblInfo = pLblInformacion;
  FLblTiempo = pLblTiempo;
  FLblItemActual = pLblItemActual;
  FDtHorInic = pDtHorInic;
  if (pLblDesProc) FLblDesProc = pLblDesProc;
  // Off during the poll, because drawing pumps messages and a tick handled there would start
  // another poll inside this one.
  FTimer->SetEnabled(false);
  FStKeyPrg = pStResRgpr;
  ActEstado();
  // Disabled then enabled: the 10 seconds count from this poll.
  FTimer->SetEnabled(!FBoLocal);
}

// Returns the data set to draw from, or null when there is none yet. A local set has no COD_EMPL
// field until RegistrarProceso defines its columns; a remote one is closed and opened again so
// that each poll sees the server's current row.
data::TDataSet* TEstTimer::Registro() {
  if (FBoLocal) {
    if (!FKdsGnRgpro || !FKdsGnRgpro->FindField(u"COD_EMPL")) return nullptr;
    return FKdsGnRgpro.get();
  }
  if (!FCdsGnRgpro) return nullptr;
  framework::SClientDataSet& cds = *FCdsGnRgpro;
  cds.Close();
  cds.SetRemoteServer(FDComCnction);
  cds.SetProviderName(u"DtsPGnRgpro");
  if (cds.Params().Count() == 0) {
    cds.Params().CreateParam(data::ftSmallint, u"PSM_COD_EMPR", data::ptInput);
    cds.Params().CreateParam(data::ftInteger, u"PIN_RMT_IPRO", data::ptInput);
    cds.Params().CreateParam(data::ftString, u"PST_COD_PROG", data::ptInput);
    cds.Params().CreateParam(data::ftString, u"PST_COD_USUA", data::ptInput);
  }
  cds.Params().ParamByName(u"PSM_COD_EMPR").SetAsSmallInt(FCodEmpr);
  cds.Params().ParamByName(u"PIN_RMT_IPRO").SetAsInteger(FInSessionID);
  cds.Open();
  return &cds;
}

// One poll: fetch, position, draw. A blank key skips the search and leaves the cursor on the row
// where the data set opened, and a row whose NRO_REGI is still 0 is not drawn.
void TEstTimer::ActEstado() {
  data::TDataSet* registro = Registro();
  if (!registro) return;
  const String clave = rtl::Trim(FStKeyPrg);
  if (!clave.empty()) registro->Locate(u"RES_RGPR", ole::Variant(clave), data::loCaseInsensitive);
  if (!registro->IsEmpty() && registro->FieldByName(u"NRO_REGI")->AsInteger() > 0) Redibujar(*registro);
  if (!FBoLocal) {
    // A remote poll holds the calling thread for 2 x 666 = 1332 ms, even when nothing was drawn.
    MonitorClock().Wait(kPausa);
    MonitorClock().Wait(kPausa);
  }
}

void TEstTimer::Redibujar(data::TDataSet& pRegistro) {
  // Every field is looked up again when read: the message pump below may run a nested poll
  // that re-opens the rows.
  FLblInfo->SetCaption(pRegistro.FieldByName(u"COD_EMPL")->AsString() + u" " +
                       rtl::Trim(pRegistro.FieldByName(u"NOM_EMPL")->AsString()));
  // A remote run asks the server for the time, so the elapsed time is right only if the start time
  // came from that same clock, as it does in the form's run.
  const TDateTime ahora =
      FBoLocal ? MonitorClock().Now() : FDComCnction->Invoke(u"BuscarFechaServidor").AsDateTime();
  FLblTiempo->SetCaption(TiempoTranscurrido(ahora));
  const Integer total = pRegistro.FieldByName(u"NUM_RGPR")->AsInteger();
  // A total in the row replaces the one given at the start; 0 leaves the gauge's maximum alone.
  if (total > 0 && total != FCantRegis) {
    FCantRegis = total;
    FBarra->SetMaxValue(FCantRegis);
  }
  if (FLblDesProc) {
    const String paso = rtl::Trim(pRegistro.FieldByName(u"DES_RGPR")->AsString());
    if (!paso.empty()) FLblDesProc->SetCaption(paso);
  }
  const Integer actual = pRegistro.FieldByName(u"NRO_REGI")->AsInteger();
  FBarra->SetProgress(actual);
  FLblItemActual->SetCaption(rtl::IntToStr(actual) + u" de " + rtl::IntToStr(FCantRegis));
  AvanzarColor();
  FBarra->Repaint();
  vcl::Application()->ProcessMessages();
  FCodEmpl = pRegistro.FieldByName(u"COD_EMPL")->AsFloat();
}

// Moves the bar from green through yellow to red, one step per redraw. With 100 records, position
// 50 is a proportion of 0.5 and still adds red; from 51 on green is taken away. The zero test
// avoids dividing by an empty gauge's maximum.
void TEstTimer::AvanzarColor() {
  const double maximo = FBarra->MaxValue();
  const double proporcion = maximo == 0 ? 0.0 : FBarra->Progress() / maximo;
  if (proporcion > 0.5) {
    FColorVerde -= FPasosDeColor;
    if (FColorVerde < 0) FColorVerde = 0;
  } else {
    FColorRojo += FPasosDeColor;
    if (FColorRojo > 255) FColorRojo = 255;
  }
  FBarra->SetForeColor(ColorBarra(FColorRojo, FColorVerde));
}

// Uses the application's DtmGnLibre when one is loaded, looked up on each call so that no pointer
// to a freed module is kept; otherwise it creates a private one once and reuses it.
String TEstTimer::TiempoTranscurrido(TDateTime pDtAhora) {
  auto* libreria = dynamic_cast<TDtmGnLibre*>(vcl::Application()->FindComponent(u"DtmGnLibre"));
  if (!libreria) {
    if (!FDtmGnLibre) FDtmGnLibre = std::make_unique<TDtmGnLibre>();
    libreria = FDtmGnLibre.get();
  }
  return libreria->TimeEllapsed(FDtHorInic, pDtAhora);
}

void TEstTimer::TimerActualizar(rtl::TObject* /*Sender*/) { ActEstado(); }

// Stops the ticks only; the stored controls and connection stay, and a later ActualizarEstado
// starts them again in remote mode.
void TEstTimer::FinalizarEstado() { FTimer->SetEnabled(false); }

// The columns carry the names that Redibujar reads, so local and remote rows are drawn by the same
// code. CreateDataSet leaves the set active and empty, so this runs once per data set.
void TEstTimer::DefinirRegistro() {
  data::TFieldDefs& defs = FKdsGnRgpro->FieldDefs();
  defs.Clear();
  defs.Add(u"RMT_IPRO", data::ftInteger);
  defs.Add(u"COD_EMPR", data::ftSmallint);
  defs.Add(u"COD_EMPL", data::ftFloat);
  defs.Add(u"NOM_EMPL", data::ftString, 128);
  defs.Add(u"NRO_REGI", data::ftInteger);
  defs.Add(u"COD_USUA", data::ftString, 8);
  defs.Add(u"COD_PROG", data::ftString, 8);
  defs.Add(u"RES_RGPR", data::ftString, 1);
  defs.Add(u"DES_RGPR", data::ftString, 255);
  defs.Add(u"FEC_RGPR", data::ftDateTime);
  defs.Add(u"NUM_RGPR", data::ftFloat);
  FKdsGnRgpro->CreateDataSet();
}

void TEstTimer::RegistrarProceso(const String& pStCodUsua, const String& pStCodProg, Integer pInIdProc,
                                 rtl::SmallInt pSmCodEmpr, double pDoCodEmpl, const String& pStNomEmpl,
                                 Integer pSmNroRegi, const String& pStResRgpr, const String& pStDesRgpr,
                                 TDateTime pDtFecRgpr, Integer pInNumRgpr) {
  // In remote mode the row is read from the server, so there is nothing to write here.
  if (!FBoLocal) return;
  // A count of 0 means the total given to Inicializar.
  const Integer total = pInNumRgpr == 0 ? FCantRegis : pInNumRgpr;
  if (!FKdsGnRgpro->Active()) DefinirRegistro();
  data::TClientDataSet& kds = *FKdsGnRgpro;
  try {
    // The set holds at most one row, the latest, so the draw needs no search and the empty key
    // below is enough.
    kds.EmptyDataSet();
    kds.Append();
    kds.FieldByName(u"NRO_REGI")->SetAsInteger(pSmNroRegi);
    kds.FieldByName(u"COD_EMPL")->SetAsFloat(pDoCodEmpl);
    kds.FieldByName(u"NOM_EMPL")->SetAsString(pStNomEmpl);
    kds.FieldByName(u"RES_RGPR")->SetAsString(pStResRgpr);
    kds.FieldByName(u"DES_RGPR")->SetAsString(pStDesRgpr);
    kds.FieldByName(u"FEC_RGPR")->SetAsDateTime(pDtFecRgpr);
    kds.FieldByName(u"NUM_RGPR")->SetAsFloat(total);
    kds.FieldByName(u"COD_EMPR")->SetAsInteger(pSmCodEmpr);
    kds.FieldByName(u"RMT_IPRO")->SetAsInteger(pInIdProc);
    kds.FieldByName(u"COD_PROG")->SetAsString(pStCodProg);
    kds.FieldByName(u"COD_USUA")->SetAsString(pStCodUsua);
    kds.Post();
  } catch (const rtl::Exception& error) {
    throw rtl::Exception(u"Iniciar Registro del Proceso: " + error.Message());
  }
  // Draws the new row at once with the controls already stored; in local mode this neither waits
  // nor arms the timer.
  ActualizarEstado(FDComCnction, pSmCodEmpr, pInIdProc, FBarra, FLblInfo, FLblTiempo, FLblItemActual,
                   FDtHorInic, nullptr, u"");
}

namespace {

// Built after the application object, so it goes first when the process ends.
std::unique_ptr<TEstTimer>& Monitor() {
  vcl::Application();
  static std::unique_ptr<TEstTimer> monitor;
  return monitor;
}

}  // namespace

void InicializarEstado(vcl::TGauge* pBarra, Integer pInCantReg, vcl::TLabel* pLblInformacion,
                       vcl::TLabel* pLblTiempo, vcl::TLabel* pLblItemActual, vcl::TLabel* pLblDesProc,
                       bool pBoLocal) {
  // Created on first use and kept between runs; only LiberarEstado discards it.
  if (!Monitor()) Monitor() = std::make_unique<TEstTimer>();
  Monitor()->Inicializar(pBarra, pInCantReg, pLblInformacion, pLblTiempo, pLblItemActual, pLblDesProc,
                         pBoLocal);
}

void RefrescarEstado(datasnap::TDCOMConnection* pDcomClient, rtl::SmallInt pSmCodEmpr, Integer pInSessionID,
                     vcl::TGauge* pBarra, vcl::TLabel* pLblInformacion, vcl::TLabel* pLblTiempo,
                     vcl::TLabel* pLblItemActual, TDateTime pDtHorInic, vcl::TLabel* pLblDesProc,
                     const String& pStResRgpr) {
  // Before the first InicializarEstado, or after LiberarEstado, a refresh does nothing.
  if (!Monitor()) return;
  Monitor()->ActualizarEstado(pDcomClient, pSmCodEmpr, pInSessionID, pBarra, pLblInformacion, pLblTiempo,
                              pLblItemActual, pDtHorInic, pLblDesProc, pStResRgpr);
}

void FinalizarEstado() {
  if (Monitor()) Monitor()->FinalizarEstado();
}

// The pointer stays owned here: it is null when no monitor exists and dangles after LiberarEstado.
TEstTimer* EstadoActual() { return Monitor().get(); }

// Destroys the timer along with the stored control pointers, so it must run before the form that
// owns those controls is freed.
void LiberarEstado() { Monitor().reset(); }
