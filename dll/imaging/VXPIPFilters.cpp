// Filters of the picture: blur, sharpening, median, noise and 3 x 3 kernels.
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "imgsdk/ImagingOps.h"
#include "imgsdk/ImagingSdk.h"
#include "imaging/VXColor.h"
#include "imaging/VXPIP.h"

namespace img = plat::img;

bool VXPIP::GaussianBlur(double radius) {
  if (!NeedImage()) return false;
  return AfterSDKStep(img::GaussianBlur(m_nSession, radius) == 1, u"VXPIP::GaussianBlur failed with %s", __LINE__);
}

bool VXPIP::UnsharpMask(double radius, unsigned char amount, unsigned char threshold, bool lightnessOnly) {
  try {
    if (!NeedImage()) return false;
    if (!lightnessOnly) {
      const double r = radius < 0.1 ? 0.1 : radius;
      const int a = amount == 0 ? 1 : amount;
      return AfterSDKStep(img::UnsharpMask(m_nSession, r, a, threshold) != 0, u"VXPIP::UnsharpMask failed with %s",
                          __LINE__);
    }
    // The lightness only: L of Lab sharpened as a 16-bit grey picture; the
    // Lab round trip drops mask and profile, so both are put back.
    VXBlob mask, profile;
    const bool hasMask = GetAlphaMask(mask);
    const bool hasProfile = GetICCProfile(profile) && profile.Size() > 0;
    const SImageInfo before = m_ImageInfo;
    VXColor colour;
    VXBlob L, a, b;
    if (!colour.ToLAB16(this, &L, &a, &b)) return false;
    VXPIP lightness(m_pLog);
    if (!lightness.SetImage16(L, Width(), Height(), 16) || !lightness.UnsharpMask(radius, amount, threshold, false))
      return false;
    VXBlob sharpened;
    if (!lightness.GetImage16(sharpened)) return false;
    const bool rebuilt = colour.FromLAB16(this, Width(), Height(), sharpened, a, b);
    if (hasProfile) SetICCProfile(profile);
    if (hasMask) SetAlphaMask(mask);
    // The picture was rebuilt as a new one: it is still the same file's.
    FillImageInfo(false, before.m_strFileName.GetString(), short(before.m_nPage), false);
    m_ImageInfo.m_bPreMultiplyAlpha = before.m_bPreMultiplyAlpha;
    return rebuilt;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::Sharpen(double strength) {
  return AfterSDKStep(img::Sharpen(m_nSession, int(strength)) == 1, u"VXPIP::Sharpen failed with %s", __LINE__);
}

bool VXPIP::Soften(double strength) {
  return AfterSDKStep(img::Soften(m_nSession, int(strength)) == 1, u"VXPIP::Soften failed with %s", __LINE__);
}

bool VXPIP::Median(short size) {
  if (!NeedImage()) return false;
  return AfterSDKStep(img::Median(m_nSession, size) == 1, u"VXPIP::Median failed with %s", __LINE__);
}

bool VXPIP::NoiseRemoval(short strength) {
  if (!NeedImage()) return false;
  return AfterSDKStep(img::NoiseReduction(m_nSession, strength) == 1, u"VXPIP::NoiseRemoval failed with %s",
                      __LINE__);
}

bool VXPIP::Convolve3x3(const int kernel[9], const char16_t* failureFormat, int line) {
  if (!NeedImage()) return false;
  return AfterSDKStep(img::Convolve3x3(m_nSession, kernel, 0, 0, 0) == 1, failureFormat, line);
}

bool VXPIP::EdgeDetect() {
  static const int kernel[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
  return Convolve3x3(kernel, u"VXPIP::EdgeDetect failed with %s", __LINE__);
}

bool VXPIP::EdgeDetectRobertsCross() {
  static const int kernel[9] = {-1, 0, -1, 0, 4, 0, -1, 0, -1};
  return Convolve3x3(kernel, u"VXPIP::EdgeDetectRobertsCross failed with %s", __LINE__);
}

bool VXPIP::EdgeEnhance() {
  static const int kernel[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
  return Convolve3x3(kernel, u"VXPIP::EdgeEnhance failed with %s", __LINE__);
}
