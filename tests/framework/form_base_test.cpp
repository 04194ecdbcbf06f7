// The base process form against the local server object on an SQLite database: its creation
// connects, logs in and fills the session and the company selector; the company change; the
// resize entry points.
#include <gtest/gtest.h>

#include "form_fixture.h"
#include "framework/UFormaProcesos.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "platform/vcl/application.h"

namespace form_test {
namespace {

using framework::TFrmFormaProcesos;

rtl::String CreationError() {
  try {
    auto form = rtl::CreateUnowned<TFrmFormaProcesos>();
  } catch (const rtl::Exception& e) {
    return e.Message();
  }
  return u"(no error)";
}

// Copied into a vector so that one comparison covers the number of items, their order and their
// text.
std::vector<rtl::String> Items(const framework::TZsCmbCodigo& combo) {
  return {combo.Items().begin(), combo.Items().end()};
}

TEST_F(FormTest, CreationLogsInAndFillsTheSessionAndTheCompanies) {
  auto form = rtl::CreateUnowned<TFrmFormaProcesos>();
  using namespace framework;
  EXPECT_EQ(gStCodiUsua, u"demo");
  EXPECT_EQ(gStPassUsua, kPassword);
  EXPECT_EQ(gStTipoUsuario, u"ADM");
  EXPECT_GT(gInSessionID, 0);
  EXPECT_EQ(gStDirIP, u"127.0.0.1");
  EXPECT_EQ(gStCodiEmpr, u"3");
  EXPECT_EQ(vcl::Application()->Tag(), 3);
  EXPECT_TRUE(form->DCOMCnction->Connected());
  // The local server: this computer, the .NET identity on both pairs, its key token.
  EXPECT_TRUE(form->DCOMCnction->ComputerName().empty());
  EXPECT_EQ(form->DCOMCnction->ServerName(), kLocalProgId);
  EXPECT_EQ(form->DCOMCnction->SServerName(), kLocalProgId);
  EXPECT_EQ(form->DCOMCnction->SServerGUID(), kLocalClassId);
  EXPECT_EQ(form->DCOMCnction->SPublicKeyToken(), u"0123456789abcdef");
  // Only the companies the user may see, the current one chosen.
  EXPECT_EQ(Items(*form->cmbEmpresa), (std::vector<rtl::String>{u"Empresa Uno", u"Empresa Tres"}));
  EXPECT_EQ(form->cmbEmpresa->Text(), u"Empresa Tres");
  EXPECT_EQ(form->QryGnEmpre->FieldByName(u"NIT_EMPR")->AsString(), u"900.3");
  EXPECT_NE(form->QryGnEmpre->FindField(u"BMP_REPO"), nullptr);
}

TEST_F(FormTest, ARefusedLoginEndsTheCreationWithTheServersText) {
  framework::gStParPas = u"otra-clave";
  EXPECT_EQ(CreationError(), u"Error al iniciar sesión: Usuario o contraseña incorrectos");
  // A refused login must leave nothing that looks like a session: no id, no password and no
  // current company.
  EXPECT_EQ(framework::gInSessionID, 0);
  EXPECT_TRUE(framework::gStPassUsua.empty());
  EXPECT_EQ(vcl::Application()->Tag(), 0);
}

TEST_F(FormTest, ACompanyTheUserMayNotSeeIsRefusedAtLogin) {
  framework::gStParEmp = u"2";
  EXPECT_EQ(CreationError(), u"Error al iniciar sesión: El usuario demo no tiene acceso a la empresa 2");
}

TEST_F(FormTest, ACompanyThatIsNoWholeNumberIsRefusedBeforeLogin) {
  for (const char16_t* company : {u"uno", u"1; DROP", u"1.5"}) {
    framework::gStParEmp = company;
    EXPECT_THROW(rtl::CreateUnowned<TFrmFormaProcesos>(), rtl::EConvertError) << rtl::ToUtf8(company);
    EXPECT_EQ(framework::gInSessionID, 0);
  }
  framework::gStParEmp = u" 1 ";
  auto form = rtl::CreateUnowned<TFrmFormaProcesos>();
  EXPECT_EQ(framework::gStCodiEmpr, u"1");
}

TEST_F(FormTest, AConnectionThatCannotBeMadeEndsTheCreation) {
  framework::gStServerNameNet = u"NoExiste.Servidor";
  framework::gStServerGUIDNet = u"{00000000-0000-0000-0000-000000000001}";
  EXPECT_NE(CreationError(), u"(no error)");
  EXPECT_EQ(framework::gInSessionID, 0);
}

TEST_F(FormTest, ChoosingACompanyMakesItCurrent) {
  auto form = rtl::CreateUnowned<TFrmFormaProcesos>();
  ASSERT_TRUE(form->cmbEmpresa->UserSelect(0));
  EXPECT_EQ(vcl::Application()->Tag(), 1);
  EXPECT_EQ(form->CodigoEmpresa(), 1);
  EXPECT_EQ(framework::gStCodiEmpr, u"1");
  EXPECT_EQ(form->QryGnEmpre->FieldByName(u"NOM_EMPR")->AsString(), u"Empresa Uno");
}

TEST_F(FormTest, ADerivedFormRunsTheBaseCreationFromItsOwn) {
  struct ProcessForm : TFrmFormaProcesos {
    using TFrmFormaProcesos::TFrmFormaProcesos;
    void FormCreate(rtl::TObject* Sender) override {
      framework::gStNombProg = u"ZOtro";
      TFrmFormaProcesos::FormCreate(Sender);
      companiesSeen = cmbEmpresa->Items().Count();
    }
    int companiesSeen = -1;
  };
  auto form = rtl::CreateUnowned<ProcessForm>();
  EXPECT_EQ(form->companiesSeen, 2);
  EXPECT_GT(framework::gInSessionID, 0);
}

TEST_F(FormTest, TheHostsSizeReachesTheScrollArea) {
  auto form = rtl::CreateUnowned<TFrmFormaProcesos>();
  form->CambiarTamano(800, 600);
  EXPECT_EQ(form->ClientWidth(), 800);
  EXPECT_EQ(form->ClientHeight(), 600);
  EXPECT_EQ(form->ScBFrm->Width(), 800);
  EXPECT_EQ(form->ScBFrm->Top() + form->ScBFrm->Height(), 600);
  EXPECT_EQ(form->ZNotas1->Width(), 800);
  form->CambiarAltura(450);
  EXPECT_EQ(form->ClientWidth(), 800);
  EXPECT_EQ(form->ScBFrm->Top() + form->ScBFrm->Height(), 450);
  // The button panel stays in the scroll area where the process form puts it.
  EXPECT_EQ(form->PnlOkCancel->Parent(), form->ScBFrm);
  EXPECT_EQ(form->BitBtnAcepta->Parent(), form->PnlOkCancel);
  EXPECT_EQ(form->ZSDBQbe1->Parent(), form->PnlOkCancel);
}

}  // namespace
}  // namespace form_test
