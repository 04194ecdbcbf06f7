// The pieces of insignias ui below the page: the access checks every request passes, the
// shared state the page follows and answers boxes through, the actions it may send and the
// buttons of the boxes it shows.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "host/ui/access_token.h"
#include "host/ui/browser_presenter.h"
#include "host/ui/date_typing.h"
#include "host/ui/message_buttons.h"
#include "host/ui/request_guard.h"
#include "host/ui/user_actions.h"
#include "host/ui/window_state.h"
#include "platform/vcl/message_box_flags.h"
#include "platform/vcl/modal_result.h"

namespace host::ui {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// A token is 64 lowercase hex digits, and two tokens made in a row must differ. Matches has to
// compare the whole text: another token, a changed last digit, one digit less, one digit more and
// the empty text all fail.
TEST(UiAccess, TokenIsFreshHexAndMatchesOnlyItself) {
  const AccessToken token;
  const AccessToken other;
  ASSERT_EQ(token.text().size(), 64u);
  EXPECT_EQ(token.text().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(token.text(), other.text());
  EXPECT_TRUE(token.Matches(token.text()));
  // A last digit of '0' becomes '1' and any other becomes '0', so the copy differs for certain but
  // keeps its length and alphabet. A comparison that looked only at the start would miss it.
  std::string last_changed = token.text();
  last_changed.back() = last_changed.back() == '0' ? '1' : '0';
  for (const std::string& wrong :
       {other.text(), last_changed, token.text().substr(1), token.text() + "0", std::string()})
    EXPECT_FALSE(token.Matches(wrong)) << wrong;
}

// The name and the port must both fit in full. Letter case does not count, but a missing or
// different port, extra text before or after the name, an empty name and the IPv6 loopback are
// refused.
TEST(UiAccess, OnlyTheServersOwnLoopbackNamesAndPortAreHosts) {
  const struct {
    const char* host;
    bool own;
  } cases[] = {
      {"127.0.0.1:8080", true},
      {"localhost:8080", true},
      {"LocalHost:8080", true},
      {"127.0.0.1:8081", false},
      {"127.0.0.1", false},
      {"evil.example:8080", false},
      {"x127.0.0.1:8080", false},
      {"127.0.0.1.evil:8080", false},
      {"[::1]:8080", false},
      {":8080", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOwnHost(c.host, 8080), c.own) << c.host;
}

// A token in the query decides alone when there is one; the cookies are read only when the query
// has none. The cookie is found by its exact name, anywhere in a list separated by semicolons.
TEST(UiAccess, TokenFromTheQueryElseFromItsCookie) {
  const AccessToken token;
  const std::string cookie = std::string(kTokenCookie) + "=" + token.text();
  const struct {
    std::string query;
    std::string cookies;
    bool allowed;
  } cases[] = {
      {token.text(), "", true},
      {"", cookie, true},
      {"", "theme=dark; " + cookie + "; lang=es", true},
      {"", "x" + cookie, false},  // another cookie's name ending in ours
      {"", std::string(kTokenCookie) + "=", false},
      {"", "", false},
      {"0123", cookie, false},  // a wrong token in the address is not rescued by the cookie
  };
  for (const auto& c : cases)
    EXPECT_EQ(Authorized(token, c.query, c.cookies), c.allowed) << c.query << " | " << c.cookies;
  // HttpOnly keeps scripts in the page from reading the cookie, and SameSite=Strict keeps the
  // browser from sending it along with requests that other sites start.
  const std::string set_cookie = TokenCookie(token);
  EXPECT_NE(set_cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(set_cookie.find("SameSite=Strict"), std::string::npos);
}

TEST(UiState, VersionGrowsOnlyWhenThePictureChanges) {
  WindowState state;
  const json first = json::parse(state.WaitNewer(0, 0ms));
  state.PublishWindow({{"form", 1}});
  const json second = json::parse(state.WaitNewer(0, 0ms));
  EXPECT_GT(second["version"], first["version"]);
  state.PublishWindow({{"form", 1}});
  EXPECT_EQ(json::parse(state.WaitNewer(0, 0ms))["version"], second["version"]);

  // A poll on the latest version waits for the next change, and no longer.
  auto poll = std::async(std::launch::async, [&] { return state.WaitNewer(second["version"], 60s); });
  EXPECT_EQ(poll.wait_for(100ms), std::future_status::timeout);
  state.PublishWindow({{"form", 2}});
  ASSERT_EQ(poll.wait_for(30s), std::future_status::ready) << "waited for the poll to see the change";
  EXPECT_EQ(json::parse(poll.get())["window"]["form"], 2);
}

TEST(UiState, BoxWaitsForItsOwnAnswerAndCloseReleasesIt) {
  WindowState state;
  auto asked = std::async(std::launch::async, [&] { return state.AskBox({{"text", "¿Seguro?"}}); });
  json shown;
  for (const auto until = std::chrono::steady_clock::now() + 30s;
       shown.is_null() && std::chrono::steady_clock::now() < until;) {
    shown = json::parse(state.WaitNewer(0, 0ms))["box"];
    if (shown.is_null()) std::this_thread::sleep_for(10ms);
  }
  ASSERT_FALSE(shown.is_null()) << "waited for the box to be published";
  EXPECT_EQ(shown["text"], "¿Seguro?");
  const auto id = shown["id"].get<std::uint64_t>();
  EXPECT_FALSE(state.Answer(id + 1, vcl::IDNO));
  EXPECT_EQ(asked.wait_for(50ms), std::future_status::timeout);
  EXPECT_TRUE(state.Answer(id, vcl::IDYES));
  EXPECT_EQ(asked.get(), vcl::IDYES);
  EXPECT_FALSE(state.Answer(id, vcl::IDNO));
  EXPECT_TRUE(json::parse(state.WaitNewer(0, 0ms))["box"].is_null());

  auto unanswered = std::async(std::launch::async, [&] { return state.AskBox({{"text", "otro"}}); });
  EXPECT_EQ(unanswered.wait_for(50ms), std::future_status::timeout);
  state.Close();
  EXPECT_EQ(unanswered.get(), std::nullopt);
  EXPECT_EQ(state.AskBox({{"text", "después"}}), std::nullopt);
  EXPECT_TRUE(json::parse(state.WaitNewer(999, 10s))["closing"].get<bool>());
}

// Eight errors go in and five remain, with the newest at the back. LastError gives the text alone,
// without the class name.
TEST(UiState, KeepsTheLatestErrors) {
  WindowState state;
  for (int i = 1; i <= 8; ++i) state.AddError("error " + std::to_string(i), "EConvertError");
  const json errors = json::parse(state.WaitNewer(0, 0ms))["errors"];
  ASSERT_EQ(errors.size(), 5u);
  EXPECT_EQ(errors.back()["text"], "error 8");
  EXPECT_EQ(state.LastError(), "error 8");
}

// ParseAction turns the page's JSON into a UserAction and throws std::invalid_argument for
// anything malformed. The field "h" becomes the control's handle, and "key" must be exactly one
// UTF-16 unit.
TEST(UiActions, OnlyWellFormedActionsAreAccepted) {
  const UserAction key = ParseAction(json::parse(R"({"type":"key","h":65540,"key":"ñ"})"));
  EXPECT_EQ(key.type, UserAction::Type::Key);
  // 65540 does not fit in 16 bits; a handle cut to that size would come back as 4.
  EXPECT_EQ(key.control, 65540u);
  EXPECT_EQ(key.key, u'ñ');
  // The raw string leaves the escape to the JSON parser, which turns it into the backspace
  // character.
  EXPECT_EQ(ParseAction(json::parse(R"({"type":"key","h":1,"key":"\b"})")).key, u'\b');
  const UserAction select = ParseAction(json::parse(R"({"type":"select","h":7,"index":1})"));
  EXPECT_EQ(select.type, UserAction::Type::Select);
  EXPECT_EQ(select.index, 1);
  EXPECT_EQ(ParseAction(json::parse(R"({"type":"leave","h":7})")).type, UserAction::Type::Leave);

  // Refused are a value that is no object, a missing, negative or quoted handle, an unknown type,
  // and a key or index that is missing or of the wrong kind. The emoji fails because it takes two
  // UTF-16 units.
  for (const char* refused : {
           R"([])",
           R"({"type":"click"})",
           R"({"type":"click","h":-1})",
           R"({"type":"click","h":"7"})",
           R"({"type":"run","h":7})",
           R"({"type":"key","h":7})",
           R"({"type":"key","h":7,"key":"ab"})",
           R"({"type":"key","h":7,"key":"😀"})",
           R"({"type":"key","h":7,"key":5})",
           R"({"type":"select","h":7})",
           R"({"type":"select","h":7,"index":"1"})",
       })
    EXPECT_THROW(ParseAction(json::parse(refused)), std::invalid_argument) << refused;
}

TEST(UiButtons, BoxesAndDialogsOfferTheirButtonsInOrder) {
  auto results = [](const json& buttons) {
    std::vector<int> out;
    for (const json& b : buttons) out.push_back(b["result"]);
    return out;
  };
  // The icon shares the flags with the button choice and must not affect which buttons appear.
  EXPECT_EQ(results(MessageBoxButtons(vcl::MB_OK | vcl::MB_ICONERROR)), std::vector<int>{vcl::IDOK});
  EXPECT_EQ(MessageBoxButtons(vcl::MB_OK)[0]["caption"], "Aceptar");
  EXPECT_EQ(results(MessageBoxButtons(vcl::MB_YESNOCANCEL)),
            (std::vector<int>{vcl::IDYES, vcl::IDNO, vcl::IDCANCEL}));
  EXPECT_EQ(results(MessageBoxButtons(vcl::MB_ABORTRETRYIGNORE)),
            (std::vector<int>{vcl::IDABORT, vcl::IDRETRY, vcl::IDIGNORE}));
  // mbYes (bit 0), mbOK (bit 2), mbCancel (bit 3).
  EXPECT_EQ(results(MessageDlgButtons(0b1101)), (std::vector<int>{vcl::mrYes, vcl::mrOk, vcl::mrCancel}));
  // An empty set still yields OK, so the user has a way to close the dialog.
  EXPECT_EQ(results(MessageDlgButtons(0)), std::vector<int>{vcl::mrOk});

  // No one to answer: Cancel where there is one, else the default (first) button.
  EXPECT_EQ(AnswerWithoutUser(MessageBoxButtons(vcl::MB_YESNOCANCEL)), vcl::IDCANCEL);
  // Yes/No has no Cancel, so the first button, Yes, is the answer.
  EXPECT_EQ(AnswerWithoutUser(MessageBoxButtons(vcl::MB_YESNO)), vcl::IDYES);
  EXPECT_EQ(AnswerWithoutUser(MessageBoxButtons(vcl::MB_OK)), vcl::IDOK);
}

TEST(UiReports, OnlyTheReportsItMadeAreServed) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const auto folder =
      std::filesystem::temp_directory_path() / ("insignias-ui-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "1.pdf") << "%PDF-1.4";
  std::ofstream(folder / "notes.pdf") << "x";
  {
    WindowState state;
    const BrowserPresenter presenter(state, folder, [] {});
    EXPECT_EQ(presenter.ReportFile("1.pdf"), folder / "1.pdf");
    // "2.pdf" has an acceptable form but no file, while "notes.pdf" exists but has the wrong name.
    // The others try to leave the folder, lack the number or carry another ending; each gives an
    // empty path.
    for (const char* refused :
         {"2.pdf", "notes.pdf", "../1.pdf", "1.pdf/..", ".pdf", "1.txt", "1.pdf.pdf", ""})
      EXPECT_TRUE(presenter.ReportFile(refused).empty()) << refused;
  }
  // EXPECT failures do not end the test, so the folder is removed after a failed check too.
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace host::ui

namespace {

// A date typed key by key: its conversion errors wait while the text may still become a date.
TEST(DateTyping, ConversionErrorsWaitOnlyWhileTheTextMayStillBecomeADate) {
  struct Case {
    const char* text;
    bool may_become;
  } cases[] = {
      {"", true},       {"1", true},         {"15", true},         {"15/", true},          {"15/0", true},
      {"15/03/", true}, {"15/03/202", true}, {"15/03/2026", true}, {"1/3/2026", true},     {"32", false},
      {"00", false},    {"15/13", false},    {"15/00/", false},    {"15/03/20261", false}, {"15-03", false},
      {"1x", false},    {"15//", false},     {"/03", false},       {"15/03/2026/", false}};
  for (const Case& c : cases) EXPECT_EQ(host::ui::CanStillBecomeDate(c.text), c.may_become) << c.text;

  EXPECT_TRUE(host::ui::HoldWhileTyping("'15/0' is not a valid date", "EConvertError"));
  EXPECT_FALSE(host::ui::HoldWhileTyping("'15/13' is not a valid date", "EConvertError"));
  // Other errors, and other conversions, show at once.
  EXPECT_FALSE(host::ui::HoldWhileTyping("'15/0' is not a valid date", "EDatabaseError"));
  EXPECT_FALSE(host::ui::HoldWhileTyping("'abc' is not a valid integer value", "EConvertError"));
}

}  // namespace
