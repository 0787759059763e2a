#pragma once
// GDI value types the settings model holds: the logical font record with its
// Windows layout, and colour references (red in the low byte, then green,
// then blue). Device contexts and font objects come with the drawing layer.
#include "win32/WinTypes.h"

#define LF_FACESIZE 32

#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700

typedef struct tagLOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;

// Fonts are stored and exchanged byte for byte in this layout.
static_assert(sizeof(LOGFONTW) == 92);

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(static_cast<DWORD>(r) | (static_cast<DWORD>(g) << 8) | (static_cast<DWORD>(b) << 16));
}
constexpr BYTE GetRValue(DWORD rgb) { return static_cast<BYTE>(rgb & 0xFF); }
constexpr BYTE GetGValue(DWORD rgb) { return static_cast<BYTE>((rgb >> 8) & 0xFF); }
constexpr BYTE GetBValue(DWORD rgb) { return static_cast<BYTE>((rgb >> 16) & 0xFF); }
