// SDCOMConnection: the framework's own server identity beside the platform's, set up the way
// the worker thread sets it for the DCOM server and for the local server.
#include <gtest/gtest.h>

#include "datasnap/echo_app_server.h"
#include "framework/SDCOMConnection.h"
#include "ole/variant_test_support.h"
#include "platform/datasnap/apartment.h"
#include "platform/datasnap/class_registry.h"
#include "platform/rtl/component.h"

namespace framework {
namespace {

using ole::Variant;

constexpr char16_t kNetProgId[] = u"ZSdcomTest.Local";
constexpr char16_t kNetClassId[] = u"{44444444-5555-6666-7777-888888888888}";
constexpr char16_t kDcomProgId[] = u"ZSdcomTest.Remote";
constexpr char16_t kDcomClassId[] = u"{55555555-6666-7777-8888-999999999999}";

// Registers two classes that create the same kind of server, so the only trace of which identity a
// connection used is activated_, where the factory notes its ProgID on activation.
class SdcomConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory keeps its own copy of the ProgID because it runs long after this loop, at Open.
    // It also holds the fixture's address, so TearDown has to unregister it before the fixture
    // goes.
    for (auto [prog, cls] : {std::pair{kNetProgId, kNetClassId}, std::pair{kDcomProgId, kDcomClassId}})
      datasnap::ClassRegistry::Register(prog, cls, [this, prog = rtl::String(prog)] {
        activated_.push_back(prog);
        return std::make_unique<datasnap_test::EchoAppServer>();
      });
  }
  void TearDown() override {
    datasnap::ClassRegistry::Unregister(kNetProgId, kNetClassId);
    datasnap::ClassRegistry::Unregister(kDcomProgId, kDcomClassId);
  }

  // As a member it is built before SetUp and outlives the connections that are local to a test
  // body.
  datasnap::TCoInitializer apartment_;
  std::vector<rtl::String> activated_;
};

TEST_F(SdcomConnection, ItsOwnIdentityComesBeforeThePlatformsProperties) {
  SDCOMConnection connection(nullptr);
  EXPECT_STREQ(connection.ClassName(), "SDCOMConnection");
  // Both identities are filled in before Open, so the single entry expected in activated_ shows
  // that the S pair won and that the other class was not created as well.
  connection.SetServerName(kDcomProgId);
  connection.SetServerGUID(kDcomClassId);
  connection.SetSServerName(kNetProgId);
  connection.SetSServerGUID(kNetClassId);
  connection.Open();
  ASSERT_EQ(activated_, std::vector<rtl::String>{kNetProgId});
  // Changing its own identity closes; emptied, the platform's properties rule again.
  connection.SetSServerName(u"");
  EXPECT_FALSE(connection.Connected());
  connection.SetSServerGUID(u"");
  connection.Open();
  // The list still holds the first activation, so its last entry is the one that tells what the
  // second Open chose.
  EXPECT_EQ(activated_.back(), kDcomProgId);
}

TEST_F(SdcomConnection, WorkerSetupForTheLocalServer) {
  auto connection = rtl::CreateUnowned<SDCOMConnection>();
  // As for DCOM first, then switched to the local server.
  connection->Close();
  connection->SetComputerName(u"");
  connection->SetServerGUID(kDcomClassId);
  connection->SetServerName(kDcomProgId);
  connection->SetSServerGUID(u"");
  connection->SetSServerName(u"");
  connection->SetSPublicKeyToken(u"");
  connection->SetServerGUID(kNetClassId);
  connection->SetServerName(kNetProgId);
  connection->SetSServerGUID(kNetClassId);
  connection->SetSServerName(kNetProgId);
  connection->SetSPublicKeyToken(u"0123456789abcdef");
  connection->Open();
  EXPECT_EQ(activated_, std::vector<rtl::String>{kNetProgId});
  EXPECT_EQ(connection->SPublicKeyToken(), u"0123456789abcdef");
  Variant login = ole::VarArrayOf({Variant(u"alias")}), out = ole::VarArrayOf(std::vector<Variant>{}),
          error(u"");
  EXPECT_EQ(connection->Invoke(u"ProgramLogin", {&login, &out, &error}).AsInteger(), 0);
  EXPECT_EQ(out[1].AsString(), u"ADMIN");
  connection->Close();
}

TEST_F(SdcomConnection, IsAComponentItsOwnerFrees) {
  auto owner = rtl::CreateUnowned<rtl::TComponent>();
  auto* connection = rtl::Create<SDCOMConnection>(owner.get());
  connection->SetName(u"DCOMCnction");
  connection->SetServerName(kDcomProgId);
  connection->Open();
  EXPECT_EQ(owner->FindComponent(u"DCOMCnction"), connection);
  EXPECT_NO_THROW(owner.reset());
  EXPECT_EQ(activated_.size(), 1u);
}

}  // namespace
}  // namespace framework
