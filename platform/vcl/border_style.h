#pragma once
// Border styles of forms; other controls use bsNone and bsSingle.

namespace vcl {

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;

}  // namespace vcl
