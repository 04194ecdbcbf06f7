#include "captura_fixture.h"

#include <sodium.h>

#include <stdexcept>

#include "entry/ModuleHooks.h"
#include "platform/ole/variant.h"
#include "platform/rtl/utf.h"
#include "platform/vcl/application.h"
#include "platform/vcl/message_box_flags.h"
#include "schema/schema_version.h"
#include "support/server_test_database.h"

namespace lookup_test {
namespace {

// Used twice, for the hash stored in SetUpTestSuite and for the login in LoginRecord, so the two
// cannot drift apart.
constexpr char16_t kPassword[] = u"clave-demo";
constexpr char16_t kLocalProgId[] = u"ZInsCalcBD.ZInsCalc";
constexpr char16_t kLocalClassId[] = u"{A1F611E9-6D5A-4500-BB5D-9277FCDC8651}";

// The suites count on these names and codes: "Ana" and "Andrés" share a prefix, 1003 is inactive
// yet still listed, and 1004 is the last row by code. GN_USEMP gives "demo" company 1 alone, so
// 2001 turning up in a result means the company filter failed.
const char* const kRows[] = {
    "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR) VALUES (1, 'Empresa Uno', '900.1', 57)",
    "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR) VALUES (2, 'Empresa Dos', '900.2', 57)",
    "INSERT INTO GN_USEMP (COD_USUA, COD_EMPR) VALUES ('demo', 1)",
    "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, ACT_ESTA) VALUES (1, 1001, 'Ana', "
    "'Pérez', 'A')",
    "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, ACT_ESTA) VALUES (1, 1002, 'Luis', "
    "'Gómez', 'A')",
    "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, ACT_ESTA) VALUES (1, 1003, 'Andrés', "
    "'Ruiz', 'I')",
    "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, ACT_ESTA) VALUES (1, 1004, 'Sean', "
    "'O''Brien', "
    "'A')",
    "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, ACT_ESTA) VALUES (2, 2001, 'Secreto', "
    "'Ajeno', "
    "'A')",
};

// The nine-element login record of a session.
ole::Variant LoginRecord() {
  // The elements carry no names, so their order is what tells them apart. User and password must
  // match the GN_USUAR row that SetUpTestSuite inserts.
  return ole::VarArrayOf({ole::Variant(u"INSIGNIAS"), ole::Variant(u"demo"), ole::Variant(kPassword),
                          ole::Variant(u"ADM"), ole::Variant(rtl::Integer{1}), ole::Variant(u"ZInsCalc"),
                          ole::Variant(u"127.0.0.1"), ole::Variant(u"LOCAL"), ole::Variant(u"N")});
}

}  // namespace

// Static because GoogleTest makes a new fixture object for each test, while the database has to
// last for the whole suite.
std::unique_ptr<test_support::SqliteTempFile> CapturaTest::database_;

// A message box has no dialog type, so it is kept as mtCustom, which a check against mtError can
// tell from an error dialog.
int DialogUser::MessageBox(const rtl::String& text, const rtl::String&, int) {
  dialogs.push_back({text, vcl::mtCustom});
  return vcl::IDOK;
}

// Answers mrOk whichever buttons were offered.
vcl::TModalResult DialogUser::MessageDlg(const rtl::String& message, const rtl::String&,
                                         vcl::TMsgDlgType type, vcl::TMsgDlgButtons, int) {
  dialogs.push_back({message, type});
  return vcl::mrOk;
}

// Kept apart from the dialogs, so a test can tell an exception that left a handler from a message
// the dialog chose to show.
void DialogUser::ShowError(const rtl::String& message, const char* className) {
  errors.push_back({message, className});
}

// A result the script has set stays: a click on the cancel button leaves mrCancel here, and only
// mrNone becomes mrAbort.
void DialogUser::ModalShown(vcl::TForm& form) {
  if (script) script(form);
  if (form.ModalResult() == vcl::mrNone) form.SetModalResult(vcl::mrAbort);
}

// Throws instead of returning a status, so a misspelt control name is not mistaken for a refused
// action.
ZwHwnd Hands::Find(const char16_t* control) const {
  ZwHwnd found = 0;
  const int32_t status = ZwFindControl(form_.Handle(), control, &found);
  if (status != ZW_OK) throw std::runtime_error("no control " + rtl::ToUtf8(control));
  return found;
}

// Goes on after a refused key and returns the status of the last one: for "100x" that is the
// status of "x". An empty text presses nothing and gives ZW_OK.
int32_t Hands::Type(const char16_t* control, rtl::StringView text) const {
  const ZwHwnd handle = Find(control);
  int32_t status = ZW_OK;
  for (const char16_t key : text) status = ZwKeyPress(handle, key);
  return status;
}

int32_t Hands::Paste(const char16_t* control, rtl::StringView text) const {
  return ZwSetText(Find(control), text.data(), static_cast<int32_t>(text.size()));
}

int32_t Hands::Choose(const char16_t* control, int index) const {
  return ZwSetItemIndex(Find(control), index);
}

int32_t Hands::Click(const char16_t* control) const { return ZwClick(Find(control)); }

int32_t Hands::DblClick(const char16_t* control) const { return ZwDblClick(Find(control)); }

rtl::String Hands::Text(const char16_t* control) const {
  char16_t buffer[256];
  int32_t needed = 0;
  if (ZwGetText(Find(control), buffer, 256, &needed) != ZW_OK) throw std::runtime_error("text");
  return rtl::String(buffer, static_cast<std::size_t>(needed));
}

// Starts at 0, so the answer is false unless the call reports the control as enabled.
bool Hands::Usable(const char16_t* control) const {
  int32_t usable = 0;
  ZwGetEnabled(Find(control), nullptr, &usable);
  return usable != 0;
}

void CapturaTest::SetUpTestSuite() {
  database_ = std::make_unique<test_support::SqliteTempFile>();
  auto db = database_->open();
  schema::Initialise(*db);
  for (const char* sql : kRows) db->execute(sql);
  auto st = db->prepare(
      "INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, PAS_HASH, TIP_USUA, ACT_ESTA) VALUES ('demo', 'demo', :H, "
      "'ADM', "
      "'A')");
  st->bind("H", dac::DataType::String, dac::Value::text(test_support::CheapPasswordHash(kPassword)));
  st->step();
}

void CapturaTest::TearDownTestSuite() { database_.reset(); }

void CapturaTest::SetUp() {
  vcl::Application()->SetPresenter(&user_);
  gSlTitulos = nullptr;
  gCmpLookUp = nullptr;
  gBoSeleccionado = false;
  gStPermiteInsertar = u"S";
  gStPermiteModificar = u"S";

  connection_ = rtl::CreateUnowned<framework::SDCOMConnection>();
  connection_->SetSServerGUID(kLocalClassId);
  connection_->SetSServerName(kLocalProgId);
  connection_->Open();
  ole::Variant protocol = rtl::String(u"SQLITE");
  ole::Variant target = rtl::FromUtf8(database_->path().string());
  connection_->Invoke(u"Set_Appserver", {&protocol, &target});
  ole::Variant record = LoginRecord(), output = ole::VarArrayCreate(0, -1), error = rtl::String();
  ASSERT_EQ(connection_->Invoke(u"ProgramLogin", {&record, &output, &error}).AsInteger(), 0)
      << rtl::ToUtf8(error.AsString());

  entry::CrearCaptura();
  captura_ = Captura;
  ASSERT_NE(captura_, nullptr);
  captura_->CdsTmp->SetRemoteServer(connection_.get());
  captura_->CdsTmp->SetCommandText(kEmployees);
  captura_->FBoAbrir = true;
}

// The dialog goes first, since its CdsTmp holds a plain pointer to the connection. The presenter
// is taken away because user_ ends with this fixture object.
void CapturaTest::TearDown() {
  entry::LiberarCaptura();
  captura_ = nullptr;
  gSlTitulos = nullptr;
  gCmpLookUp = nullptr;
  connection_.reset();
  vcl::Application()->SetPresenter(nullptr);
}

// The script has finished by the time ShowModal returns, so it may capture the test's locals by
// reference. It is cleared afterwards so that a later form does not run it again.
vcl::TModalResult CapturaTest::ShowWith(std::function<void(Hands&)> script) {
  user_.script = [script = std::move(script)](vcl::TForm& form) {
    Hands hands(form);
    script(hands);
  };
  const vcl::TModalResult result = captura_->ShowModal();
  user_.script = nullptr;
  return result;
}

// Codes count up from 9000, so two rows hold 9000 and 9001, far from the query's 1001 to 1004; a
// value written by the dialog is thus easy to tell from an old one. With no rows the set is open
// and empty.
std::unique_ptr<data::TClientDataSet> CapturaTest::Destination(int rows) {
  auto destination = std::make_unique<data::TClientDataSet>();
  destination->SetName(u"QryDestino");
  destination->FieldDefs().Add(u"COD_EMPL", data::ftFloat);
  destination->FieldDefs().Add(u"NOM_EMPL", data::ftString, 40);
  destination->CreateDataSet();
  for (int i = 0; i < rows; ++i) {
    destination->Append();
    destination->FieldByName(u"COD_EMPL")->SetAsFloat(9000 + i);
    destination->FieldByName(u"NOM_EMPL")->SetAsString(u"Previo");
    destination->Post();
  }
  return destination;
}

rtl::String CapturaTest::CurrentCode() const {
  return captura_->CdsTmp->FieldByName(u"COD_EMPL")->AsString();
}

std::vector<rtl::String> CapturaTest::Lines(const rtl::TStringList& list) const {
  return std::vector<rtl::String>(list.begin(), list.end());
}

std::vector<rtl::String> CapturaTest::DialogTexts() const {
  std::vector<rtl::String> texts;
  for (const auto& dialog : user_.dialogs) texts.push_back(dialog.text);
  return texts;
}

}  // namespace lookup_test
