// The cached error log: one GN_DLOGE row per entry, kept pending in QryInsGnDlogeCache and
// written in batches.
#include "library/UGnLibre.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"

namespace {

constexpr int kEntradasPorLote = 50;

}  // namespace

void TDtmGnLibre::InicLogCache(const rtl::String& pStNomProg, rtl::SmallInt pSmCodigoEmpresa,
                               rtl::Integer pInSessionID, framework::SDatabase* pDataBase,
                               const rtl::String& pStCodUsua, rtl::TDateTime pDtFecProc,
                               const rtl::String& pStSqlQbe, rtl::Integer pInThreadID) {
  InicLog(pStNomProg, pSmCodigoEmpresa, pInSessionID, pDataBase, pStCodUsua, pDtFecProc, pStSqlQbe,
          pInThreadID);
  // Oracle has no column the database numbers; the library writes 0 there instead. Any other
  // driver numbers the entries itself, also after an earlier Oracle log.
  QryInsGnDlogeCache->SetAutoIncFields(
      QryInsGnDlogeCache->Connection()->DriverName() == u"ORA" ? u"" : u"RMT_ERRO");
  gBoCacheLogErrores = true;
}

void TDtmGnLibre::EscribirCacheAntesDeCambiar(framework::SDatabase* pDataBase) {
  // Changing the connection closes the cache, which would drop entries still pending: they are
  // written first to the connection they were collected for, and when that fails the cache stays
  // there, entries and all.
  dac::TADQuery& cache = *QryInsGnDlogeCache;
  if (cache.Connection() == pDataBase || cache.ChangeCount() == 0) return;
  AplicarLogCache();
  if (cache.ChangeCount() > 0) {
    const rtl::String causa =
        cache.ApplyErrors().empty() ? rtl::String() : u": " + cache.ApplyErrors().front();
    throw rtl::EDatabaseError(u"Error al iniciar Log de Errores: " + rtl::IntToStr(cache.ChangeCount()) +
                              u" entradas del log en caché no se pudieron grabar" + causa);
  }
}

void TDtmGnLibre::AgregarACache(const rtl::String& pStEntrada) {
  dac::TADQuery& cache = *QryInsGnDlogeCache;
  if (!cache.Active()) cache.Open();
  cache.Append();
  try {
    cache.FieldByName(u"ACT_USUA")->SetAsString(gStCodUsua);
    cache.FieldByName(u"ACT_HORA")->SetAsDateTime(rtl::Now());
    cache.FieldByName(u"ACT_ESTA")->SetAsString(u"A");
    cache.FieldByName(u"COD_EMPR")->SetAsInteger(gSmCodigoEmpresa);
    cache.FieldByName(u"RMT_LOGP")->SetAsInteger(gInRmtLogP);
    cache.FieldByName(u"COD_USUA")->SetAsString(gStCodUsua);
    cache.FieldByName(u"COD_PROG")->SetAsString(gStCodProg);
    cache.FieldByName(u"FEC_PROC")->SetAsDateTime(gDtFecProc);
    if (cache.AutoIncFields().empty()) cache.FieldByName(u"RMT_ERRO")->SetAsInteger(0);
    cache.FieldByName(u"RMT_THRD")->SetAsInteger(gInRmtThrd);
    cache.FieldByName(u"TXT_ERRO")->SetAsString(pStEntrada);
    cache.Post();
  } catch (...) {
    // A half-filled row must not stay in insert mode, where the next entry would post it.
    cache.Cancel();
    throw;
  }
  if (cache.ChangeCount() >= kEntradasPorLote) AplicarLogCache();
}

void TDtmGnLibre::AplicarLogCache() {
  dac::TADQuery& cache = *QryInsGnDlogeCache;
  if (cache.ChangeCount() == 0) return;
  if (cache.ApplyUpdates(-1) != 0) return;  // nothing was written; every entry stays pending
  cache.CommitUpdates();
  // The written rows leave the cache, so it holds only what is still to be written.
  cache.Close();
}
