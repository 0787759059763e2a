#pragma once
// Tints a 24-bit picture: every pixel takes the tint colour's hue and its
// saturation scaled by the strength, and keeps its own value. Rows of 32-bit
// pictures are left as they are.
#include "imaging/VXPIPPixelIterator.h"
#include "win32/Gdi.h"

class VXPIF_API VXPIPTintIterator : public VXPIPPixelIterator {
 public:
  // strength 0..100 (negative counts as 0, above 100 as 100).
  VXPIPTintIterator(VXPIP* image, COLORREF colour, short strength);

  using VXPIPPixelIterator::ProcessRow;
  bool ProcessRow(int row, int firstX, int count, RGBTRIPLE* rowStart) override;

 private:
  double m_dHue = 0.0;
  double m_dSaturation = 0.0;
  double m_dValue = 0.0;
};
