#pragma once
// The colours a category or folder gives the files in it, as the engine
// collects them for display. Held in memory only.
#include "engine/RKEngineExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngineColors {
 public:
  struct RKENGINE_API SColorData {
    UINT oid = 0;                        // the category or folder that supplied the colours
    COLORREF textcolor = COLORREF(0);    // black
    COLORREF backcolor = COLORREF(0xFFFFFF);
    bool textcolorvalid = false;         // the text colour applies
    bool backcolorvalid = false;         // the background colour applies
    bool operator==(const SColorData& other) const = default;

    // The colours and their two flags, separated so that no two records with
    // different colours share a key; the supplier (oid) is not part of it.
    CString GetKey() const;
  };
};
