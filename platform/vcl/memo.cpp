#include "platform/vcl/memo.h"

namespace vcl {

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 185, 89);
  SetTabStop(true);
  SetColor(clWindow);
}

void TMemo::SetText(const rtl::String& text) {
  const rtl::String before = lines_.Text();
  lines_.SetText(text);
  if (lines_.Text() == before) return;
  Invalidate();
  Fire(OnChange, this);
}

bool TMemo::UserSetText(const rtl::String& text) {
  if (readOnly_) return false;
  SetText(text);
  return true;
}

void TMemo::TypeKey(rtl::Char key) {
  if (readOnly_) return;
  rtl::String text = lines_.Text();
  // The text ends with the last line's CR LF; typing goes before it.
  const bool endsWithBreak = text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0;
  rtl::String body = endsWithBreak ? text.substr(0, text.size() - 2) : text;
  if (key == u'\r') {
    body += u"\r\n";
    SetText(body + u"\r\n");
    return;
  }
  if (key == u'\b') {
    if (body.empty()) return;
    if (body.size() >= 2 && body.compare(body.size() - 2, 2, u"\r\n") == 0)
      body.resize(body.size() - 2);
    else
      body.pop_back();
    SetText(body);
    return;
  }
  if (key < u' ' || key == u'\x7F') return;
  SetText(body + key);
}

}  // namespace vcl
