// libCInsCalc.so as the host uses it: loaded with dlopen, driven only through its exports,
// against a demo database that the local server object serves in process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "framework/Ugnproce.h"
#include "platform/ole/bstr.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/datetime_format.h"
#include "platform/rtl/utf.h"
#include "platform/vcl/application.h"
#include "platform/vcl/control.h"
#include "platform/vcl/form.h"
#include "platform/vcl/handle_table.h"
#include "platform/vcl/window_api.h"
#include "server/demo/demo_data.h"
#include "support/sqlite_temp_file.h"
#include "vcl/recording_presenter.h"

namespace {

using LoadBstr = uint32_t (*)(int32_t, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR);
using LoadWide = uint32_t (*)(int32_t, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                              const char16_t*, const char16_t*, const char16_t*, const char16_t*);
using Unload = void (*)();
using GetBstr = void (*)(BSTR*);
using GetWide = void (*)(const char16_t**);
using ResizeHeight = void (*)(int32_t);
using Resize = void (*)(int32_t, int32_t);
using ResizeText = void (*)(const char16_t*, const char16_t*);

// The same password in two encodings: the narrow one goes into the demo database and the wide one
// into the load exports, so a change must be made to both.
constexpr char kPassword[] = "clave-demo";
constexpr char16_t kPassword16[] = u"clave-demo";

// Does not own the handle; the fixture closes it. For a missing export, Get records a failure and
// still returns null, so the result is callable only when the export exists. The cast is
// unchecked: F has to match the export's real signature.
struct ModuleLibrary {
  void* handle = nullptr;
  template <class F>
  F Get(const char* name) const {
    void* symbol = dlsym(handle, name);
    EXPECT_NE(symbol, nullptr) << name;
    return reinterpret_cast<F>(symbol);
  }
};

// The suite shares one database and one opened library, while sessions are loaded and unloaded per
// test. The number of application components, taken before a test and compared after its unload,
// shows whether anything the load created stayed behind.
class ModuleExports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    database_ = std::make_unique<test_support::SqliteTempFile>();
    server::CreateDemo(*database_->open(), 5, kPassword);
    // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a test. RTLD_LOCAL
    // keeps the module's symbols out of the global scope, so the tests reach them through this
    // handle.
    library_.handle = dlopen(CINSCALC_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_.handle, nullptr) << dlerror();
  }
  static void TearDownTestSuite() {
    // The library is closed before the database file is released. The handle is null when dlopen
    // failed, and then there is nothing to close.
    if (library_.handle != nullptr) dlclose(library_.handle);
    library_.handle = nullptr;
    database_.reset();
  }
  void SetUp() override { components_before_ = vcl::Application()->ComponentCount(); }
  void TearDown() override {
    // A failed test prints the messages the presenter recorded, since a load that returns 0 gives
    // no reason of its own.
    if (HasFailure())
      for (const auto& error : presenter_.errors)
        std::cerr << "error shown: " << rtl::ToUtf8(error.message) << "\n";
    // Also runs after tests that have already unloaded or never loaded, so the export has to
    // accept a call with nothing loaded.
    library_.Get<Unload>("ZOpUnLoadDll")();
    EXPECT_EQ(vcl::Application()->ComponentCount(), components_before_);
  }

  static rtl::String DatabasePath() { return database_->path().u16string(); }

  // The path is kept in a local because its c_str() must stay valid until the export returns. The
  // default versionDate splits at the semicolon into version 3.1 and date 22/12/2026.
  uint32_t LoadWideWith(const rtl::String& extra, const rtl::String& versionDate = u"3.1;22/12/2026") {
    const rtl::String path = DatabasePath();
    return library_.Get<LoadWide>("ZOpLoadDllW")(7, u"LOCAL", u"DEMO", path.c_str(), u"demo", kPassword16,
                                                 u"1", extra.c_str(), versionDate.c_str());
  }

  // Null when the handle finds no control, and also when the control it finds is not a form.
  static vcl::TForm* FormOf(uint32_t handle) { return dynamic_cast<vcl::TForm*>(vcl::FindControl(handle)); }

  vcl_test::RecordingPresenter presenter_;
  int components_before_ = 0;
  static inline std::unique_ptr<test_support::SqliteTempFile> database_;
  static inline ModuleLibrary library_;
};

TEST_F(ModuleExports, ExportsOnlyTheEntryPoints) {
  // dlsym on a handle also searches the library's dependencies, so null means that neither the
  // module nor a library it links to exports the name. The first entry is the mangled name of
  // entry::ParseParams.
  for (const char* hidden : {"_ZN5entry11ParseParamsESt17basic_string_viewIDsSt11char_traitsIDsEE",
                             "FrmInsCalc", "DtmInsCalc", "ZCreateServerObject"})
    EXPECT_EQ(dlsym(library_.handle, hidden), nullptr) << hidden;
}

