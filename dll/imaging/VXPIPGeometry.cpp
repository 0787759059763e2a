// Geometry of the picture: resize, rotations, flip, mirror and crops. The
// SDK moves the mask with the pixels; around rotations and the mirror the
// mask also goes through the same geometry as a grey picture of its own.
#include <cmath>
#include <cstdlib>
#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "imgsdk/ImagingOps.h"
#include "imgsdk/ImagingSdk.h"
#include "imaging/VXPIP.h"
#include "win32/ScopeExit.h"

namespace img = plat::img;

bool VXPIP::AfterSDKStep(bool done, const char16_t* failureFormat, int line) {
  if (!done) LogWarning(failureFormat, line);
  FillImageInfo(false, nullptr, 0, true);
  return done;
}

bool VXPIP::RotateBySDK(double degrees, const char16_t* failureFormat, int line) {
  return AfterSDKStep(img::Rotate(m_nSession, degrees) == 1, failureFormat, line);
}

bool VXPIP::Resize(int width, int height, EResampleType resample, bool keepAlpha) {
  if (!NeedImage()) return false;
  if (width < 1 || height < 1 || (width == Width() && height == Height())) {
    SetLastError(eErrorArgument, u"the new size is below 1 or the picture's own");
    return false;
  }
  return AfterSDKStep(img::Resize(m_nSession, width, height, int(resample), keepAlpha) == 1,
                      u"VXPIP::Resize failed with %s", __LINE__);
}

bool VXPIP::Resize(double percent, EResampleType resample, bool keepAlpha) {
  if (!NeedImage()) return false;
  // Computed in floating point: a size below 1, which a negative percent
  // would wrap into a huge unsigned one, fails and leaves the picture.
  const double width = std::trunc(Width() * percent / 100.0), height = std::trunc(Height() * percent / 100.0);
  if (!(width >= 1.0 && height >= 1.0 && width <= 262144.0 && height <= 262144.0)) {
    SetLastError(eErrorArgument, u"the new size is out of range");
    return false;
  }
  return AfterSDKStep(img::Resize(m_nSession, int(width), int(height), int(resample), keepAlpha) == 1,
                      u"VXPIP::Resize failed with %s", __LINE__);
}

