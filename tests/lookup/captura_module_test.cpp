// The dialog's life inside libCInsCalc.so: the host's load creates it with the module's other
// forms, and the unload frees it. Seen only as a host sees it, through the window API.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "platform/vcl/window_api.h"
#include "server/demo/demo_data.h"
#include "support/sqlite_temp_file.h"

namespace {

using LoadWide = uint32_t (*)(int32_t, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                              const char16_t*, const char16_t*, const char16_t*, const char16_t*);
using Unload = void (*)();

struct TopWindow {
  std::string className;
  rtl::String name;
  int32_t visible;
};

int32_t Collect(const ZwControlInfo* info, void* user) {
  static_cast<std::vector<TopWindow>*>(user)->push_back({info->class_name, info->name, info->visible});
  return 1;
}

std::vector<TopWindow> LookupDialogs() {
  std::vector<TopWindow> windows, dialogs;
  EXPECT_EQ(ZwEnumChildren(0, Collect, &windows), ZW_OK);
  for (const auto& window : windows)
    if (window.className == "TCaptura") dialogs.push_back(window);
  return dialogs;
}

TEST(CapturaModule, TheLoadCreatesTheDialogHiddenAndTheUnloadFreesIt) {
  test_support::SqliteTempFile database;
  server::CreateDemo(*database.open(), 3, "clave-demo");
  void* library = dlopen(CINSCALC_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto load = reinterpret_cast<LoadWide>(dlsym(library, "ZOpLoadDllW"));
  auto unload = reinterpret_cast<Unload>(dlsym(library, "ZOpUnLoadDll"));
  ASSERT_NE(load, nullptr);
  ASSERT_NE(unload, nullptr);
  EXPECT_TRUE(LookupDialogs().empty());

  const rtl::String path = database.path().u16string();
  ASSERT_NE(load(0, u"LOCAL", u"DEMO", path.c_str(), u"demo", u"clave-demo", u"1", u"", u"3.1;22/12/2026"),
            0u);
  const auto dialogs = LookupDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].name, u"Captura");
  // Made, not shown: no screen of this module opens it.
  EXPECT_EQ(dialogs[0].visible, 0);

  unload();
  EXPECT_TRUE(LookupDialogs().empty());
  dlclose(library);
}

}  // namespace