// Reads the symbol table with nm because dlsym can only answer for names it is asked about and
// would not reveal an unexpected export. A new export must be added to the expected set as well.
TEST(ModuleSymbols, TheDynamicSymbolTableHoldsTheEntryPointsAndNothingElse) {
  std::unique_ptr<FILE, int (*)(FILE*)> nm(popen("nm -D --defined-only " CINSCALC_PATH, "r"), pclose);
  ASSERT_NE(nm, nullptr);
  std::set<std::string> defined;
  char line[1024];
  while (fgets(line, sizeof line, nm.get()) != nullptr) {
    std::istringstream fields(line);
    std::string address, kind, name;
    // A defined symbol's line has three fields, address, kind and name; a line with fewer is
    // skipped. If nm cannot run, the set stays empty and the comparison fails.
    if (fields >> address >> kind >> name) defined.insert(name);
  }
  const std::set<std::string> expected{"ZOpLoadDll",        "ZOpLoadDllW",       "ZOpUnLoadDll",
                                       "getServerGuidNet",  "getServerNameNet",  "getServerPublicT",
                                       "getServerGuidNetW", "getServerNameNetW", "getServerPublicTW",
                                       "CambiarAltura",     "CambiarTamano",     "CambiarTamanoW"};
  EXPECT_EQ(defined, expected);
}

TEST_F(ModuleExports, LoadWithBstrsFillsTheSessionAndReturnsTheFormsWindow) {
  ole::WideString protocol(u"LOCAL"), alias(u"DEMO"), server(DatabasePath()), user(u"demo"),
      password(kPassword16), company(u"1"), extra(u"uno \"AND COD_EMPL > 0\" tres"),
      version(u"3.1.7;22/12/2026");
  const uint32_t handle = library_.Get<LoadBstr>("ZOpLoadDll")(
      0, protocol.c_bstr(), alias.c_bstr(), server.c_bstr(), user.c_bstr(), password.c_bstr(),
      company.c_bstr(), extra.c_bstr(), version.c_bstr());
  ASSERT_NE(handle, 0u);
  EXPECT_TRUE(presenter_.errors.empty());

  // The test reads these framework variables directly, so it and the module must share one copy of
  // them. With a copy linked into each, the test would not see what the load wrote.
  EXPECT_EQ(framework::gStProtocolo, u"LOCAL");
  EXPECT_EQ(framework::gStAliasCnx, u"DEMO");
  EXPECT_EQ(framework::gStParSrv, DatabasePath());
  EXPECT_EQ(framework::gStParUsu, u"demo");
  EXPECT_EQ(framework::gStParEmp, u"1");
  EXPECT_EQ(framework::gStVersionCliente, u"3.1.7");
  EXPECT_EQ(framework::gStFechaCliente, u"22/12/2026");
  // The quoted part begins with AND, so it lands here without its quotes; the words around it, uno
  // and tres, become the two entries of the list.
  EXPECT_EQ(framework::gStParHpv, u"AND COD_EMPL > 0");
  ASSERT_NE(framework::gSlParams, nullptr);
  ASSERT_EQ(framework::gSlParams->Count(), 2);
  EXPECT_EQ(framework::gSlParams->Strings(0), u"uno");
  EXPECT_EQ(framework::gSlParams->Strings(1), u"tres");
  EXPECT_EQ(framework::gStServerName, u"ZInsCalc.ZInsCalcDmr");
  EXPECT_EQ(framework::gStServerNameNet, u"ZInsCalcBD.ZInsCalc");
  // 36 characters of GUID and two braces make 38. The public key token is 8 bytes written as 16
  // hex digits.
  EXPECT_EQ(framework::gStServerGUID.size(), 38u);
  EXPECT_EQ(framework::gStServerGUIDNet.size(), 38u);
  EXPECT_EQ(framework::gStPublicKeyToken.size(), 16u);
  EXPECT_EQ(framework::gStNombProg, u"ZInsCalc");
  EXPECT_NE(framework::gInSessionID, 0);

  // The handle is the process form's, not yet shown by the host, with the month's first day.
  vcl::TForm* form = FormOf(handle);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Name(), u"FrmInsCalc");
  EXPECT_EQ(form->Caption(), u"FrmInsCalc - Liquidacion Insignias");
  rtl::Word year = 0, month = 0, day = 0;
  // The expected date keeps the current year and month and takes day 1: a load on 22 December has
  // to show 1 December.
  rtl::DecodeDate(rtl::Date(), year, month, day);
  ZwHwnd date = 0;
  ASSERT_EQ(ZwFindControl(handle, u"edtFecInic", &date), ZW_OK);
  EXPECT_EQ(vcl::FindControl(date)->Text(), rtl::DateToStr(rtl::EncodeDate(year, month, 1)));

  // Unloads here so that the effect can be checked; TearDown then calls the export a second time.
  // The old window handle must find nothing, and the password and the list must be gone.
  library_.Get<Unload>("ZOpUnLoadDll")();
  EXPECT_EQ(vcl::FindControl(handle), nullptr);
  EXPECT_TRUE(framework::gStParPas.empty());
  EXPECT_EQ(framework::gSlParams, nullptr);
}

