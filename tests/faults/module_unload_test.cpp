// The module unloaded while the progress monitor's timer is armed: from inside the run (the
// host's callback runs in the start handler's wait), and after a run that armed it. The
// module is loaded with dlopen for each test and closed at its end.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fault_fixture.h"
#include "platform/rtl/utf.h"
#include "platform/vcl/application.h"
#include "platform/vcl/timer.h"

namespace faults {
namespace {

constexpr char kRefused[] =
    "No se puede cerrar el módulo mientras la liquidación está en curso. Espere a que termine.";

// The application's components (the module's forms, data modules and timers are among them),
// and those of its timers that are armed.
int Components() { return vcl::Application()->ComponentCount(); }
int ArmedTimers() {
  int armed = 0;
  for (int i = 0; i < Components(); ++i)
    if (auto* timer = dynamic_cast<vcl::TTimer*>(vcl::Application()->Components(i));
        timer && timer->Enabled())
      ++armed;
  return armed;
}

// The message loop runs for `how_long`, as a host's does while the user does nothing.
void IdleFor(std::chrono::milliseconds how_long) {
  const auto until = std::chrono::steady_clock::now() + how_long;
  while (std::chrono::steady_clock::now() < until) {
    ZwProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEST(ModuleUnload, DuringARunIsRefusedTheRunEndsAsUsualAndTheModuleUnloadsAfterwards) {
  constexpr int kEmployees = 1000;
  DemoStore store(Store::Sqlite, kEmployees);
  const int components = Components();
  auto module = std::make_unique<OpenedModule>();
  auto user = std::make_unique<ModuleUser>(*module, LocalSession(store));
  ASSERT_TRUE(user->loaded());
  user->SelectEmployees();

  int armed = 0;
  ZwHwnd reloaded = 1;
  const RunEnd end = user->Start(
      [&] {
        armed = ArmedTimers();  // "Actualizar" was pressed: the monitor polls by itself
        module->CallUnload();
        reloaded = module->CallLoad(LocalSession(store));  // a load unloads first: refused too
      },
      0);

  ASSERT_TRUE(end.fault_injected) << "the run ended before the unload";
  EXPECT_GE(armed, 1) << "the monitor's timer was not armed";
  EXPECT_EQ(reloaded, 0u);
  ASSERT_EQ(end.errors.size(), 2u) << end.Shown();
  for (const auto& error : end.errors) EXPECT_EQ(rtl::ToUtf8(error.message), kRefused);
  // The run went on to its closing message, and the form is whole.
  ASSERT_NE(end.Closing(), nullptr) << end.Shown();
  EXPECT_NE(rtl::ToUtf8(end.Closing()->text).find("Registros procesados: 1000 de 1000"), std::string::npos);
  EXPECT_EQ(end.status, ZW_OK);
  EXPECT_TRUE(user->host().Enabled(u"BitBtnErrores"));
  EXPECT_EQ(store.Count("SELECT COUNT(*) FROM BP_LIQIN"), kEmployees - 2);

  // Now the unload goes through and takes every component of the module with it.
  user.reset();
  EXPECT_EQ(Components(), components);
  EXPECT_EQ(ArmedTimers(), 0);
  EXPECT_TRUE(module->Close());
  // Kept mapped since the refused unload: a host that had closed it then kept the code alive.
  EXPECT_TRUE(ModuleMapped());
  IdleFor(std::chrono::milliseconds(300));

  // A new load of the library runs again.
  OpenedModule again;
  ModuleUser next(again, LocalSession(store));
  ASSERT_TRUE(next.loaded());
  next.SelectEmployees();
  ExpectCompleted(next.Start(), kEmployees);
}

TEST(ModuleUnload, AfterARunThatArmedTheMonitorNoTimerIsLeftAndTheLibraryLoadsAgain) {
  constexpr int kEmployees = 300;
  DemoStore store(Store::Sqlite, kEmployees);
  // Another test of this process may have kept the library mapped for good.
  const bool mapped_before = ModuleMapped();
  const int components = Components();
  auto module = std::make_unique<OpenedModule>();
  {
    ModuleUser user(*module, LocalSession(store));
    ASSERT_TRUE(user.loaded());
    user.SelectEmployees();
    const RunEnd end = user.Start([] {}, 0);
    ASSERT_TRUE(end.fault_injected) << "the run ended before \"Actualizar\" was pressed";
    ExpectCompleted(end, kEmployees);
  }
  EXPECT_EQ(Components(), components);
  EXPECT_EQ(ArmedTimers(), 0);
  EXPECT_TRUE(module->Close());
  if (!mapped_before) {
    EXPECT_FALSE(ModuleMapped()) << "the library stayed mapped after its last dlclose";
  }
  // Longer than a tick of any of the module's timers but the monitor's 10 s, which is gone.
  IdleFor(std::chrono::milliseconds(1500));

  module = std::make_unique<OpenedModule>();
  ModuleUser user(*module, LocalSession(store));
  ASSERT_TRUE(user.loaded());
  user.SelectEmployees();
  ExpectCompleted(user.Start(), kEmployees);
}

}  // namespace
}  // namespace faults
