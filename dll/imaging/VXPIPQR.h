#pragma once
// QR codes as pictures: the symbol of a text (as UTF-8, 8-bit mode) painted
// into a 32-bit bitmap, black modules on white with a quiet zone, and loaded
// into a VXPIP. Print templates, batch-export overlays and scripts use it;
// scripts pass their own numbers, so every size is checked before anything
// is allocated.
#include "imaging/VXPIFExport.h"
#include "win32/WinString.h"

class VXPIP;

class VXPIF_API VXPIPQR {
 public:
  // The four levels of the QR standard.
  enum EErrorCorrectionLevel { eLevelL = 0, eLevelM = 1, eLevelQ = 2, eLevelH = 3 };

  VXPIPQR() = default;
  ~VXPIPQR() = default;
  VXPIPQR(const VXPIPQR&) = default;
  VXPIPQR& operator=(const VXPIPQR&) = default;

  // The symbol's width in modules, -1 when the text cannot be encoded (too
  // long for version 40 at that level).
  int GetCodeWidth(const CString& text, EErrorCorrectionLevel level);

  // A bitmap of (width + 2 x margin) x moduleSize pixels a side loaded into
  // the image. False, the image untouched, for an empty text, no image, a
  // text that cannot be encoded, a negative margin, a module size below 1,
  // or a bitmap whose bytes would not fit a 32-bit signed count.
  bool Generate(const CString& text, VXPIP* image, int margin, int moduleSize, EErrorCorrectionLevel level);

  // At level L. size 0: no limit; moduleSize 0: chosen (from the size when
  // one is given, else from the text's length); margin 0: 4. A picture
  // larger than a given size is then resized to size x size.
  bool Generate(const CString& text, VXPIP* image, unsigned size, int moduleSize, int margin);
};
