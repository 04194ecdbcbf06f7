// Late-bound calls and provider requests behave the same whether the server object runs in
// this process or behind the HTTP transport: arguments by reference, errors with their class.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "echo_app_server.h"
#include "ole/variant_test_support.h"
#include "platform/datasnap/apartment.h"
#include "platform/datasnap/class_registry.h"
#include "platform/datasnap/dcom_connection.h"
#include "same_variant.h"
#include "test_http_server.h"

namespace datasnap {
namespace {

using datasnap_test::SameVariant;
using ole::Variant;

constexpr char16_t kProgId[] = u"ZCallTest.Server";
constexpr char16_t kClassId[] = u"{33333333-4444-5555-6666-777777777777}";

enum class Transport { InProcess, Http };

// Runs each test once per Transport. Only SetUp() looks at the parameter; the tests use
// connection_ alike, so a difference between the transports shows up as a failure.
class RemoteCall : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    // The same factory serves both runs: the registry creates the object in this process, the HTTP
    // server creates it when a client connects. The computer name, set only for Http, is what
    // sends the calls over the wire, and all names are set before Open().
    const auto factory = [] { return std::make_unique<datasnap_test::EchoAppServer>(); };
    ClassRegistry::Register(kProgId, kClassId, factory);
    if (GetParam() == Transport::Http) {
      server_ = std::make_unique<datasnap_test::TestHttpServer>(factory);
      connection_.SetComputerName(server_->computerName());
    }
    connection_.SetServerName(kProgId);
    connection_.SetServerGUID(kClassId);
    connection_.Open();
  }
  void TearDown() override {
    // The connection is closed while its class is still registered and, for Http, while the server
    // is still listening.
    connection_.Close();
    ClassRegistry::Unregister(kProgId, kClassId);
  }

  // Members are destroyed in reverse order: the connection first, then the server, and the
  // apartment last, so it outlasts both.
  TCoInitializer apartment_;
  std::unique_ptr<datasnap_test::TestHttpServer> server_;
  TDCOMConnection connection_{nullptr};
};

TEST_P(RemoteCall, TheCallerSeesWhatTheMethodLeftInEachArgument) {
  const Variant login = ole::VarArrayOf({Variant(u"alias"), Variant(u"USR"), Variant(rtl::Integer{1})});
  Variant in = login;
  Variant out = ole::VarArrayOf(std::vector<Variant>{});
  Variant error(u"");
  const Variant status = connection_.Invoke(u"ProgramLogin", {&in, &out, &error});
  EXPECT_TRUE(SameVariant(status, Variant(rtl::Integer{0})));
  EXPECT_TRUE(SameVariant(in, login));
  EXPECT_TRUE(SameVariant(
      out, ole::VarArrayOf({Variant(rtl::Integer{7}), Variant(u"ADMIN"), Variant(u"Empresa Uno")})));
  EXPECT_TRUE(SameVariant(error, Variant(u"sin error")));
}

TEST_P(RemoteCall, ArgumentsKeepTheirValueAndTypeAcrossCalls) {
  Variant n(rtl::Integer{41});
  EXPECT_EQ(connection_.Invoke(u"Increment", {&n}).AsInteger(), 42);
  // 43 shows that the first call wrote 42 back into n; had n kept its 41, the result would be 42
  // again.
  EXPECT_EQ(connection_.Invoke(u"Increment", {&n}).AsInteger(), 43);
  EXPECT_EQ(n.VarType(), ole::varInteger);
  // Values whose type is easily lost as text: a date with a time (.25 of a day is 06:00), Null
  // beside an unassigned variant, and 2^40, which needs more than 32 bits.
  Variant mixed = ole::VarArrayOf({Variant(rtl::Currency{12345}), ole::VarFromDateTime(45291.25),
                                   Variant::Null(), Variant(), Variant(true), Variant(rtl::Int64{1} << 40)});
  EXPECT_TRUE(SameVariant(connection_.Invoke(u"Echo", {&mixed}), mixed));
}

TEST_P(RemoteCall, ErrorsArriveWithTheirClassAndLeaveTheArgumentsAlone) {
  for (const char16_t* cls :
       {u"EDatabaseError", u"EConvertError", u"EOleException", u"EVariantBadIndexError"}) {
    Variant className(cls), message(u"Falló la operación");
    EXPECT_EQ(ErrorOf([&] {
                connection_.Invoke(u"Fail", {&className, &message});
              }),
              rtl::ToUtf8(cls) + ": Falló la operación");
    EXPECT_EQ(className.AsString(), cls);
  }
  // EAbort does not keep its class: it arrives as EOleException with its message intact, over both
  // transports.
  Variant abort(u"EAbort"), text(u"silencio");
  EXPECT_EQ(ErrorOf([&] { connection_.Invoke(u"Fail", {&abort, &text}); }), "EOleException: silencio");
  EXPECT_EQ(ErrorOf([&] { connection_.Invoke(u"Nada"); }),
            "EOleException: Method 'Nada' not supported by automation object");
}

TEST_P(RemoteCall, ProvidersGetTheCommandTextAndParameters) {
  data::TParams params;
  params.CreateParam(data::ftSmallint, u"PSM_COD_EMPR", data::ptInput).SetValue(Variant(rtl::SmallInt{5}));
  params.CreateParam(data::ftString, u"PST_COD_PROG", data::ptInput);
  const data::DataPacket packet = connection_.AppServer().GetRecords(u"DtsPEcho", u"SELECT 'ñ'", params);
  // Row 0 holds the command text and each parameter adds a row, so two parameters make three.
  // Their cells are name, type, direction and value as text: the SmallInt 5 reads "5" and the
  // parameter without a value "(empty)".
  ASSERT_EQ(packet.rows.size(), 3u);
  EXPECT_EQ(packet.rows[0].values[3].AsString(), u"SELECT 'ñ'");
  EXPECT_EQ(packet.rows[1].values[0].AsString(), u"PSM_COD_EMPR");
  EXPECT_EQ(packet.rows[1].values[1].AsInteger(), data::ftSmallint);
  EXPECT_EQ(packet.rows[1].values[2].AsInteger(), data::ptInput);
  EXPECT_EQ(packet.rows[1].values[3].AsString(), u"5");
  EXPECT_EQ(packet.rows[2].values[1].AsInteger(), data::ftString);
  EXPECT_EQ(packet.rows[2].values[3].AsString(), u"(empty)");
  EXPECT_EQ(ErrorOf([&] { connection_.AppServer().GetRecords(u"DtsPFail", u"", params); }),
            "EDatabaseError: Fallo del proveedor DtsPFail");
}

INSTANTIATE_TEST_SUITE_P(Transports, RemoteCall, ::testing::Values(Transport::InProcess, Transport::Http),
                         [](const auto& info) {
                           return info.param == Transport::Http ? "Http" : "InProcess";
                         });

}  // namespace
}  // namespace datasnap
