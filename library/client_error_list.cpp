// The client-side error list CdsRptErrores: filled without touching the database and printed by
// the error report.
#include "library/UGnLibre.h"
#include "platform/rtl/strings.h"

using rtl::String;

void TDtmGnLibre::InicLog() {
  gBoCacheLogErrores = false;
  gBoIndErro = false;
  PrepararListaErrores();
}

void TDtmGnLibre::PrepararListaErrores() {
  if (!CdsRptErrores->Active()) CdsRptErrores->CreateDataSet();
  CdsRptErrores->EmptyDataSet();
}

void TDtmGnLibre::AgregarALista(const String& pStEntrada) {
  CdsRptErrores->Append();
  CdsRptErrores->FieldByName(u"TXT_ERRO")->SetAsString(PrimerosCaracteres(pStEntrada));
  CdsRptErrores->Post();
}

void TDtmGnLibre::CopiarErrores(const String& pStErrores) {
  if (CdsRptErrorAux->Active()) CdsRptErrorAux->EmptyDataSet();
  // The persistent TEX_EROR field makes a packet without that column fail here, before any row.
  CdsRptErrorAux->SetXMLData(pStErrores);
  for (CdsRptErrorAux->First(); !CdsRptErrorAux->Eof(); CdsRptErrorAux->Next())
    AgregarALista(CdsRptErrorAux->FieldByName(u"TEX_EROR")->AsString());
}

void TDtmGnLibre::GrabarLogCli(const ole::Variant& pVaCodigo, const String& pStMenErro) {
  gBoIndErro = true;
  const String mensaje = LimpiarMensaje(pStMenErro);
  AgregarALista(EntradaConCodigo(CodigoComoTexto(pVaCodigo), rtl::Trim(mensaje)));
}

void TDtmGnLibre::GrabarLogQ2Cli(const String& pStMenErro) {
  const String mensaje = LimpiarMensaje(pStMenErro);
  gBoIndErro = true;
  AgregarALista(rtl::Trim(mensaje));
}
