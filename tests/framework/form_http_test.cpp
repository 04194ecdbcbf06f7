// The base form with the protocol "DCOM": it reaches the application server over loopback HTTP
// on the computer gStParSrv, with no Set_Appserver, and logs in as with the local server.
#include <gtest/gtest.h>

#include "form_fixture.h"
#include "framework/UFormaProcesos.h"
#include "server/http_service.h"
#include "server/local_server_object.h"

namespace form_test {
namespace {

class FormOverHttpTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    server::HttpServiceOptions options;
    options.port = 0;
    options.threads = 4;
    service_ = std::make_unique<server::HttpService>(*core_, options);
    service_->Start();
    framework::gStProtocolo = u"DCOM";
    framework::gStParSrv = u"127.0.0.1:" + rtl::FromUtf8(std::to_string(service_->port()));
    // Nothing of the local server may be used on this path.
    framework::gStServerGUIDNet = u"{00000000-0000-0000-0000-000000000001}";
    framework::gStServerNameNet = u"NoExiste.Servidor";
  }
  void TearDown() override {
    service_.reset();
    FormTest::TearDown();
  }

  std::shared_ptr<server::AppServerCore> core_ = server::LocalCoreFor(db_.path());
  std::unique_ptr<server::HttpService> service_;
};

TEST_F(FormOverHttpTest, CreationLogsInOverHttpAndListsTheCompanies) {
  auto form = rtl::CreateUnowned<framework::TFrmFormaProcesos>();
  EXPECT_EQ(form->DCOMCnction->ComputerName(), framework::gStParSrv);
  EXPECT_EQ(form->DCOMCnction->ServerName(), u"ZInsCalc.ZInsCalcDmr");
  EXPECT_TRUE(form->DCOMCnction->SServerName().empty());
  EXPECT_GT(framework::gInSessionID, 0);
  EXPECT_EQ(framework::gStDirIP, u"127.0.0.1") << "the local address towards the server";
  EXPECT_EQ(form->cmbEmpresa->Items().Count(), 2);
  EXPECT_EQ(vcl::Application()->Tag(), 3);
}

TEST_F(FormOverHttpTest, ARefusedLoginOverHttpCarriesTheServersText) {
  framework::gStParUsu = u"nadie";
  try {
    auto form = rtl::CreateUnowned<framework::TFrmFormaProcesos>();
    FAIL() << "created";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), u"Error al iniciar sesión: Usuario o contraseña incorrectos");
  }
}

}  // namespace
}  // namespace form_test
