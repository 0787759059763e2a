/*
 * Packs a colour with alpha into one 32-bit value and keeps float geometry in plain public fields.
 * Colours built from separate channels go through MakeARGB, and the getters undo its shifts. The
 * COLORREF conversions reorder the bytes, since Gdi.h keeps red in the low byte. The geometry
 * types store what they are given, with no normalising of negative sizes.
 */
#pragma once
// The GDI+ value types the settings model holds: colours with alpha, and
// points, sizes and rectangles of floats, with their Windows layouts.
#include "win32/Gdi.h"
#include "win32/WinTypes.h"

namespace Gdiplus {

typedef float REAL;
typedef DWORD ARGB;

// A colour as one 32-bit value: alpha in the high byte, then red, green, blue.
class Color {
 public:
  enum { AlphaShift = 24, RedShift = 16, GreenShift = 8, BlueShift = 0 };
  enum : ARGB { Black = 0xFF000000, White = 0xFFFFFFFF };

  // A default colour is opaque black, not the all-zero transparent value.
  constexpr Color() : Argb(Black) {}
  constexpr Color(BYTE r, BYTE g, BYTE b) : Argb(MakeARGB(255, r, g, b)) {}
  constexpr Color(BYTE a, BYTE r, BYTE g, BYTE b) : Argb(MakeARGB(a, r, g, b)) {}
  // Takes the value as it stands, alpha included: 0x000000FF is fully transparent blue, whereas as
  // a COLORREF it means red.
  constexpr Color(ARGB argb) : Argb(argb) {}

  // The cast keeps the low byte after the shift: for 0x80FF4000, red is 0x80FF cut to 0xFF.
  constexpr BYTE GetAlpha() const { return static_cast<BYTE>(Argb >> AlphaShift); }
  constexpr BYTE GetA() const { return GetAlpha(); }
  constexpr BYTE GetRed() const { return static_cast<BYTE>(Argb >> RedShift); }
  constexpr BYTE GetR() const { return GetRed(); }
  constexpr BYTE GetGreen() const { return static_cast<BYTE>(Argb >> GreenShift); }
  constexpr BYTE GetG() const { return GetGreen(); }
  constexpr BYTE GetBlue() const { return static_cast<BYTE>(Argb >> BlueShift); }
  constexpr BYTE GetB() const { return GetBlue(); }
  constexpr ARGB GetValue() const { return Argb; }
  void SetValue(ARGB argb) { Argb = argb; }

  // Opaque, from the red, green and blue of a colour reference.
  void SetFromCOLORREF(COLORREF rgb) { Argb = MakeARGB(255, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)); }
  // Alpha is lost: 0x80FF4000 gives 0x000040FF, and SetFromCOLORREF turns that back into
  // 0xFFFF4000.
  constexpr COLORREF ToCOLORREF() const { return RGB(GetRed(), GetGreen(), GetBlue()); }

  static constexpr ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
    // Each byte is widened to unsigned first; otherwise it would be promoted to int and a high
    // alpha would reach the sign bit.
    return (static_cast<ARGB>(a) << AlphaShift) | (static_cast<ARGB>(r) << RedShift) |
           (static_cast<ARGB>(g) << GreenShift) | (static_cast<ARGB>(b) << BlueShift);
  }

 protected:
  ARGB Argb;
};

class PointF {
 public:
  constexpr PointF() : X(0), Y(0) {}
  constexpr PointF(REAL x, REAL y) : X(x), Y(y) {}
  // Exact float comparison, with no tolerance; a NaN coordinate makes a point unequal even to
  // itself.
  bool Equals(const PointF& point) const { return X == point.X && Y == point.Y; }
  REAL X;
  REAL Y;
};

class SizeF {
 public:
  constexpr SizeF() : Width(0), Height(0) {}
  constexpr SizeF(REAL width, REAL height) : Width(width), Height(height) {}
  bool Equals(const SizeF& size) const { return Width == size.Width && Height == size.Height; }
  // Both must be zero: 0 by 5 is not empty.
  bool Empty() const { return Width == 0 && Height == 0; }
  REAL Width;
  REAL Height;
};

class RectF {
 public:
  constexpr RectF() : X(0), Y(0), Width(0), Height(0) {}
  constexpr RectF(REAL x, REAL y, REAL width, REAL height) : X(x), Y(y), Width(width), Height(height) {}
  constexpr RectF(const PointF& location, const SizeF& size)
      : X(location.X), Y(location.Y), Width(size.Width), Height(size.Height) {}
  REAL GetLeft() const { return X; }
  REAL GetTop() const { return Y; }
  // Derived on each call, so a negative Width puts the right edge left of X.
  REAL GetRight() const { return X + Width; }
  REAL GetBottom() const { return Y + Height; }
  bool Equals(const RectF& rect) const {
    return X == rect.X && Y == rect.Y && Width == rect.Width && Height == rect.Height;
  }
  REAL X;
  REAL Y;
  REAL Width;
  REAL Height;
};

// A virtual method or an extra field would change these sizes and break the layout.
static_assert(sizeof(Color) == 4 && sizeof(PointF) == 8 && sizeof(SizeF) == 8 && sizeof(RectF) == 16);

}  // namespace Gdiplus
