// Copies cut out along GDI regions and polygons.
#include <vector>

#include "base/TZLLogfile.h"
#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "imaging/VXPIP.h"
#include "win32/ScopeExit.h"

namespace {

// Fills the region with the colour through the picture's own DC, which
// writes the pixels back and keeps the mask and the profile.
bool VXPIPRegionFill(VXPIP& pip, HRGN region, COLORREF color) {
  HDC dc = pip.GetPIPDC();
  if (!dc) return false;
  HBRUSH brush = ::CreateSolidBrush(color);
  const auto deleteBrush = plat::MakeScopeExit([&] {
    if (brush) ::DeleteObject(brush);
  });
  const bool filled = brush && ::FillRgn(dc, region, brush);
  return pip.ReleasePIPDC(dc) && filled;
}

}  // namespace

bool VXPIP::Copy(const VXPIP& other, CRgn* region, bool crop, bool soft, short feather) {
  try {
    if (!region || !region->GetSafeHandle()) return false;
    if (!Copy(other)) return false;
    // The outside: the picture's rectangle less the region.
    CRgn outside;
    if (!outside.CreateRectRgn(0, 0, Width(), Height()) ||
        outside.CombineRgn(&outside, region, RGN_DIFF) == ERROR)
      return false;
    if (soft) {
      VXPIP mask(m_pLog);
      if (!mask.Create(Width(), Height(), 24, RGB(255, 255, 255)) || !VXPIPRegionFill(mask, outside, RGB(0, 0, 0)))
        return false;
      if (feather != 0 && !mask.GaussianBlur(feather)) return false;
      if (!mask.GrayScale() || !SetAlphaMask(mask)) return false;
    } else if (!VXPIPRegionFill(*this, outside, GetBackgroundColor())) {
      return false;
    }
    if (crop) {
      RECT box{};
      ::GetRgnBox(*region, &box);
      VXPIP part(m_pLog);
      if (!part.Copy(*this, CRect(box.left, box.top, box.right, box.bottom))) return false;
      // The object keeps its own log, callback and settings.
      if (!Swap(part)) return false;
    }
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::Copy(const VXPIP& other, CPoint* polygon, int count, bool crop, bool soft, short feather) {
  if (!polygon || count < 1) return false;
  std::vector<POINT> points(polygon, polygon + count);
  CRgn region;
  if (!region.CreatePolygonRgn(points.data(), count, ALTERNATE)) return false;
  return Copy(other, &region, crop, soft, feather);
}
