// The remote-server connection: opening through the class registry, the apartment rule and the
// rule that a connection belongs to the thread that opened it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "echo_app_server.h"
#include "ole/variant_test_support.h"
#include "platform/datasnap/apartment.h"
#include "platform/datasnap/class_registry.h"
#include "platform/datasnap/dcom_connection.h"

namespace datasnap {
namespace {

using ole::Variant;

constexpr char16_t kProgId[] = u"ZConnTest.Server";
constexpr char16_t kClassId[] = u"{22222222-3333-4444-5555-666666666666}";

// What `action` raises when run on a thread of its own (initialised unless told otherwise).
std::string ErrorOnOtherThread(const std::function<void()>& action, bool initialise = true) {
  std::string error;
  std::thread([&] {
    // Without an apartment the thread would get the missing CoInitialize error, which would hide
    // the error under test.
    if (initialise) CoInitialize();
    // ErrorOf has to catch inside the thread, because an exception that leaves a thread function
    // ends the whole program. The join that follows makes it valid to capture by reference and to
    // read error afterwards.
    error = ErrorOf(action);
    if (initialise) CoUninitialize();
  }).join();
  return error;
}

class Connection : public ::testing::Test {
 protected:
  void SetUp() override {
    ClassRegistry::Register(kProgId, kClassId, [this] {
      ++made_;
      return std::make_unique<datasnap_test::EchoAppServer>();
    });
    connection_.SetName(u"DCOMCnction");
    connection_.SetServerName(kProgId);
    connection_.SetServerGUID(kClassId);
  }
  void TearDown() override { ClassRegistry::Unregister(kProgId, kClassId); }

