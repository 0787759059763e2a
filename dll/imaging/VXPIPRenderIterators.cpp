/*
 * Rewrites pixels in place, one stretch of a row at a time, for an exposure change, a weighted
 * grey and a clipping display. Each iterator takes its parameters at construction and overrides
 * ProcessRow for 32-bit and 24-bit pixels. Both overloads pass the channels to one shared helper,
 * so the two depths get the same arithmetic. Every ProcessRow here returns true.
 */
#include "imaging/VXPIPRenderIterators.h"

#include <algorithm>

#include "imaging/VXColor.h"

namespace {

// One pixel's colour bytes through the exposure factor.
void RenderIteratorsExpose(BYTE& red, BYTE& green, BYTE& blue, double factor) {
  // Only V is scaled, so the channels keep their ratio until V stops at 1. With factor 2, (100,
  // 50, 25) becomes about (200, 100, 50), while (200, 100, 50) stops at about (255, 127, 63).
  double h = 0, s = 0, v = 0;
  VXColor::RGBtoHSV(red / 255.0, green / 255.0, blue / 255.0, h, s, v);
  v = std::min(1.0, v * factor);
  double r = 0, g = 0, b = 0;
  VXColor::HSVtoRGB(h, s, v, r, g, b);
  // The clamp must come before the cast, because converting a double outside a BYTE's range is
  // undefined; the cast then drops the fraction.
  red = BYTE(std::clamp(r * 255.0, 0.0, 255.0));
  green = BYTE(std::clamp(g * 255.0, 0.0, 255.0));
  blue = BYTE(std::clamp(b * 255.0, 0.0, 255.0));
}

BYTE RenderIteratorsGrey(BYTE red, BYTE green, BYTE blue, short wr, short wg, short wb) {
  // The weights need not add up to 100: 30, 59 and 11 turn (200, 100, 50) into 60 + 59 + 5.5 =
  // 124.5, stored as 124. Larger sums stop at 255, and negative weights cannot take the result
  // below 0.
  const double grey = red * wr / 100.0 + green * wg / 100.0 + blue * wb / 100.0;
  return BYTE(std::clamp(grey, 0.0, 255.0));
}

}  // namespace

// ---- exposure

VXPIPExposureIterator::VXPIPExposureIterator(VXPIP* image, double factor)
    : VXPIPPixelIterator(image), m_dFactor(factor) {}

bool VXPIPExposureIterator::ProcessRow(int, int firstX, int count, RGBQUAD* rowStart) {
  // rowStart is the start of the whole row, so firstX is added here; a count of 0 leaves the row
  // alone.
  for (RGBQUAD* p = rowStart + firstX; p != rowStart + firstX + count; ++p)
    RenderIteratorsExpose(p->rgbRed, p->rgbGreen, p->rgbBlue, m_dFactor);
  return true;
}

bool VXPIPExposureIterator::ProcessRow(int, int firstX, int count, RGBTRIPLE* rowStart) {
  for (RGBTRIPLE* p = rowStart + firstX; p != rowStart + firstX + count; ++p)
    RenderIteratorsExpose(p->rgbtRed, p->rgbtGreen, p->rgbtBlue, m_dFactor);
  return true;
}

// ---- channel mixer

VXPIPGreyMixIterator::VXPIPGreyMixIterator(VXPIP* image, short red, short green, short blue)
    : VXPIPPixelIterator(image), m_nRed(red), m_nGreen(green), m_nBlue(blue) {}

bool VXPIPGreyMixIterator::ProcessRow(int, int firstX, int count, RGBQUAD* rowStart) {
  // The helper takes the three old channels by value, so the grey is complete before any of them
  // is overwritten.
  for (RGBQUAD* p = rowStart + firstX; p != rowStart + firstX + count; ++p)
    p->rgbRed = p->rgbGreen = p->rgbBlue =
        RenderIteratorsGrey(p->rgbRed, p->rgbGreen, p->rgbBlue, m_nRed, m_nGreen, m_nBlue);
  return true;
}

bool VXPIPGreyMixIterator::ProcessRow(int, int firstX, int count, RGBTRIPLE* rowStart) {
  for (RGBTRIPLE* p = rowStart + firstX; p != rowStart + firstX + count; ++p)
    p->rgbtRed = p->rgbtGreen = p->rgbtBlue =
        RenderIteratorsGrey(p->rgbtRed, p->rgbtGreen, p->rgbtBlue, m_nRed, m_nGreen, m_nBlue);
  return true;
}

// ---- clipping display

VXPIPClippingIterator::VXPIPClippingIterator(VXPIP* image, bool highlights, bool shadows, BYTE highThreshold,
                                             BYTE lowThreshold, COLORREF highColor, COLORREF lowColor)
    : VXPIPPixelIterator(image),
      m_bHighlights(highlights),
      m_bShadows(shadows),
      m_nHigh(highThreshold),
      m_nLow(lowThreshold),
      m_HighColor(highColor),
      m_LowColor(lowColor) {}

bool VXPIPClippingIterator::Mark(BYTE red, BYTE green, BYTE blue, COLORREF& color) const {
  int h = 0, s = 0;
  // One channel past the threshold is not enough: with a highlight threshold of 250, (255, 252,
  // 250) is marked and (255, 255, 249) is not. A display that is switched off keeps its count at
  // 0.
  for (BYTE c : {red, green, blue}) {
    if (m_bHighlights && c >= m_nHigh) ++h;
    if (m_bShadows && c <= m_nLow) ++s;
  }
  // Highlights are tested first, so their colour wins when the thresholds overlap and a pixel
  // meets both.
  if (h == 3) {
    color = m_HighColor;
    return true;
  }
  if (s == 3) {
    color = m_LowColor;
    return true;
  }
  // color is not written on this path, so callers may use it only after true.
  return false;
}

bool VXPIPClippingIterator::ProcessRow(int, int firstX, int count, RGBQUAD* rowStart) {
  COLORREF c = COLORREF(0);
  for (RGBQUAD* p = rowStart + firstX; p != rowStart + firstX + count; ++p)
    if (Mark(p->rgbRed, p->rgbGreen, p->rgbBlue, c)) {
      p->rgbRed = GetRValue(c);
      p->rgbGreen = GetGValue(c);
      p->rgbBlue = GetBValue(c);
    }
  return true;
}

bool VXPIPClippingIterator::ProcessRow(int, int firstX, int count, RGBTRIPLE* rowStart) {
  COLORREF c = COLORREF(0);
  for (RGBTRIPLE* p = rowStart + firstX; p != rowStart + firstX + count; ++p)
    if (Mark(p->rgbtRed, p->rgbtGreen, p->rgbtBlue, c)) {
      p->rgbtRed = GetRValue(c);
      p->rgbtGreen = GetGValue(c);
      p->rgbtBlue = GetBValue(c);
    }
  return true;
}
