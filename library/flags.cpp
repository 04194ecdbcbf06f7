// Flag log and output file names of TDtmGnLibre.
#include <chrono>
#include <limits>
#include <random>

#include "library/UGnLibre.h"
#include "platform/ole/variant.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_names.h"
#include "platform/rtl/file_system.h"
#include "platform/rtl/format.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

using rtl::String;

namespace {

// Draws of the random name before giving up: with 100 names, only a prefix whose every name
// is held by someone else gets this far.
constexpr int kRandomNameDraws = 1000;

constexpr const char16_t* kInsertFlag =
    u"INSERT INTO GN_DLOGF (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, "
    u"RMT_FLAG, TXT_FLAG) VALUES (:PSTACT_USUA, :PDTACT_HORA, :PSTACT_ESTA, :PSMCOD_EMPR, :PINRMT_LOGP, "
    u":PSTCOD_USUA, :PSTCOD_PROG, :PDTFEC_PROC, :PINRMT_FLAG, :PSTTXT_FLAG)";

String NumberedName(const String& folder, const String& base, const String& extension, int counter) {
  const String number = rtl::Format(u"%.3d", {counter});
  return rtl::Format(u"%s%s_%s%s", {folder, base, number, extension});
}

}  // namespace

void TDtmGnLibre::InicBanderas(const String& pStArchivoBanderas, framework::SDatabase* pDataBase,
                               const String& pStCodUsua, rtl::TDateTime pDtFecProc) {
  // A name without a folder is a file of the current folder: nothing to create.
  const String folder = rtl::ExtractFilePath(pStArchivoBanderas);
  if (!folder.empty()) rtl::ForceDirectories(folder);

  for (dac::TADQuery* query : ConsultasDirectas()) {
    if (dynamic_cast<framework::SQuery*>(query) != nullptr) query->SetConnection(pDataBase);
  }
  gQrTemporalB = std::make_unique<framework::SQuery>();
  gQrTemporalB->SetConnection(DBGnLibre);

  if (gStCodProg.empty()) gStCodProg = ProgramaEjecutable();
  if (gStCodUsua.empty()) gStCodUsua = pStCodUsua;
  gDtFecProc = pDtFecProc;
  gDataIB =
      ole::VarArrayOf({ole::Variant(gSmCodigoEmpresa), ole::Variant(u"GN_DLOGF"), ole::Variant(u"RMT_FLAG")});

  // Opening the file and setting the flag go together; a file of an earlier log is closed first.
  gBoBanderasAbierto = false;
  gTxArcBand.Assign(pStArchivoBanderas);
  if (rtl::FileExists(pStArchivoBanderas)) {
    gTxArcBand.Append();
  } else {
    gTxArcBand.Rewrite();
  }
  gBoBanderasAbierto = true;
}

void TDtmGnLibre::GenerarBandera(const String& pStMenBand) {
  gTxArcBand.Writeln(pStMenBand);
  // Each line reaches the file at once, so a write error belongs to this flag.
  gTxArcBand.Flush();
  if (!gQrTemporalB) throw rtl::EDatabaseError(u"GenerarBandera: el registro de banderas no se ha iniciado");

  framework::SQuery& query = *gQrTemporalB;
  query.Close();
  query.SQL().Clear();
  query.SQL().Add(kInsertFlag);
  query.ParamByName(u"PSTACT_USUA").SetAsString(gStCodUsua);
  query.ParamByName(u"PDTACT_HORA").SetAsDateTime(rtl::Now());
  query.ParamByName(u"PSTACT_ESTA").SetAsString(u"A");
  query.ParamByName(u"PSMCOD_EMPR").SetAsSmallInt(gSmCodigoEmpresa);
  query.ParamByName(u"PINRMT_LOGP").SetAsInteger(gInRmtLogP);
  query.ParamByName(u"PSTCOD_USUA").SetAsString(gStCodUsua);
  query.ParamByName(u"PSTCOD_PROG").SetAsString(gStCodProg);
  query.ParamByName(u"PDTFEC_PROC").SetAsDateTime(gDtFecProc);
  query.ParamByName(u"PINRMT_FLAG").SetAsInteger(GenerarRMT(gDataIB));
  query.ParamByName(u"PSTTXT_FLAG").SetAsString(pStMenBand);
  query.ExecSQL();
}

void TDtmGnLibre::CerrarBanderas(rtl::TDateTime /*pDtHorInic*/, rtl::TDateTime /*pDtHorFina*/) {
  if (gBoBanderasAbierto) gTxArcBand.Close();
  gBoBanderasAbierto = false;
  gQrTemporalB.reset();
}

String TDtmGnLibre::GenerarSecuenciaArchivo(const String& pStFileName, bool pBoUseExist) const {
  const String folder = rtl::ExtractFilePath(pStFileName);
  const String fileName = rtl::ExtractFileName(pStFileName);
  const String extension = rtl::ExtractFileExt(fileName);
  const String base = fileName.substr(0, fileName.size() - extension.size());
  for (int counter = 1; counter <= std::numeric_limits<rtl::SmallInt>::max(); ++counter) {
    String candidate = NumberedName(folder, base, extension, counter);
    const bool free = pBoUseExist ? !ArchivoenUso(candidate) : !rtl::FileExists(candidate);
    if (free) return candidate;
  }
  throw rtl::Exception(u"No hay un número libre para el archivo " + pStFileName + u": los números 1 a " +
                       rtl::IntToStr(std::numeric_limits<rtl::SmallInt>::max()) + u" están ocupados");
}

void TDtmGnLibre::GenerarSecuenciaArchivo(const String& pStFileName, const String& pStFileExt,
                                          String& pStArchivoError) const {
  std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(
      std::chrono::system_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int> draw(0, 99);
  for (int attempt = 0; attempt < kRandomNameDraws; ++attempt) {
    String candidate = pStFileName + rtl::FormatFloat(u"00#", draw(generator)) + u"." + pStFileExt;
    // A missing file is free; an existing one that could be opened for writing is reused.
    if (!rtl::FileInUse(candidate)) {
      pStArchivoError = std::move(candidate);
      return;
    }
  }
  throw rtl::Exception(u"No se encontró un nombre de archivo libre con el prefijo " + pStFileName +
                       u" después de " + rtl::IntToStr(kRandomNameDraws) + u" intentos");
}

bool TDtmGnLibre::ArchivoenUso(const String& pStFileName) const { return rtl::FileInUse(pStFileName); }
