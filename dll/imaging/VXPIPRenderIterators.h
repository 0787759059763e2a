#pragma once
// The per-pixel walks of the render operations, on 24- and 32-bit rows in
// the picture's own memory (a 32-bit pixel's fourth byte, the mask, stays).
#include "imaging/VXPIPPixelIterator.h"

// Every pixel's HSV value scaled by the factor, at most 1.
class VXPIF_API VXPIPExposureIterator : public VXPIPPixelIterator {
 public:
  VXPIPExposureIterator(VXPIP* image, double factor);
  bool ProcessRow(int row, int firstX, int count, RGBQUAD* rowStart) override;
  bool ProcessRow(int row, int firstX, int count, RGBTRIPLE* rowStart) override;

 private:
  double m_dFactor;
};

// Every pixel the grey R x red + G x green + B x blue (percentages), 0..255.
class VXPIF_API VXPIPGreyMixIterator : public VXPIPPixelIterator {
 public:
  VXPIPGreyMixIterator(VXPIP* image, short red, short green, short blue);
  bool ProcessRow(int row, int firstX, int count, RGBQUAD* rowStart) override;
  bool ProcessRow(int row, int firstX, int count, RGBTRIPLE* rowStart) override;

 private:
  short m_nRed;
  short m_nGreen;
  short m_nBlue;
};

// Clipping display: pixels whose three channels are all at or above the
// highlight threshold take the highlight colour, else all at or below the
// shadow threshold the shadow colour.
class VXPIF_API VXPIPClippingIterator : public VXPIPPixelIterator {
 public:
  VXPIPClippingIterator(VXPIP* image, bool highlights, bool shadows, BYTE highThreshold, BYTE lowThreshold,
                        COLORREF highColor, COLORREF lowColor);
  bool ProcessRow(int row, int firstX, int count, RGBQUAD* rowStart) override;
  bool ProcessRow(int row, int firstX, int count, RGBTRIPLE* rowStart) override;
  // The colour a pixel of these channels takes; false when it stays.
  bool Mark(BYTE red, BYTE green, BYTE blue, COLORREF& color) const;

 private:
  bool m_bHighlights;
  bool m_bShadows;
  BYTE m_nHigh;
  BYTE m_nLow;
  COLORREF m_HighColor;
  COLORREF m_LowColor;
};