bool VXPIP::ResizeToNewImage(VXPIP& target, int width, int height, EResampleType resample, bool keepAlpha) {
  try {
    if (width <= 0 || height <= 0) return false;
    if (!NeedImage()) return false;
    const int bits = BPP();
    if (bits == 24 || bits == 48 || (IsGray() && (bits == 8 || bits == 16))) {
      const ULONG made = img::ResizeIntoNewSession(m_nSession, width, height, int(resample), keepAlpha);
      if (made) return target.Assign(made, true);
      LogWarning(u"VXPIP::ResizeToNewImage failed with %s", __LINE__);
    }
    if (!target.Copy(*this)) return false;
    return target.Resize(width, height, resample, keepAlpha);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::RotateToSize(double degrees, bool transparentCorners, int width, int height) {
  if (!Rotate(degrees, transparentCorners)) return false;
  if (Width() <= width && Height() <= height) return true;
  const int keepWidth = std::min(width, Width()), keepHeight = std::min(height, Height());
  const int dx = (Width() - keepWidth) / 2, dy = (Height() - keepHeight) / 2;
  VXPIP middle(m_pLog);
  if (!middle.Copy(*this, CRect(dx, dy, dx + keepWidth, dy + keepHeight))) return false;
  return Swap(middle);
}

bool VXPIP::RotateFix(int degrees) {
  if (degrees == 0) return true;
  if (!NeedImage()) return false;
  return RotateBySDK(double(degrees), u"VXPIP::RotateFix failed with %s", __LINE__);
}

bool VXPIP::Rotate(double degrees, bool transparentCorners) {
  try {
    if (degrees == 0.0) return true;
    if (!NeedImage()) return false;
    // The mask as a fresh grey picture: its background is 0, so the new corners come out transparent.
    VXPIP mask;
    bool hasMask = GetAlphaMask(mask);
    const double whole = std::trunc(degrees);
    const bool rightAngle = whole == degrees && std::fmod(whole, 90.0) == 0.0;
    if (!hasMask && transparentCorners && !rightAngle) {
      VXBlob white;
      white.Create(UINT(PixelCount()));
      std::fill(white.Buffer(), white.Buffer() + white.Size(), BYTE(255));
      if (!mask.SetImage16(white, Width(), Height(), 8)) return false;
      hasMask = true;
    }
    if (hasMask && !mask.RotateBySDK(degrees, u"VXPIP::Rotate failed with %s", __LINE__)) return false;
    if (!RotateBySDK(degrees, u"VXPIP::Rotate failed with %s", __LINE__)) return false;
    if (hasMask) {
      if (!SetAlphaMask(mask)) return false;
      SetPreMultiplyAlpha(true);
    }
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::Mirror() {
  try {
    if (!NeedImage()) return false;
    VXPIP mask;
    const bool hasMask = GetAlphaMask(mask);
    const bool done = AfterSDKStep(img::Mirror(m_nSession) == 1, u"VXPIP::Mirror failed with %s", __LINE__);
    if (done && hasMask) {
      if (!mask.AfterSDKStep(img::Mirror(mask.m_nSession) == 1, u"VXPIP::Mirror failed with %s", __LINE__)) return false;
      if (!SetAlphaMask(mask)) return false;
    }
    return done;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::Flip() {
  try {
    if (!NeedImage()) return false;
    // The mask picture is taken before the turn, which moves the mask itself:
    // taken after it, the second half-turn would undo the first.
    VXPIP mask;
    const bool hasMask = GetAlphaMask(mask);
    if (!RotateFix(180)) return false;
    if (hasMask) {
      if (!mask.RotateBySDK(180.0, u"VXPIP::Flip failed with %s", __LINE__)) return false;
      if (!SetAlphaMask(mask)) return false;
    }
    return Mirror();
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::Crop() {
  try {
    if (!NeedImage()) return false;
    return AfterSDKStep(img::CropToOperationRect(m_nSession) == 1, u"VXPIP::Crop failed with %s", __LINE__);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

namespace {

// P rotated about C by a radians, each coordinate truncated.
CPoint GeometryTurn(CPoint p, CPoint c, double a) {
  const double dx = p.x - c.x, dy = p.y - c.y;
  return CPoint(LONG(int(dx * std::cos(a) - dy * std::sin(a)) + c.x), LONG(int(dy * std::cos(a) + dx * std::sin(a)) + c.y));
}

}  // namespace

bool VXPIP::Crop(float angle, float x1, float y1, float x2, float y2) {
  try {
    if (!HasImage() || Width() < 2 || Height() < 2 || x1 == x2 || y1 == y2) return true;
    const double a = angle / 360.0 * 2.0 * M_PI;
    const CPoint p1(LONG(int(Width() * x1)), LONG(int(Height() * y1)));
    const CPoint p2(LONG(int(Width() * x2)), LONG(int(Height() * y2)));
    const CPoint c(p1.x + (p2.x - p1.x) / 2, p1.y + (p2.y - p1.y) / 2);
    const CPoint q1 = GeometryTurn(p1, c, -a), q2 = GeometryTurn(p2, c, -a);
    const int w = std::abs(int(q2.x - q1.x)), h = std::abs(int(q2.y - q1.y));
    const CPoint p3 = GeometryTurn(CPoint(q2.x, q1.y), c, a), p4 = GeometryTurn(CPoint(q1.x, q2.y), c, a);
    const CRect box(std::min({p1.x, p2.x, p3.x, p4.x}), std::min({p1.y, p2.y, p3.y, p4.y}),
                    std::max({p1.x, p2.x, p3.x, p4.x}), std::max({p1.y, p2.y, p3.y, p4.y}));
    // The rectangles belong to intermediate pictures: left set, the next
    // filter or pixel walk would touch only part of the cropped one.
    const auto clear = plat::MakeScopeExit([&] { ClearOpRect(); });
    if (!SetOpRect(box, 0) || !Crop()) return false;
    if (!RotateBySDK(-double(angle), u"VXPIP::Crop failed with %s", __LINE__)) return false;
    const CRect upright((Width() - w) / 2, (Height() - h) / 2, (Width() - w) / 2 + w, (Height() - h) / 2 + h);
    if (!SetOpRect(upright, 0)) return false;
    return Crop();
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::GetCroppedSize(int pictureWidth, int pictureHeight, float /*angle*/, float x1, float y1, float x2,
                           float y2, int& width, int& height) {
  const UINT w = UINT(std::max(pictureWidth, 0)), h = UINT(std::max(pictureHeight, 0));
  width = int(float(w) * x2) - int(float(w) * x1);
  height = int(float(h) * y2) - int(float(h) * y1);
  return true;
}

bool VXPIP::GetCroppedSize(float angle, float x1, float y1, float x2, float y2, int& width, int& height) const {
  return GetCroppedSize(Width(), Height(), angle, x1, y1, x2, y2, width, height);
}
