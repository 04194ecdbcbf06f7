#include "platform/vcl/memo.h"

namespace vcl {

TMemo::TMemo(rtl::TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 185, 89);
  SetTabStop(true);
  SetColor(clWindow);
}

void TMemo::SetText(const rtl::String& text) {
  const rtl::String before = lines_.Text();
  lines_.SetText(text);
  // Compares the text as the lines give it back, not the argument: setting "ab" over a line "ab"
  // fires nothing, since both read "ab" plus CR LF.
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
  // The lines joined by line breaks: an empty last line is a break at the end.
  rtl::String body;
  // Lines "ab" and "" give "ab\r\n", so backspace removes that break as a pair and leaves "ab".
  for (int i = 0; i < lines_.Count(); ++i) body += (i == 0 ? u"" : u"\r\n") + lines_[i];
  if (key == u'\r') {
    body += u"\r\n";
  } else if (key == u'\b') {
    if (body.empty()) return;
    if (body.size() >= 2 && body.compare(body.size() - 2, 2, u"\r\n") == 0)
      body.resize(body.size() - 2);
    else
      body.pop_back();
  } else if (key >= u' ' && key != u'\x7F') {
    body += key;
  } else {
    return;
  }
  // Ends the last line again, so that an empty last line survives being split back into lines.
  SetText(body.empty() ? body : body + u"\r\n");
}

}  // namespace vcl
