#pragma once
// What the lookup dialog's suites share: an SQLite database with the schema and four employees
// of company 1 (and one of company 2 that the user may not see), the local server object on it
// logged in as "demo", the dialog created as the module's load creates it, a presenter that
// answers the dialog's messages and acts as the user while the dialog is modal, and a
// destination data set.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/SDCOMConnection.h"
#include "lookup/DLLUFORM.h"
#include "platform/data/client_data_set.h"
#include "platform/datasnap/apartment.h"
#include "platform/vcl/presenter.h"
#include "platform/vcl/window_api.h"
#include "support/sqlite_temp_file.h"

namespace lookup_test {

// The lookup query of most tests: four fields, the employees of company 1 by code.
inline constexpr char16_t kEmployees[] =
    u"SELECT COD_EMPL, NOM_EMPL, APE_EMPL, ACT_ESTA FROM BI_EMPLE ORDER BY COD_EMPL";
// The same fields and no rows.
inline constexpr char16_t kNoEmployees[] =
    u"SELECT COD_EMPL, NOM_EMPL, APE_EMPL, ACT_ESTA FROM BI_EMPLE WHERE COD_EMPL = 0";

struct ShownDialog {
  rtl::String text;
  vcl::TMsgDlgType type;
};

struct ShownError {
  rtl::String message;
  std::string className;
};

// Answers every message with OK and keeps what it showed; while a form is modal it runs the
// test's script, which acts through the window API as a user does. A script that leaves the
// form open ends it with mrAbort, so that a faulty test cannot hang.
class DialogUser : public vcl::Presenter {
 public:
  int MessageBox(const rtl::String& text, const rtl::String& caption, int flags) override;
  vcl::TModalResult MessageDlg(const rtl::String& message, const rtl::String& caption, vcl::TMsgDlgType type,
                               vcl::TMsgDlgButtons buttons, int helpContext) override;
  void ShowError(const rtl::String& message, const char* className) override;
  void ModalShown(vcl::TForm& form) override;

  std::function<void(vcl::TForm&)> script;
  std::vector<ShownDialog> dialogs;
  std::vector<ShownError> errors;
};

// The user's hands on one form: every action goes through the window API by control name and
// returns its status (ZW_OK, ZW_ABORTED ...).
class Hands {
 public:
  explicit Hands(vcl::TForm& form) : form_(form) {}
  // One key press per character.
  int32_t Type(const char16_t* control, rtl::StringView text) const;
  int32_t Paste(const char16_t* control, rtl::StringView text) const;
  int32_t Choose(const char16_t* control, int index) const;
  int32_t Click(const char16_t* control) const;
  int32_t DblClick(const char16_t* control) const;
  rtl::String Text(const char16_t* control) const;
  bool Usable(const char16_t* control) const;

 private:
  ZwHwnd Find(const char16_t* control) const;
  vcl::TForm& form_;
};

// The lookup control of an edit screen: a component with the two lookup properties.
class LookUpEdit : public rtl::TComponent, public TLookUpControl {
 public:
  explicit LookUpEdit(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}
  const rtl::String& Name() const override { return rtl::TComponent::Name(); }
  rtl::String LookUpField() const override { return field; }
  rtl::String LookUpValue() const override { return value; }
  void SetLookUpValue(const rtl::String& v) override { value = v; }

  rtl::String field;
  rtl::String value;
};

class CapturaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Shows the dialog modally with `script` as the user; returns its modal result.
  vcl::TModalResult ShowWith(std::function<void(Hands&)> script);

  // An open destination with COD_EMPL (float) and NOM_EMPL (text), and `rows` records.
  std::unique_ptr<data::TClientDataSet> Destination(int rows);
  // COD_EMPL of the lookup query's current row.
  rtl::String CurrentCode() const;
  std::vector<rtl::String> Lines(const rtl::TStringList& list) const;
  std::vector<rtl::String> DialogTexts() const;

  datasnap::TCoInitializer apartment_;
  DialogUser user_;
  rtl::ComponentPtr<framework::SDCOMConnection> connection_;
  TCaptura* captura_ = nullptr;

 private:
  static std::unique_ptr<test_support::SqliteTempFile> database_;
};

}  // namespace lookup_test