  // Declared before connection_ and so destroyed after it: the connection is released while its
  // apartment still exists.
  TCoInitializer apartment_;
  TDCOMConnection connection_{nullptr};
  int made_ = 0;
};

TEST_F(Connection, OpensOneServerObjectUntilClosed) {
  connection_.Open();
  // Connecting an open connection keeps the object it has, which is why made_ is still 1 at the
  // end.
  connection_.SetConnected(true);
  EXPECT_TRUE(connection_.Connected());
  Variant n(rtl::Integer{41});
  connection_.Invoke(u"Increment", {&n});
  // Each call writes its result back through the pointer, so n goes from 41 to 42 and then 43.
  connection_.Invoke(u"Increment", {&n});
  EXPECT_EQ(n.AsInteger(), 43);
  connection_.Close();
  EXPECT_FALSE(connection_.Connected());
  // Closing a closed connection is allowed and does nothing.
  connection_.Close();
  EXPECT_EQ(made_, 1);
}

TEST_F(Connection, AppServerOpensAClosedConnection) {
  Variant x(u"hola");
  // There is no Open before this: asking for the server opens the connection on demand.
  EXPECT_EQ(connection_.AppServer().Invoke(u"Echo", std::span<Variant>(&x, 1)).AsString(), u"hola");
  EXPECT_TRUE(connection_.Connected());
}

TEST_F(Connection, ChangingTheServerIdentityClosesIt) {
  connection_.Open();
  connection_.SetServerName(kProgId);  // the same value changes nothing
  EXPECT_TRUE(connection_.Connected());
  connection_.SetComputerName(u"");
  EXPECT_TRUE(connection_.Connected());
  connection_.SetServerGUID(u"");
  EXPECT_FALSE(connection_.Connected());
  connection_.Open();  // by ProgID alone
  connection_.SetComputerName(u"otro");
  EXPECT_FALSE(connection_.Connected());
  // The two explicit opens made two objects. Setting a property closes the connection but does not
  // reopen it.
  EXPECT_EQ(made_, 2);
}

TEST_F(Connection, NeedsAServerNameOrGuid) {
  connection_.SetServerName(u"");
  connection_.SetServerGUID(u"");
  // The message carries the component name given in SetUp, so the user can tell which connection
  // is badly configured.
  EXPECT_EQ(ErrorOf([&] { connection_.Open(); }),
            "EOleException: Cannot connect, DCOMCnction must contain a valid ServerName or ServerGUID");
  EXPECT_FALSE(connection_.Connected());
}

TEST_F(Connection, AFailedActivationLeavesItClosed) {
  connection_.SetServerName(u"ZNada.Nada");
  connection_.SetServerGUID(u"");
  EXPECT_EQ(ErrorOf([&] { connection_.Open(); }), "EOleException: Clase no registrada: ZNada.Nada");
  EXPECT_FALSE(connection_.Connected());
}

// Uses no fixture, because the fixture's TCoInitializer would initialise this thread.
TEST(Apartment, OpeningWithoutCoInitializeIsAnError) {
  TDCOMConnection connection(nullptr);
  connection.SetServerName(u"ZNada.Nada");
  EXPECT_FALSE(CoInitialized());
  // The ProgID is not registered either, yet the apartment error is the one raised: that check
  // comes before the class lookup.
  EXPECT_EQ(ErrorOf([&] { connection.Open(); }), "EOleException: CoInitialize has not been called");
  EXPECT_EQ(ErrorOf([&] { connection.AppServer(); }), "EOleException: CoInitialize has not been called");
  EXPECT_FALSE(connection.Connected());
}

TEST(Apartment, InitialisationNestsAndBelongsToOneThread) {
  {
    const TCoInitializer outer;
    {
      const TCoInitializer inner;
      // Initialisations are counted: two are active here, and the end of the inner one leaves the
      // outer one in force.
      EXPECT_TRUE(CoInitialized());
    }
    EXPECT_TRUE(CoInitialized());
    // Starts as true so that the expectation below holds only if the thread really stored false.
    bool elsewhere = true;
    std::thread([&] { elsewhere = CoInitialized(); }).join();
    EXPECT_FALSE(elsewhere);
  }
  EXPECT_FALSE(CoInitialized());
  CoUninitialize();  // unbalanced: nothing happens
  EXPECT_FALSE(CoInitialized());
}

TEST_F(Connection, BelongsToTheThreadThatOpenedIt) {
  connection_.Open();
  // Taken on the owning thread and then used from others, to show that the object handed out
  // checks the thread itself. A check in TDCOMConnection alone would miss such calls.
  IAppServer& server = connection_.AppServer();
  const std::string otherThread = "EOleException: La conexión pertenece a otro hilo";
  EXPECT_EQ(ErrorOnOtherThread([&] { connection_.AppServer(); }), otherThread);
  EXPECT_EQ(ErrorOnOtherThread([&] { connection_.Invoke(u"Echo"); }), otherThread);
  EXPECT_EQ(ErrorOnOtherThread([&] {
              Variant x;
              server.Invoke(u"Echo", std::span<Variant>(&x, 1));
            }),
            otherThread);
  EXPECT_EQ(ErrorOnOtherThread([&] { server.GetRecords(u"DtsPEmpl", u"", data::TParams()); }), otherThread);
  EXPECT_EQ(ErrorOnOtherThread([&] { connection_.Close(); }), otherThread);
  // The refused Close above must not have taken effect.
  EXPECT_TRUE(connection_.Connected());
  // Still whole for its own thread.
  Variant x(u"sigo");
  EXPECT_EQ(connection_.Invoke(u"Echo", {&x}).AsString(), u"sigo");
}

TEST_F(Connection, AClosedConnectionMayBeOpenedByAnotherThread) {
  connection_.Open();
  connection_.Close();
  // Differs from the "no error" expected below, so the test cannot pass without the thread having
  // done its work.
  std::string error = "not run";
  std::thread([&] {
    const TCoInitializer apartment;
    error = ErrorOf([&] {
      Variant x(u"allá");
      // A wrong answer is turned into an exception so that it reaches the main thread through the
      // same error text.
      if (connection_.Invoke(u"Echo", {&x}).AsString() != u"allá") throw rtl::Exception(u"wrong echo");
      // Invoke opened the connection on this thread, which now owns it, so the closing must happen
      // here too.
      connection_.Close();
    });
  }).join();
  EXPECT_EQ(error, "no error");
}

TEST_F(Connection, UninitialisingTheApartmentStopsItsConnections) {
  std::string afterUninit, afterReinit;
  // Runs on its own thread because apartments belong to a thread: the one held by the fixture
  // would keep the main thread initialised.
  std::thread([&] {
    CoInitialize();
    TDCOMConnection connection(nullptr);
    connection.SetServerName(kProgId);
    connection.Open();
    CoUninitialize();
    afterUninit = ErrorOf([&] { connection.Invoke(u"Echo"); });
    CoInitialize();
    // Echo without arguments makes EchoAppServer itself raise "Faltan argumentos". That error
    // therefore proves that the call got through to the server object again, without a new Open.
    afterReinit = ErrorOf([&] { connection.Invoke(u"Echo"); });
    connection.Close();
    CoUninitialize();
  }).join();
  EXPECT_EQ(afterUninit, "EOleException: CoInitialize has not been called");
  EXPECT_EQ(afterReinit, "EOleException: Faltan argumentos");
}

TEST_F(Connection, FreeingItOnAnotherThreadReleasesQuietly) {
  auto connection = std::make_unique<TDCOMConnection>(nullptr);
  connection->SetServerName(kProgId);
  connection->Open();
  // The thread neither opened the connection nor has an apartment. Destruction must not raise
  // here, since an exception leaving the thread would end the program.
  std::thread([&] { connection.reset(); }).join();
  EXPECT_EQ(made_, 1);
}

TEST_F(Connection, LateBoundCallsRefuseANullVariable) {
  Variant a;
  EXPECT_EQ(ErrorOf([&] {
              // The first argument is valid and the second is null: one null among the arguments
              // is enough to refuse the call.
              connection_.Invoke(u"Echo", {&a, nullptr});
            }),
            "EArgumentException: Argumento nulo en la llamada a Echo");
}

}  // namespace
}  // namespace datasnap
