/*
 * Supplies SQL text as lists of lines, choosing the dialect by driver id, and loads such lists
 * into queries. The data module uses it for its fixed statements and for the session settings sent
 * after connecting. The log builders only return text; binding parameters and executing are left
 * to the caller.
 */
#include "library/driver_statements.h"

#include "platform/rtl/strings.h"

namespace gnlibre {

void AsignarLineas(dac::TADQuery& query, const Lineas& lineas) {
  // Closed first because the text of an open query must not change; clearing then keeps old lines
  // from mixing with the new ones.
  query.Close();
  query.SQL().Clear();
  for (const rtl::String& linea : lineas) query.SQL().Add(linea);
}

Lineas SentenciasAlConectar(rtl::StringView pStDriverID) {
  const rtl::String driver = rtl::UpperCase(pStDriverID);
  if (driver == u"MSSQL") return {u"SET NOCOUNT OFF", u"SET DATEFORMAT dmy"};
  if (driver == u"ORA") return {u"ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'"};
  return {};
}

Lineas LineasActualizacionLog(rtl::StringView pStDriverID) {
  // Appends to the stored text after a line break instead of replacing it. Any id other than
  // exactly MSSQL gets the || form.
  return {
      u" UPDATE GN_DLOGE SET ",
      pStDriverID == u"MSSQL"
          ? u" TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + :PST_TXT_ERRO "
          : u" TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO ",
      u" WHERE COD_EMPR = :PSM_COD_EMPR ",
      u"   AND RMT_LOGP = :PIN_RMT_LOGP ",
      u"   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) ",
      u"   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) ",
      u"   AND RMT_THRD = :PIN_RMT_THRD ",
  };
}

Lineas LineasInsercionLog(rtl::StringView pStDriverID) {
  const bool oracle = pStDriverID == u"ORA";
  Lineas lineas{
      u" INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, ",
      u"                       COD_EMPR, RMT_LOGP, COD_USUA, ",
      u"                       COD_PROG, FEC_PROC, ",
      u"                       RMT_THRD, TXT_ERRO  ",
  };
  // Only ORA supplies RMT_ERRO itself, so this column and its parameter below must appear
  // together.
  if (oracle) lineas.push_back(u", RMT_ERRO ");
  lineas.push_back(u") ");
  lineas.push_back(u" VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, ");
  lineas.push_back(u"         :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, ");
  lineas.push_back(u"         :PST_COD_PROG, :PDT_FEC_PROC, ");
  lineas.push_back(u"         :PIN_RMT_THRD, :PST_TXT_ERRO  ");
  if (oracle) lineas.push_back(u", :PIN_RMT_ERRO ");
  lineas.push_back(u") ");
  return lineas;
}

}  // namespace gnlibre
