#pragma once
// What the base-form suites share: an SQLite database with the schema and a few rows (three
// companies, two users, employees with insignia awards), the session globals the load entry
// point would write for the local server object on that database, and a UI-thread apartment.
#include <gtest/gtest.h>
#include <sodium.h>

#include <memory>
#include <string>

#include "framework/Ugnproce.h"
#include "platform/datasnap/apartment.h"
#include "platform/rtl/utf.h"
#include "platform/vcl/application.h"
#include "schema/schema.h"
#include "support/server_test_database.h"

namespace form_test {

inline constexpr char16_t kPassword[] = u"clave-demo";
inline constexpr char16_t kLocalProgId[] = u"ZInsCalcBD.ZInsCalc";
inline constexpr char16_t kLocalClassId[] = u"{A1F611E9-6D5A-4500-BB5D-9277FCDC8651}";

// The user "demo" (type ADM) sees companies 1 and 3, "otro" only 2. Company 1 has four
// employees with awards in January 2024 (1001 Ana, 1002 Luis, 1003 Andrés, 1004 O'Brien) and
// one more in March.
inline const char* const kRows[] = {
    "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR) VALUES (1, 'Empresa Uno', '900.1', 57)",
    "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR) VALUES (2, 'Empresa Dos', '900.2', 57)",
    "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR) VALUES (3, 'Empresa Tres', '900.3', 57)",
    "INSERT INTO GN_USEMP (COD_USUA, COD_EMPR) VALUES ('demo', 1)",
    "INSERT INTO GN_USEMP (COD_USUA, COD_EMPR) VALUES ('demo', 3)",
    "INSERT INTO GN_USEMP (COD_USUA, COD_EMPR) VALUES ('otro', 2)",
    "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, ACT_ESTA) VALUES (1, 1001, 'Ana', "
    "'Pérez', 'A')",
    "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, ACT_ESTA) VALUES (1, 1002, 'Luis', "
    "'Gómez', 'A')",
    "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, ACT_ESTA) VALUES (1, 1003, 'Andrés', "
    "'Ruiz', "
    "'A')",
    "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, ACT_ESTA) VALUES (1, 1004, 'Sean', "
    "'O''Brien', "
    "'A')",
    "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, ACT_ESTA) VALUES (2, 2001, 'Secreto', "
    "'Ajeno', "
    "'A')",
    "INSERT INTO BP_INSIG (COD_EMPR, COD_INSI, NOM_INSI, PUN_INSI) VALUES (1, 1, 'Puntualidad', 10)",
    "INSERT INTO BP_INSIG (COD_EMPR, COD_INSI, NOM_INSI, PUN_INSI) VALUES (2, 1, 'Ajena', 10)",
    "INSERT INTO BP_ASINS (COD_EMPR, RMT_ASIG, COD_EMPL, COD_INSI, FEC_ASIG) VALUES (1, 1, 1001, 1, "
    "'2024-01-10')",
    "INSERT INTO BP_ASINS (COD_EMPR, RMT_ASIG, COD_EMPL, COD_INSI, FEC_ASIG) VALUES (1, 2, 1002, 1, "
    "'2024-01-20')",
    "INSERT INTO BP_ASINS (COD_EMPR, RMT_ASIG, COD_EMPL, COD_INSI, FEC_ASIG) VALUES (1, 3, 1003, 1, "
    "'2024-01-25')",
    "INSERT INTO BP_ASINS (COD_EMPR, RMT_ASIG, COD_EMPL, COD_INSI, FEC_ASIG) VALUES (1, 4, 1004, 1, "
    "'2024-01-31')",
    "INSERT INTO BP_ASINS (COD_EMPR, RMT_ASIG, COD_EMPL, COD_INSI, FEC_ASIG) VALUES (1, 5, 1001, 1, "
    "'2024-03-01')",
    "INSERT INTO BP_ASINS (COD_EMPR, RMT_ASIG, COD_EMPL, COD_INSI, FEC_ASIG) VALUES (2, 1, 2001, 1, "
    "'2024-01-15')",
};

class FormDatabase {
 public:
  std::string path() const { return db_.path(); }

 private:
  test_support::ServerTestDatabase db_{kRows, {"demo", "otro"}, kPassword};
};

// The session of user "demo" on the local server object serving the test database.
class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace framework;
    ClearSessionGlobals();
    gStProtocolo = u"LOCAL";
    gStParSrv = rtl::FromUtf8(db_.path());
    gStServerGUIDNet = kLocalClassId;
    gStServerNameNet = kLocalProgId;
    gStPublicKeyToken = u"0123456789abcdef";
    gStServerGUID = u"{E54B32E1-E87D-460C-9817-8FB0D0D0416C}";
    gStServerName = u"ZInsCalc.ZInsCalcDmr";
    gStAliasCnx = u"INSIGNIAS";
    gStParUsu = u"demo";
    gStParPas = kPassword;
    gStParEmp = u"3";
    gStNombProg = u"ZInsCalc";
    vcl::Application()->SetTag(0);
  }
  void TearDown() override {
    framework::ClearSessionGlobals();
    vcl::Application()->SetTag(0);
  }

  FormDatabase db_;
};

}  // namespace form_test
