// Tone and colour corrections of the picture.
#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "imgsdk/ImagingOps.h"
#include "imgsdk/ImagingSdk.h"
#include "imaging/VXPIP.h"

namespace img = plat::img;

namespace {

// Runs the SDK step with the mask taken out before and put back after.
bool ToneKeepingMask(VXPIP& pip, const std::function<bool()>& step) {
  // The copy is taken before the step runs, because the step may leave the picture without its
  // mask.
  VXBlob mask;
  const bool hasMask = pip.GetAlphaMask(mask);
  const bool done = step();
  // The mask goes back only after a successful step and only while it still has one byte per
  // pixel, 307200 for 640 x 480. The product is 64-bit so it cannot wrap. The result reports the
  // step alone.
  if (done && hasMask && mask.Size() == ULONGLONG(pip.Width()) * ULONGLONG(pip.Height())) pip.SetAlphaMask(mask);
  return done;
}

}  // namespace

bool VXPIP::AdjustBrightness(short amount) {
  // Without a session the method ends here and AfterSDKStep is not reached.
  if (!m_nSession) return false;
  // The SDK call runs first, as an argument; AfterSDKStep then gets its outcome along with the
  // text for a failure. The other adjustments follow the same pattern.
  return AfterSDKStep(img::Brightness(m_nSession, amount) == 1, u"VXPIP::AdjustBrightness failed with %s", __LINE__);
}

bool VXPIP::AdjustContrast(short amount) {
  if (!m_nSession) return false;
  return AfterSDKStep(img::Contrast(m_nSession, amount) == 1, u"VXPIP::AdjustContrast failed with %s", __LINE__);
}

bool VXPIP::AdjustGamma(double gamma) {
  if (!m_nSession) return false;
  return AfterSDKStep(img::Gamma(m_nSession, gamma) == 1, u"VXPIP::AdjustGamma failed with %s", __LINE__);
}

bool VXPIP::AdjustHSV(short hue, short saturation, short value) {
  // Three zeros count as done, which spares taking the mask out and putting it back.
  if (hue == 0 && saturation == 0 && value == 0) return true;
  return ToneKeepingMask(*this, [&] {
    return AfterSDKStep(img::AdjustHSV(m_nSession, hue, saturation, value) != 0, u"VXPIP::AdjustHSV failed with %s",
                        __LINE__);
  });
}

bool VXPIP::AdjustRGB(short red, short green, short blue) {
  // The step works on this object's session, the same picture whose mask is held meanwhile. Three
  // zeros still run it, unlike in AdjustHSV.
  return ToneKeepingMask(*this, [&] {
    return AfterSDKStep(img::AdjustRGB(m_nSession, red, green, blue) == 1, u"VXPIP::AdjustRGB failed with %s",
                        __LINE__);
  });
}

bool VXPIP::AdjustLevels(unsigned short redBlack, unsigned short redMid, unsigned short redWhite,
                         unsigned short greenBlack, unsigned short greenMid, unsigned short greenWhite,
                         unsigned short blueBlack, unsigned short blueMid, unsigned short blueWhite) {
  if (!m_nSession) return false;
  // The order is fixed: black, mid and white for red, then green, then blue.
  const WORD values[9] = {redBlack, redMid, redWhite, greenBlack, greenMid, greenWhite, blueBlack, blueMid, blueWhite};
  return AfterSDKStep(img::Levels(m_nSession, values) == 1, u"VXPIP::AdjustLevels failed with %s", __LINE__);
}

bool VXPIP::AdjustLevels(unsigned short black, int mid, unsigned short white) {
  // Clamped before narrowing, as 70000 would otherwise wrap to 4464.
  const auto m = static_cast<unsigned short>(std::clamp(mid, 0, 65535));
  return AdjustLevels(black, m, white, black, m, white, black, m, white);
}

bool VXPIP::AutoContrast(double clip) {
  if (!m_nSession) return false;
  // clip goes to the SDK as given, with no range check here.
  return AfterSDKStep(img::AutoContrast(m_nSession, clip) == 1, u"VXPIP::AutoContrast failed with %s", __LINE__);
}

bool VXPIP::AutoLevel(double clip) {
  if (!m_nSession) return false;
  return AfterSDKStep(img::AutoLevel(m_nSession, clip) == 1, u"VXPIP::AutoLevel failed with %s", __LINE__);
}

bool VXPIP::Invert() {
  return AfterSDKStep(img::Negative(m_nSession) == 1, u"VXPIP::Invert failed with %s", __LINE__);
}

bool VXPIP::GrayScale() {
  // Copy with soft edges relies on this to make its 24-bit mask grey before SetAlphaMask. A 48-bit
  // picture becomes 16-bit grey, so a caller that needs 8 bits must reduce it afterwards.
  return AfterSDKStep(img::ConvertToGrey(m_nSession) != 0, u"VXPIP::GrayScale failed with %s", __LINE__);
}

bool VXPIP::MatchStandardPalette(unsigned char bits, bool dither) {
  if (!NeedImage()) return false;
  return AfterSDKStep(img::ReduceToStandardPalette(m_nSession, bits, dither) == 1,
                      u"VXPIP::MatchStandardPalette failed with %s", __LINE__);
}

bool VXPIP::SetColorPoint(EColorPoint point, COLORREF color) {
  if (!m_nSession) return false;
  // The point reaches the SDK as its plain number, so the values of EColorPoint must stay in step
  // with the SDK's codes.
  return AfterSDKStep(img::SetColorPoint(m_nSession, int(point), color) == 1, u"VXPIP::SetColorPoint failed with %s",
                      __LINE__);
}
