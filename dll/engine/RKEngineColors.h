#pragma once
// The colours a category or folder gives the files in it, as the engine
// collects them for display. Held in memory only.
#include "win32/WinTypes.h"

class CRKEngineColors {
 public:
  struct SColorData {
    UINT oid = 0;                        // the category or folder that supplied the colours
    COLORREF textcolor = COLORREF(0);    // black
    COLORREF backcolor = COLORREF(0xFFFFFF);
    bool textcolorvalid = false;         // the text colour applies
    bool backcolorvalid = false;         // the background colour applies
    bool operator==(const SColorData& other) const = default;
  };
};