// For the same three blanks the parser gives an empty clause, so the load has to keep the raw text
// itself instead of storing the parser's result. The list stays null, not empty.
TEST_F(ModuleExports, BlankExtraParametersStayAsTheyCameWithoutAList) {
  ASSERT_NE(LoadWideWith(u"   ", u"3.1"), 0u);
  EXPECT_EQ(framework::gStParHpv, u"   ");
  EXPECT_EQ(framework::gSlParams, nullptr);
  // No ";": the version alone, an empty date.
  EXPECT_EQ(framework::gStVersionCliente, u"3.1");
  EXPECT_EQ(framework::gStFechaCliente, u"");
}

// Only the first semicolon separates: "3.1;22/12/2026;x" gives "3.1" and "22/12/2026;x".
TEST_F(ModuleExports, ASecondSemicolonStaysInTheClientDate) {
  ASSERT_NE(LoadWideWith(u"", u"3.1;22/12/2026;x"), 0u);
  EXPECT_EQ(framework::gStVersionCliente, u"3.1");
  EXPECT_EQ(framework::gStFechaCliente, u"22/12/2026;x");
}

TEST_F(ModuleExports, ResizeExportsActOnTheForm) {
  const uint32_t handle = LoadWideWith(u"");
  ASSERT_NE(handle, 0u);
  vcl::TForm* form = FormOf(handle);
  library_.Get<Resize>("CambiarTamano")(800, 600);
  EXPECT_EQ(form->ClientWidth(), 800);
  EXPECT_EQ(form->ClientHeight(), 600);
  // Changes the height alone, from 600 to 550.
  library_.Get<ResizeHeight>("CambiarAltura")(550);
  EXPECT_EQ(form->ClientHeight(), 550);
  library_.Get<ResizeText>("CambiarTamanoW")(u"700", u"500");
  EXPECT_EQ(form->ClientWidth(), 700);
  EXPECT_EQ(form->ClientHeight(), 500);

  // Text that is no number: the conversion error is shown and nothing is resized.
  library_.Get<ResizeText>("CambiarTamanoW")(u"640", u"alto");
  // A null text fails to convert just as a word does; here the width is the bad one and the height
  // is valid.
  library_.Get<ResizeText>("CambiarTamanoW")(nullptr, u"480");
  ASSERT_EQ(presenter_.errors.size(), 2u);
  EXPECT_EQ(presenter_.errors[0].className, "EConvertError");
  // 640 was a valid width in the first call, yet the form is still 700 wide: both texts have to be
  // converted before either size is applied.
  EXPECT_EQ(form->ClientWidth(), 700);
  EXPECT_EQ(form->ClientHeight(), 500);
}

TEST_F(ModuleExports, WindowExportsWhileNotLoadedDoNothing) {
  library_.Get<Resize>("CambiarTamano")(800, 600);
  library_.Get<ResizeHeight>("CambiarAltura")(550);
  library_.Get<ResizeText>("CambiarTamanoW")(u"1", u"2");
  library_.Get<Unload>("ZOpUnLoadDll")();
  EXPECT_TRUE(presenter_.errors.empty());
}

