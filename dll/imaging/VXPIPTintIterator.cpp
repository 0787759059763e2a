// The tint of a picture and VXPIP::Tint over it.
#include "imaging/VXPIPTintIterator.h"

#include <algorithm>

#include "imaging/VXColor.h"
#include "imaging/VXPIP.h"

VXPIPTintIterator::VXPIPTintIterator(VXPIP* image, COLORREF colour, short strength) : VXPIPPixelIterator(image) {
  VXColor::RGBtoHSV(GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0, m_dHue,
                    m_dSaturation, m_dValue);
  // Strength 50 halves the tint's saturation. Strength 0 makes it 0, which turns the pixels grey
  // and does not leave the picture as it was.
  m_dSaturation *= std::clamp<int>(strength, 0, 100) / 100.0;
}

bool VXPIPTintIterator::ProcessRow(int /*row*/, int firstX, int count, RGBTRIPLE* rowStart) {
  for (RGBTRIPLE* px = rowStart + firstX; px != rowStart + firstX + count; ++px) {
    double h, s, v;
    VXColor::RGBtoHSV(px->rgbtRed / 255.0, px->rgbtGreen / 255.0, px->rgbtBlue / 255.0, h, s, v);
    double r, g, b;
    // Of the pixel only v is used; its h and s are dropped. Pure red at strength 100 turns a grey
    // of 128 into about (128, 0, 0), and black stays black.
    VXColor::HSVtoRGB(m_dHue, m_dSaturation, v, r, g, b);
    px->rgbtRed = BYTE(r * 255);
    px->rgbtGreen = BYTE(g * 255);
    px->rgbtBlue = BYTE(b * 255);
  }
  return true;
}

bool VXPIP::Tint(COLORREF colour, short strength) {
  VXPIPTintIterator tint(this, colour, strength);
  return tint.ProcessPixels();
}
