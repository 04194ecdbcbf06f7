// Names of places from their codes: country, department, municipality and locality, either from
// the lookups the module keeps on the client or from the application server's DiviPol.
#include "library/UGnLibre.h"
#include "platform/rtl/exceptions.h"

using rtl::String;

namespace {

// Provider through which all four lookups send their own SELECT text.
constexpr const rtl::Char* kProveedorConsultas = u"DtsPTemporal";

// Sets up a lookup without opening it, so it needs no connection yet; AbrirConsulta supplies that
// later.
void PrepararConsulta(framework::SClientDataSet& pQry, const rtl::Char* pStSentencia,
                      const rtl::Char* pStFiltro) {
  pQry.SetCommandText(pStSentencia);
  pQry.SetFilter(pStFiltro);
  pQry.SetFiltered(true);
  pQry.SetCompany(0);
  pQry.SetSAuditFields(false);
}

// Opens the lookup through the connection unless it is open already, with whatever connection.
void AbrirConsulta(framework::SClientDataSet& pQry, datasnap::TDCOMConnection* pDcomCnction) {
  if (pQry.Active()) return;
  pQry.SetRemoteServer(pDcomCnction);
  pQry.SetProviderName(kProveedorConsultas);
  pQry.Open();
}

// Serves departments and municipalities alike, since both are rows of gn_divip and keep their name
// in nom_mpio. Locate moves the cursor to the match, so the name has to be read after it and only
// when it succeeds.
String NombreEncontrado(framework::SClientDataSet& pQry, const rtl::Char* pStCampos,
                        const ole::Variant& pVrClave) {
  return pQry.Locate(pStCampos, pVrClave) ? pQry.FieldByName(u"nom_mpio")->AsString()
                                          : String(TDtmGnLibre::kNoExiste);
}

}  // namespace

// Gives each lookup its SQL, filter and, except for localities, its fields. It has to run before
// LocalQuerys, which opens these data sets with the text set here.
bool TDtmGnLibre::PrepararConsultasGeograficas() {
  PrepararConsulta(*QryPais, u"select * from gn_paise", u"cod_pais > 0");
  QryPais->AddField(u"cod_pais", data::ftSmallint).SetDisplayLabel(u"Pais");
  QryPais->AddField(u"nom_pais", data::ftString, 40).SetDisplayLabel(u"Nombre Pais");
  QryPais->AddField(u"abr_pais", data::ftString, 8);
  QryPais->AddField(u"ind_pais", data::ftInteger);
  QryPais->AddField(u"cod_mone", data::ftSmallint);
  QryPais->AddField(u"act_usua", data::ftString, 8);
  QryPais->AddField(u"act_hora", data::ftDateTime);
  QryPais->AddField(u"act_esta", data::ftString, 1);

  // In gn_divip a department is the row whose municipality code is 0; the filter then drops
  // department 0.
  PrepararConsulta(*QryDpto, u"select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0",
                   u"cod_dpto > 0");
  QryDpto->AddField(u"cod_dpto", data::ftSmallint);
  QryDpto->AddField(u"nom_mpio", data::ftString, 30).SetDisplayLabel(u"Nombre Departamento");
  QryDpto->AddField(u"cod_pais", data::ftSmallint);

  // A municipality is a row with a municipality code above 0 and locality 0, so localities do not
  // appear here as extra matches.
  PrepararConsulta(
      *QryMpio,
      u"select   cod_pais,cod_dpto,cod_mpio,nom_mpio from gn_divip where   cod_mpio  >  0 and cod_loca = 0",
      u"cod_mpio > 0");
  QryMpio->AddField(u"cod_pais", data::ftSmallint);
  QryMpio->AddField(u"cod_dpto", data::ftSmallint);
  QryMpio->AddField(u"cod_mpio", data::ftSmallint);
  QryMpio->AddField(u"nom_mpio", data::ftString, 30);

  // No persistent fields: its fields come from the rows, by name.
  PrepararConsulta(*QryLoca,
                   u"select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where cod_loca > 0",
                   u"cod_loca > 0");
  return true;
}

void TDtmGnLibre::LocalQuerys(datasnap::TDCOMConnection* DComConnection, const ole::Variant& Pais,
                              const ole::Variant& Dpto, const ole::Variant& Mpio, const ole::Variant& Loca,
                              String& NomPais, String& NomDpto, String& NomMpio, String& NomLoca) {
  for (framework::SClientDataSet* consulta : {QryPais, QryDpto, QryMpio, QryLoca})
    AbrirConsulta(*consulta, DComConnection);

  NomPais =
      QryPais->Locate(u"cod_pais", Pais) ? QryPais->FieldByName(u"nom_pais")->AsString() : String(kNoExiste);
  NomDpto = NombreEncontrado(*QryDpto, u"cod_pais;cod_dpto", ole::VarArrayOf({Pais, Dpto}));
  NomMpio = NombreEncontrado(*QryMpio, u"cod_pais;cod_dpto;cod_mpio", ole::VarArrayOf({Pais, Dpto, Mpio}));

  NomLoca.clear();
  if (ole::VarIsNull(Loca)) return;
  if (QryLoca->Locate(u"cod_pais;cod_dpto;cod_mpio;cod_loca", ole::VarArrayOf({Pais, Dpto, Mpio, Loca})))
    NomLoca = QryLoca->FieldByName(u"nom_mpio")->AsString();
  else if (!(Loca == ole::Variant(0)))
    NomLoca = kNoExiste;
}

// Asks the server for names and copies them by position into the fields listed in Campos. There is
// no Edit or Post here: the caller manages the state of the record.
void TDtmGnLibre::DiviPol(datasnap::TDCOMConnection* DComConnection, data::TDataSet& DataSet,
                          const std::vector<ole::Variant>& Codigos, const std::vector<String>& Campos) {
  if (!DComConnection) throw rtl::Exception(u"DiviPol: no hay conexión con el servidor de aplicaciones");
  std::vector<ole::Variant> codigos;
  codigos.reserve(Codigos.size());
  // Nulls travel as 0, so the server receives a value in every position and the order of the codes
  // is kept.
  for (const ole::Variant& codigo : Codigos)
    codigos.push_back(ole::VarIsNull(codigo) ? ole::Variant(0) : codigo);
  ole::Variant solicitud = ole::VarArrayOf(std::move(codigos));
  // Starts as an empty array (bounds 0 to -1) and is passed by address for the server to fill.
  ole::Variant respuesta = ole::VarArrayCreate(0, -1);
  ole::Variant textoError{String()};
  const ole::Variant resultado = DComConnection->Invoke(u"DiviPol", {&solicitud, &respuesta, &textoError});
  // Any result other than 0 is a failure. The exception carries the server's text and leaves the
  // data set untouched.
  if (resultado.AsInteger() != 0) throw rtl::Exception(ole::VarToStr(textoError));

  // The reply need not start at 0: with a low bound of 1, Campos[0] takes element 1 and Campos[1]
  // element 2. The reply must hold at least as many elements as Campos. With no fields asked for,
  // its bounds are not read.
  const rtl::Integer primero = Campos.empty() ? 0 : ole::VarArrayLowBound(respuesta);
  for (std::size_t i = 0; i < Campos.size(); ++i)
    DataSet.FieldByName(Campos[i])->SetAsString(
        ole::VarToStr(respuesta[primero + static_cast<rtl::Integer>(i)]));
}