TEST_F(ModuleExports, ServerConstantsInBothForms) {
  // The variable is in and out: the export frees the BSTR it finds there before storing its own,
  // so it must start as null or a real BSTR. The last value belongs to the caller, who frees it.
  BSTR value = SysAllocString(u"valor anterior");  // released by the export
  library_.Get<GetBstr>("getServerGuidNet")(&value);
  EXPECT_EQ(rtl::String(value, SysStringLen(value)), u"{A1F611E9-6D5A-4500-BB5D-9277FCDC8651}");
  library_.Get<GetBstr>("getServerNameNet")(&value);
  EXPECT_EQ(rtl::String(value), u"ZInsCalcBD.ZInsCalc");
  library_.Get<GetBstr>("getServerPublicT")(&value);
  // Copied because the BSTR is freed before the wide export's answer is compared with it.
  const rtl::String token(value);
  EXPECT_EQ(token.size(), 16u);
  EXPECT_EQ(token.find_first_not_of(u"0123456789abcdef"), rtl::String::npos);
  SysFreeString(value);

  // The wide exports hand out a pointer that the caller reads and does not free.
  const char16_t* text = nullptr;
  library_.Get<GetWide>("getServerGuidNetW")(&text);
  EXPECT_EQ(rtl::String(text), u"{A1F611E9-6D5A-4500-BB5D-9277FCDC8651}");
  library_.Get<GetWide>("getServerNameNetW")(&text);
  EXPECT_EQ(rtl::String(text), u"ZInsCalcBD.ZInsCalc");
  library_.Get<GetWide>("getServerPublicTW")(&text);
  EXPECT_EQ(rtl::String(text), token);

  // A null variable is ignored.
  library_.Get<GetBstr>("getServerGuidNet")(nullptr);
  library_.Get<GetWide>("getServerGuidNetW")(nullptr);
}

TEST_F(ModuleExports, ASecondLoadReplacesTheFirst) {
  const uint32_t first = LoadWideWith(u"a b");
  ASSERT_NE(first, 0u);
  const int loaded = vcl::Application()->ComponentCount();
  // No unload in between: the load itself has to remove the first session. The first window handle
  // goes dead, the component count does not grow, and the list holds only "c", not "a" and "b"
  // too.
  const uint32_t second = LoadWideWith(u"c");
  ASSERT_NE(second, 0u);
  EXPECT_EQ(vcl::FindControl(first), nullptr);
  EXPECT_NE(FormOf(second), nullptr);
  EXPECT_EQ(vcl::Application()->ComponentCount(), loaded);
  ASSERT_NE(framework::gSlParams, nullptr);
  EXPECT_EQ(framework::gSlParams->Count(), 1);
}

TEST_F(ModuleExports, NullStringsReadAsEmptyAndAFailedLoadLeavesNothing) {
  // No protocol and no server: the local server object has nothing to point at.
  const uint32_t handle = library_.Get<LoadWide>("ZOpLoadDllW")(0, nullptr, nullptr, nullptr, nullptr,
                                                                nullptr, nullptr, nullptr, nullptr);
  // A failed load reports itself twice over, with a 0 handle and one shown error, and must take
  // down whatever it had already created.
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(presenter_.errors.size(), 1u);
  EXPECT_EQ(vcl::Application()->ComponentCount(), components_before_);
  const uint32_t bstrHandle = library_.Get<LoadBstr>("ZOpLoadDll")(0, nullptr, nullptr, nullptr, nullptr,
                                                                   nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(bstrHandle, 0u);
  EXPECT_EQ(vcl::Application()->ComponentCount(), components_before_);
}

TEST_F(ModuleExports, AWrongPasswordFailsTheLoadWithTheServersMessage) {
  const rtl::String path = DatabasePath();
  const uint32_t handle = library_.Get<LoadWide>("ZOpLoadDllW")(0, u"LOCAL", u"DEMO", path.c_str(), u"demo",
                                                                u"otra", u"1", u"", u"1;2");
  EXPECT_EQ(handle, 0u);
  ASSERT_EQ(presenter_.errors.size(), 1u);
  // rfind with position 0 tests for a prefix: it gives 0 when the message starts with the text and
  // npos otherwise. The server's own wording after the prefix is left open.
  EXPECT_EQ(presenter_.errors[0].message.rfind(u"Error al iniciar sesión: ", 0), 0u);
  EXPECT_EQ(vcl::Application()->ComponentCount(), components_before_);
  // Nothing of the refused session stays behind.
  EXPECT_TRUE(framework::gStParPas.empty());
}

TEST_F(ModuleExports, LongAndUnbalancedExtraParameters) {
  rtl::String extra;
  for (int i = 0; i < 25000; ++i) extra += u"w\"x ";
  extra += u"\"and resto sin cerrar";
  // 25000 times 4 characters plus the 21 of the tail make 100021. The quotes number 25001, an odd
  // count, so the last one stays unclosed.
  ASSERT_EQ(extra.size(), 100021u);
  ASSERT_NE(LoadWideWith(extra), 0u);
  ASSERT_NE(framework::gSlParams, nullptr);
  EXPECT_GT(framework::gSlParams->Count(), 25000);
}

}  // namespace
