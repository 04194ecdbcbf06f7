/*
 * Turns button flags into JSON lists of captions and results, and picks an answer for when nobody
 * can press one. A message box's type selects one fixed set, while a dialog's buttons are a bit
 * set that allows combinations. The order of a list matters, because its first entry is the
 * fallback answer.
 */
#include "host/ui/message_buttons.h"

#include "platform/vcl/message_box_flags.h"
#include "platform/vcl/modal_result.h"

namespace host::ui {
namespace {

using nlohmann::json;

json Button(const char* caption, int32_t result) { return {{"caption", caption}, {"result", result}}; }

}  // namespace

json MessageBoxButtons(int32_t flags) {
  using namespace vcl;
  // The mask drops the icon and other bits, so MB_YESNO with a question icon still selects Yes and
  // No.
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {Button("Aceptar", IDOK), Button("Cancelar", IDCANCEL)};
    case MB_ABORTRETRYIGNORE:
      return {Button("&Anular", IDABORT), Button("&Reintentar", IDRETRY), Button("&Omitir", IDIGNORE)};
    case MB_YESNOCANCEL:
      return {Button("&Sí", IDYES), Button("&No", IDNO), Button("Cancelar", IDCANCEL)};
    case MB_YESNO:
      return {Button("&Sí", IDYES), Button("&No", IDNO)};
    case MB_RETRYCANCEL:
      return {Button("&Reintentar", IDRETRY), Button("Cancelar", IDCANCEL)};
    case MB_CANCELTRYCONTINUE:
      return {Button("Cancelar", IDCANCEL), Button("&Reintentar", IDTRYAGAIN),
              Button("&Continuar", IDCONTINUE)};
    default:
      return {Button("Aceptar", IDOK)};
  }
}

json MessageDlgButtons(uint32_t buttons) {
  using namespace vcl;
  // In the platform's order of the button set.
  static const struct {
    const char* caption;
    int32_t result;
  } kButtons[] = {{"&Sí", mrYes},
                  {"&No", mrNo},
                  {"Aceptar", mrOk},
                  {"Cancelar", mrCancel},
                  {"&Anular", mrAbort},
                  {"&Reintentar", mrRetry},
                  {"&Omitir", mrIgnore},
                  {"&Todos", mrAll},
                  {"N&o a todos", mrNoToAll},
                  {"S&í a todos", mrYesToAll},
                  {"A&yuda", mrHelp},
                  {"&Cerrar", mrClose}};
  json shown = json::array();
  // The table index is the bit number, so entries must not be reordered: 0x9 has bits 0 and 3 and
  // gives "Sí" and "Cancelar". Bits past the table are ignored.
  for (uint32_t bit = 0; bit < sizeof kButtons / sizeof kButtons[0]; ++bit)
    if ((buttons & (1u << bit)) != 0) shown.push_back(Button(kButtons[bit].caption, kButtons[bit].result));
  if (shown.empty()) shown.push_back(Button("Aceptar", mrOk));
  return shown;
}

int32_t AnswerWithoutUser(const json& buttons) {
  // Dialog lists come here too, so this relies on mrCancel having the value of IDCANCEL. A Yes/No
  // box has no Cancel and answers IDYES.
  for (const json& button : buttons)
    if (button["result"] == vcl::IDCANCEL) return vcl::IDCANCEL;
  return buttons.empty() ? vcl::IDOK : buttons.front()["result"].get<int32_t>();
}

}  // namespace host::ui
