// Filters of the picture: blur, sharpening, median, noise and 3 x 3 kernels.
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "imaging/ImagingOps.h"
#include "imaging/ImagingSdk.h"
#include "imaging/VXPIP.h"

namespace img = plat::img;

bool VXPIP::GaussianBlur(double radius) {
  if (!NeedImage()) return false;
  return AfterSDKStep(img::GaussianBlur(m_nSession, radius) == 1, u"VXPIP::GaussianBlur failed with %s", __LINE__);
}

bool VXPIP::UnsharpMask(double radius, unsigned char amount, unsigned char threshold, bool lightnessOnly) {
  if (!NeedImage()) return false;
  if (lightnessOnly) {
    SetLastError(eErrorArgument, u"sharpening the lightness only is not available");
    return false;
  }
  const double r = radius < 0.1 ? 0.1 : radius;
  const int a = amount == 0 ? 1 : amount;
  return AfterSDKStep(img::UnsharpMask(m_nSession, r, a, threshold) != 0, u"VXPIP::UnsharpMask failed with %s",
                      __LINE__);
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
