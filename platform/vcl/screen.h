/*
 * Holds the application's cursor and display size as plain stored values. The setters notify
 * nobody, so whoever shows the cursor has to read it from here. Cursors are 16-bit signed numbers:
 * zero is the default and the other predefined ones are negative.
 */
#pragma once
// The screen object: the application-wide mouse cursor and the screen size.
#include <cstdint>

#include "platform/api.h"

namespace vcl {

using TCursor = std::int16_t;

inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;
// Same value as crSizeAll, so one switch cannot have cases for both.
inline constexpr TCursor crSize = crSizeAll;

class PLATFORM_API TScreen {
 public:
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor) { cursor_ = cursor; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The host tells the size of its display.
  void SetSize(int width, int height);

 private:
  TCursor cursor_ = crDefault;
  // In force until SetSize is called, so early readers get 1920 x 1080 rather than zero.
  int width_ = 1920;
  int height_ = 1080;
};

// The one screen object. UI thread.
PLATFORM_API TScreen* Screen();

}  // namespace vcl
