// The vetting of SELECTs from outside: what passes, what is refused, and how company tables are
// limited to the caller's companies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "server/provider_catalogue.h"
#include "server/read_only_select.h"

namespace {

using server::ReadableTable;
using server::VetSelect;

constexpr ReadableTable kTables[] = {
    {"BP_ASINS", true}, {"BI_EMPLE", true}, {"GN_PAISE", false}, {"GN_DIVIP", false}};
const std::vector<rtl::SmallInt> kCompanies = {1, 3};

// The module's own statements, as the form, the monitor and the library send them.
const char* const kModuleStatements[] = {
    "SELECT DISTINCT A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL FROM BP_ASINS A, BI_EMPLE B WHERE A.COD_EMPR = "
    "B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR = :P_COD_EMPR AND A.FEC_ASIG BETWEEN :P_FEC_INIC "
    "AND :P_FEC_FINA",
    "select * from gn_paise",
    "select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0",
    "select   cod_pais,cod_dpto,cod_mpio,nom_mpio from gn_divip where   cod_mpio  >  0 and cod_loca = 0",
    "select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where cod_loca > 0",
    // With criteria of the query-by-example button.
    "SELECT DISTINCT A.COD_EMPL, B.NOM_EMPL FROM BP_ASINS A, BI_EMPLE B WHERE A.COD_EMPR = :P_COD_EMPR AND "
    "UPPER(B.NOM_EMPL) LIKE 'JUAN%' AND B.COD_EMPL IN (1, 2, 3) ORDER BY B.NOM_EMPL;",
    "SELECT COUNT(*) FROM BI_EMPLE WHERE COD_EMPR = :P_COD_EMPR AND NOM_EMPL IS NOT NULL",
    "SELECT B.* FROM BI_EMPLE B JOIN BP_ASINS A ON A.COD_EMPL = B.COD_EMPL WHERE A.COD_EMPR = :P_COD_EMPR",
    "SELECT COD_EMPL FROM BI_EMPLE WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL IN (SELECT COD_EMPL FROM "
    "BP_ASINS)",
    "SELECT EXTRACT(YEAR FROM FEC_ASIG) FROM BP_ASINS WHERE COD_EMPR = :P_COD_EMPR",
    "SELECT 'it''s; DROP TABLE X --' FROM GN_PAISE",
};

TEST(VetSelect, LetsTheModuleStatementsThrough) {
  for (const char* sql : kModuleStatements) EXPECT_NO_THROW(VetSelect(sql, kTables, kCompanies)) << sql;
}

struct Refused {
  const char* sql;
  const char* why;  // part of the message
};

const Refused kRefused[] = {
    {"SELECT * FROM GN_PAISE; DELETE FROM GN_PAISE", "solo se admite una sentencia"},
    {"SELECT * FROM GN_PAISE;;", "solo se admite una sentencia"},
    {"SELECT * FROM GN_PAISE -- ; DELETE FROM GN_PAISE", "comentarios"},
    {"SELECT * FROM GN_PAISE /* */ WHERE 1 = 1", "comentarios"},
    {"DELETE FROM GN_PAISE", "SELECT"},
    {"UPDATE GN_PAISE SET NOM_PAIS = 'X'", "SELECT"},
    {"ATTACH DATABASE '/tmp/x' AS x", "SELECT"},
    {"PRAGMA table_info(GN_USUAR)", "SELECT"},
    {"WITH X AS (DELETE FROM GN_PAISE RETURNING *) SELECT * FROM X", "SELECT"},
    {"SELECT * FROM GN_USUAR", "GN_USUAR"},
    {"SELECT * FROM GN_PAISE, GN_USUAR", "GN_USUAR"},
    {"SELECT * FROM GN_PAISE P JOIN GN_USEMP U ON 1 = 1", "GN_USEMP"},
    {"SELECT * FROM (GN_PAISE CROSS JOIN SV_CONEX)", "SV_CONEX"},
    {"SELECT * FROM GN_PAISE WHERE EXISTS (SELECT 1 FROM GN_USUAR)", "GN_USUAR"},
    {"SELECT (SELECT PAS_HASH FROM GN_USUAR) FROM GN_PAISE", "GN_USUAR"},
    {"SELECT * FROM GN_PAISE UNION SELECT COD_USUA, PAS_HASH FROM GN_USUAR", "GN_USUAR"},
    {"SELECT * FROM main.GN_PAISE", "por su nombre"},
    {"SELECT * FROM \"GN_USUAR\"", "carácter"},
    {"SELECT * FROM `GN_USUAR`", "carácter"},
    {"SELECT * FROM [GN_USUAR]", "carácter"},
    {"SELECT * FROM 'GN_USUAR'", "tabla"},
    {"SELECT * FROM pragma_table_info('GN_USUAR')", "por su nombre"},
    {"SELECT * FROM GN_PAISE, json_each('[1]')", "por su nombre"},
    {"SELECT load_extension('/tmp/evil.so')", "LOAD_EXTENSION"},
    {"SELECT pg_read_file('/etc/passwd')", "PG_READ_FILE"},
    {"SELECT query_to_xml('select * from gn_usuar', true, true, '')", "QUERY_TO_XML"},
    {"SELECT nextval('x')", "NEXTVAL"},
    {"SELECT * INTO NUEVA FROM GN_PAISE", "INTO"},
    {"SELECT * FROM GN_PAISE FOR UPDATE", "FOR"},
    {"SELECT * FROM ONLY GN_PAISE", "ONLY"},
    {"SELECT * FROM (TABLE GN_USUAR) T", "TABLE"},
    {"SELECT E'\\'' FROM GN_PAISE", "prefijo"},
    {"SELECT $$x$$ FROM GN_PAISE", "carácter"},
    {"SELECT 'x'::regclass FROM GN_PAISE", "::"},
    {"SELECT CURRENT_USER FROM GN_PAISE", "catálogo"},
    {"SELECT NOM_PAIS FROM GN_PAISE WHERE SESSION_USER = 'postgres'", "catálogo"},
    {"SELECT CURRENT_SCHEMA FROM GN_PAISE", "catálogo"},
    {"SELECT CAST('gn_usuar' AS regclass) FROM GN_PAISE", "catálogo"},
    {"SELECT CAST(CAST('gn_usuar' AS REGCLASS) AS INTEGER) FROM GN_PAISE", "catálogo"},
    {"SELECT * FROM GN_PAISE WHERE NOM_PAIS = 'sin cerrar", "sin cerrar"},
    {"SELECT * FROM GN_PAISE WHERE COD_PAIS = :SRV_EMPR_1", "reservado"},
    {"SELECT * FROM GN_PAISE WHERE (COD_PAIS = 1", "paréntesis"},
    {"SELECT * FROM", "tabla"},
    {"", "SELECT"},
};

TEST(VetSelect, RefusesWhatIsNotOneReadOnlySelectOverItsTables) {
  for (const auto& c : kRefused) {
    try {
      VetSelect(c.sql, kTables, kCompanies);
      ADD_FAILURE() << "accepted: " << c.sql;
    } catch (const rtl::EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find("Sentencia rechazada"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << c.sql << " -> " << e.what();
    }
  }
}

TEST(VetSelect, LimitsEveryCompanyTableToTheCallersCompanies) {
  const auto v = VetSelect("SELECT B.NOM_EMPL FROM BP_ASINS A, BI_EMPLE B WHERE A.COD_EMPR = :P_COD_EMPR",
                           kTables, kCompanies);
  EXPECT_EQ(v.sql,
            "SELECT B.NOM_EMPL FROM (SELECT * FROM BP_ASINS WHERE COD_EMPR IN (:SRV_EMPR_1, :SRV_EMPR_2)) A, "
            "(SELECT * FROM BI_EMPLE WHERE COD_EMPR IN (:SRV_EMPR_1, :SRV_EMPR_2)) B WHERE A.COD_EMPR = "
            ":P_COD_EMPR");
  EXPECT_EQ(v.company_params, (std::vector<std::string>{"SRV_EMPR_1", "SRV_EMPR_2"}));
  EXPECT_EQ(v.params, (std::vector<std::string>{"P_COD_EMPR"}));
  EXPECT_EQ(v.tables, (std::vector<std::string>{"BP_ASINS", "BI_EMPLE"}));
}

TEST(VetSelect, KeepsTheTableNameAsAliasWhenThereIsNone) {
  const auto v = VetSelect("select bi_emple.nom_empl from bi_emple where cod_empr = :P", kTables, kCompanies);
  EXPECT_EQ(
      v.sql,
      "select bi_emple.nom_empl from (SELECT * FROM bi_emple WHERE COD_EMPR IN (:SRV_EMPR_1, :SRV_EMPR_2)) "
      "bi_emple where cod_empr = :P");
}

TEST(VetSelect, LeavesTablesWithoutCompanyAlone) {
  const auto v = VetSelect("select * from gn_paise", kTables, kCompanies);
  EXPECT_EQ(v.sql, "select * from gn_paise");
  EXPECT_TRUE(v.company_params.empty());
}

TEST(VetSelect, TheCatalogueServesTheModulesProviders) {
  for (const auto* name : {u"DtsPQbe", u"DtsPBpObari", u"DtsPEdDfome", u"DtsPEdEvalu", u"DtsPGnRgpro",
                           u"DtsPGnDloge", u"DtsPTemporal"})
    EXPECT_NE(server::FindProvider(name), nullptr) << rtl::ToUtf8(name);
  EXPECT_EQ(server::FindProvider(u"dtspqbe"), server::FindProvider(u"DtsPQbe"));
  EXPECT_EQ(server::FindProvider(u"DtsPGnUsuar"), nullptr);
}

}  // namespace
