// Activation by ProgID and class GUID: factories registered in this process, then server
// libraries found by the ProgID's first part.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "echo_app_server.h"
#include "ole/variant_test_support.h"
#include "platform/datasnap/class_registry.h"
#include "platform/datasnap/late_bound_call.h"
#include "support/scoped_env.h"

namespace datasnap {
namespace {

using datasnap_test::EchoAppServer;
using datasnap_test::kEchoClassId;
using datasnap_test::kEchoProgId;
using ole::Variant;
using ::testing::HasSubstr;

constexpr char16_t kProgId[] = u"ZRegTest.Server";
// Its last group mixes letters and digits, which gives the letter-case test something to change.
constexpr char16_t kClassId[] = u"{1111AAAA-2222-3333-4444-5555BBBB5555}";

class Registered : public ::testing::Test {
 protected:
  void SetUp() override {
    ClassRegistry::Register(kProgId, kClassId, [this] {
      ++made_;
      return std::make_unique<EchoAppServer>();
    });
  }
  // The factory captures this fixture, so it must leave the registry before the fixture is
  // destroyed. After a test that has already unregistered the class, this call just returns false.
  void TearDown() override { ClassRegistry::Unregister(kProgId, kClassId); }
  int made_ = 0;
};

TEST_F(Registered, EitherIdentifierFindsTheClassInAnyLetterCase) {
  // Each pair names the same class with a different mix of identifiers and letter case.
  for (auto [prog, cls] : {std::pair<rtl::StringView, rtl::StringView>{kProgId, kClassId},
                           {u"zregtest.SERVER", u""},
                           {u"", u"{1111aaaa-2222-3333-4444-5555bbbb5555}"},
                           {u"ZREGTEST.server", u"{1111AAAA-2222-3333-4444-5555bbbb5555}"}}) {
    auto object = ClassRegistry::CreateObject(u"", prog, cls);
    Variant x(u"eco");
    EXPECT_EQ(Invoke(*object, u"Echo", {&x}).AsString(), u"eco");
  }
  // Four lookups ran the factory four times: an activation makes a new object and does not share
  // an earlier one.
  EXPECT_EQ(made_, 4);
}

TEST_F(Registered, BothIdentifiersGivenMustBothMatch) {
  // The ProgID is registered but the GUID beside it is not its own, so the pair is refused instead
  // of falling back on the half that matches.
  EXPECT_EQ(
      ErrorOf([] { ClassRegistry::CreateObject(u"", kProgId, u"{00000000-0000-0000-0000-000000000000}"); }),
      "EOleException: Clase no registrada: ZRegTest.Server");
  // The mismatch is found before the factory runs, so no object is made and thrown away.
  EXPECT_EQ(made_, 0);
}

TEST_F(Registered, UnregisteringRemovesTheClass) {
  EXPECT_TRUE(ClassRegistry::Unregister(kProgId, kClassId));
  EXPECT_FALSE(ClassRegistry::Unregister(kProgId, kClassId));
  EXPECT_EQ(ErrorOf([] { ClassRegistry::CreateObject(u"", kProgId, kClassId); }),
            "EOleException: Clase no registrada: ZRegTest.Server");
}

TEST(ClassRegistry, UnknownClassIsNamedInTheError) {
  EXPECT_EQ(ErrorOf([] { ClassRegistry::CreateObject(u"", u"ZNada.Nada", u""); }),
            "EOleException: Clase no registrada: ZNada.Nada");
  // The message quotes the GUID here because there is no ProgID to quote.
  EXPECT_EQ(ErrorOf([] { ClassRegistry::CreateObject(u"", u"", u"{AB}"); }),
            "EOleException: Clase no registrada: {AB}");
  EXPECT_EQ(ErrorOf([] { ClassRegistry::CreateObject(u"", u"", u""); }),
            "EOleException: Clase no registrada: ");
}

TEST(ClassRegistry, ServerLibraryBesideThePlatformServesItsProgId) {
  // A value inherited from the environment of the test run would replace the default folder
  // checked here.
  const test_support::ScopedEnv noSetting("INSIGNIAS_SERVER_PATH", nullptr);
  // equivalent compares the directories themselves, so a path spelled differently or reached
  // through a symbolic link still passes.
  EXPECT_TRUE(std::filesystem::equivalent(ClassRegistry::ServerLibraryFolder(), INSIGNIAS_BINARY_DIR "/bin"));
  for (rtl::StringView cls : {rtl::StringView(kEchoClassId), rtl::StringView()}) {
    auto object = ClassRegistry::CreateInProcessObject(kEchoProgId, cls);
    Variant n(rtl::Integer{1});
    // The answer 2 for an argument of 1 shows that the object made by the library really runs,
    // beyond merely being created.
    EXPECT_EQ(Invoke(*object, u"Increment", {&n}).AsInteger(), 2);
  }
  // The library is asked and declines a class it does not serve.
  EXPECT_EQ(ErrorOf([] { ClassRegistry::CreateInProcessObject(u"ZInsTest.Other", u""); }),
            "EOleException: Clase no registrada: ZInsTest.Other");
}

TEST(ClassRegistry, FolderSettingReplacesTheDefaultFolder) {
  const std::filesystem::path empty = std::filesystem::temp_directory_path() / "datasnap_no_servers";
  // Succeeds as well when the directory is already there, so one left by an interrupted run does
  // no harm.
  std::filesystem::create_directories(empty);
  {
    // The default folder does hold a library for this ProgID, so the failure shows that the
    // setting replaces that folder and is not searched in addition to it.
    const test_support::ScopedEnv setting("INSIGNIAS_SERVER_PATH", empty.c_str());
    EXPECT_EQ(ErrorOf([] { ClassRegistry::CreateInProcessObject(kEchoProgId, u""); }),
              "EOleException: Clase no registrada: ZInsTest.Echo");
  }
  {
    // Same ProgID, now with the setting pointing at the folder that has the library: the earlier
    // failure was due to the folder alone and was not remembered.
    const test_support::ScopedEnv setting("INSIGNIAS_SERVER_PATH", INSIGNIAS_BINARY_DIR "/bin");
    EXPECT_NO_THROW(ClassRegistry::CreateInProcessObject(kEchoProgId, u""));
  }
  std::filesystem::remove_all(empty);
}

TEST(ClassRegistry, AProgIdNeverNamesAFileOutsideTheFolder) {
  // Each would reach libZInsTest.so (or beyond the folder) if it were spliced into a path.
  for (rtl::StringView prog :
       {u"../bin/ZInsTest.Echo", u"bin/ZInsTest.Echo", u"/ZInsTest.Echo", u".ZInsTest.Echo"}) {
    // Only the fixed part of the message is compared, since the rest varies with the ProgID.
    EXPECT_THAT(ErrorOf([&] { ClassRegistry::CreateInProcessObject(prog, u""); }),
                HasSubstr("Clase no registrada"));
  }
}

TEST(ClassRegistry, ALibraryThatIsNoServerIsReported) {
  // The part before the dot selects libZInsNoFactory.so. That library exists but lacks the entry
  // point, which must be told apart from a class that is not registered.
  EXPECT_THAT(ErrorOf([] { ClassRegistry::CreateInProcessObject(u"ZInsNoFactory.Anything", u""); }),
              ::testing::AllOf(HasSubstr("EOleException: El servidor "), HasSubstr("libZInsNoFactory.so"),
                               HasSubstr("no exporta ZCreateServerObject")));
}

}  // namespace
}  // namespace datasnap
