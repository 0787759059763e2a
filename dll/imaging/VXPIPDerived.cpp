// Pictures derived from the alpha mask: soft shadows and halos.
#include <algorithm>
#include <vector>

#include "base/TZLLogfile.h"
#include "imgsdk/ImagingCompose.h"
#include "imgsdk/ImagingSdk.h"
#include "imaging/VXPIP.h"

namespace img = plat::img;

namespace {

// The grey samples of a picture inverted, as a mask for it.
bool VXPIPDerivedInvertedGrey(VXPIP& pip, VXBlob& mask) {
  // GrayScale has to come first: the size check accepts the samples only at one byte per pixel.
  // Inverting turns white ground (255) into mask 0 and a black shape into 255.
  if (!pip.GrayScale() || !pip.GetImage16(mask) || mask.Size() != UINT(pip.Width()) * UINT(pip.Height()))
    return false;
  pip.InvertAlphaMask(mask);
  return true;
}

}  // namespace

bool VXPIP::CreateAlphaSoftShadow(VXPIP& target, COLORREF color, int radius) {
  try {
    if (!NeedImage()) return false;
    // A negative radius asks for a default: 400 by 300 gives 300 / 20 = 15, and 10 by 10 gives 0,
    // raised to 1. An explicit 0 stays and skips the blur.
    if (radius < 0) radius = std::max(std::min(Width(), Height()) / 20, 1);
    // The shape: black where the picture is, as opaque as its mask.
    VXPIP shape(m_pLog);
    if (!shape.Create(Width(), Height(), 24, COLORREF(0))) return false;
    VXBlob mask;
    // If no mask can be had, the shape stays solid and the shadow is that of the whole rectangle.
    if (GetAlphaMask(mask) && !shape.SetAlphaMask(mask)) return false;
    if (!target.Create(Width() + 2 * radius, Height() + 2 * radius, 24, RGB(255, 255, 255))) return false;
    if (img::MergePicture(target.m_nSession, shape.m_nSession, radius, radius, 255, 0) != 1) {
      LogWarning(u"VXPIP::CreateAlphaSoftShadow failed with %s", __LINE__);
      return false;
    }
    if (radius > 0 && !target.GaussianBlur(radius)) return false;
    VXBlob shadow;
    if (!VXPIPDerivedInvertedGrey(target, shadow)) return false;
    // The inversion left target grey, so it goes back to 24 bits before it takes the mask and the
    // shadow's colour.
    if (!target.IncreaseBPP(24) || !target.SetAlphaMask(shadow) || !target.Fill(color)) return false;
    target.SetPreMultiplyAlpha(true);
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::CreateHalo(VXPIP& target, int radius, COLORREF color) {
  try {
    VXPIP mask(m_pLog);
    // False does not mean target is untouched: without a mask it is handed a plain copy.
    if (!HasImage() || !GetAlphaMask(mask)) {
      target.Copy(*this);
      return false;
    }
    radius = std::max(radius, 0);
    VXPIP glow(m_pLog);
    if (!glow.Create(mask.Width() + 2 * radius, mask.Height() + 2 * radius, 24, COLORREF(0))) return false;
    if (img::CopyRect(glow.m_nSession, radius, radius, mask.m_nSession, 0, 0, mask.Width(), mask.Height()) != 1) {
      LogWarning(u"VXPIP::CreateHalo failed with %s", __LINE__);
      return false;
    }
    // The mask is already bright on black, so no inversion is needed. Radius 10 blurs by 5 inside
    // a margin of 10; radius 1 gives 0 and no blur.
    if (radius / 2 > 0 && !glow.GaussianBlur(radius / 2)) return false;
    VXBlob coverage;
    if (!glow.GrayScale() || !glow.GetImage16(coverage)) return false;
    if (!target.Create(glow.Width(), glow.Height(), 24, color) || !target.SetAlphaMask(coverage)) return false;
    target.SetPreMultiplyAlpha(true);
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}
