// Compositing: copies of other pictures (at a position, of a rectangle),
// merges through the mask, flattening of transparency, fills and the canvas.
#include <algorithm>
#include <vector>

#include "base/TZLLogfile.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingCompose.h"
#include "imgsdk/ImagingSdk.h"
#include "imaging/VXPIP.h"

namespace img = plat::img;

namespace {

// What a copy or merge takes from its source besides the pixels: the record
// refreshed under the source's file name, and the source's ICC profile.
void VXPIPComposeTakeFrom(VXPIP& self, const VXPIP& other, bool preMultiplyToo) {
  self.FillImageInfo(true, other.ImageInfo().m_strFileName.GetString());
  std::vector<BYTE> profile;
  // A source without a profile, or with an empty one, leaves the profile in self's session alone.
  // The second refresh runs only once a profile was set.
  if (img::GetMetadata(other.Session(), img::Metadata::ICC, profile) == 1 && !profile.empty() &&
      img::SetMetadata(self.Session(), img::Metadata::ICC, profile.data(), profile.size()) == 1)
    self.FillImageInfo(false, nullptr, 0, true);
  // Copies pass true and so blend the way their source does; Merge passes false and does not take
  // over other's flag.
  if (preMultiplyToo) self.SetPreMultiplyAlpha(other.ImageInfo().m_bPreMultiplyAlpha);
}

// The part `from` of other copied to the position limited to this picture;
// false when the SDK fails.
bool VXPIPComposeCopyAt(VXPIP& self, const VXPIP& other, const CPoint& position, const CRect& from) {
  const int x = std::clamp<int>(position.x, 0, std::max(self.Width(), 0));
  const int y = std::clamp<int>(position.y, 0, std::max(self.Height(), 0));
  if (img::CopyRect(self.Session(), x, y, other.Session(), from.left, from.top, from.Width(), from.Height()) != 1)
    return false;
  VXPIPComposeTakeFrom(self, other, true);
  return true;
}

}  // namespace

// Asks for no resizing: position is clamped into this picture, and other is cut, from its top left
// corner, to the room that is left. At x = 30 in a picture 100 wide, an other 90 wide gives 70
// columns.
bool VXPIP::Copy(const VXPIP& other, CPoint& position) {
  try {
    const LONG x = std::clamp<LONG>(position.x, 0, std::max(Width(), 0));
    const LONG y = std::clamp<LONG>(position.y, 0, std::max(Height(), 0));
    const CRect from(0, 0, std::min<LONG>(Width() - x, other.Width()), std::min<LONG>(Height() - y, other.Height()));
    if (VXPIPComposeCopyAt(*this, other, CPoint(x, y), from)) return true;
    LogWarning(u"VXPIP::Copy failed with %s", __LINE__);
    return false;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::Copy(const VXPIP& other, const CRect& rect) {
  CPoint origin(0, 0);
  return Copy(other, rect, origin);
}

bool VXPIP::Copy(const VXPIP& other, const CRect& rect, CPoint& position) {
  try {
    // Tested before NormalizeRect, so a rectangle with swapped corners still passes. A side of
    // zero replaces this picture with a 0 by 0 one and returns false.
    if (rect.Width() == 0 || rect.Height() == 0) {
      if (img::NewPicture(m_nSession, 0, 0, COLORREF(0)) != 1) LogWarning(u"VXPIP::Copy failed with %s", __LINE__);
      FillImageInfo(true);
      return false;
    }
    CRect from = rect;
    from.NormalizeRect();
    const int otherWidth = std::max(other.Width(), 0), otherHeight = std::max(other.Height(), 0);
    from.left = std::clamp<LONG>(from.left, 0, otherWidth);
    from.right = std::clamp<LONG>(from.right, 0, otherWidth);
    from.top = std::clamp<LONG>(from.top, 0, otherHeight);
    from.bottom = std::clamp<LONG>(from.bottom, 0, otherHeight);
    // Only the clipped part counts: columns 0 to 100 of an other 60 wide, placed at x = 20, need
    // 80 columns, not 120.
    const LONG needWidth = position.x + from.Width(), needHeight = position.y + from.Height();
    if (HasImage()) {
      // Grown only where the copy reaches past the picture: a side that
      // already holds it keeps its size (and its pixels).
      if (needWidth > Width() || needHeight > Height()) {
        // Neither side passed is below the present one, so CanvasSize takes its enlarging branch.
        // Its shrinking branch calls this Copy on a canvas that already holds the part, which ends
        // the mutual calls.
        if (!CanvasSize(std::max<LONG>(needWidth, Width()), std::max<LONG>(needHeight, Height()), eCanvasTopLeft,
                        COLORREF(0)))
          return false;
      }
    } else {
      // With no picture yet, the unclipped rectangle sets the size: columns 0 to 100 at x = 20
      // make 120, even when other is only 60 wide.
      CRect whole = rect;
      whole.NormalizeRect();
      if (!Create(position.x + whole.Width(), position.y + whole.Height(), std::max(other.BPP(), 24), COLORREF(0)))
        return false;
      // Made for the copy: the mask comes from other, not from Create.
      if (!img::HasAlphaMask(other.m_nSession)) img::RemoveAlphaMask(m_nSession);
    }
    if (VXPIPComposeCopyAt(*this, other, position, from)) return true;
    LogWarning(u"VXPIP::Copy failed with %s", __LINE__);
    return false;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

// When either side shrinks, a second picture is built at the new size, filled from this one and
// swapped in, even if the other side grows. Otherwise the SDK enlarges the session's picture in
// place.
bool VXPIP::CanvasSize(int width, int height, ECanvasPosition position, COLORREF color) {
  try {
    if (!NeedImage()) return false;
    if (width < Width() || height < Height()) {
      VXPIP canvas(m_pLog);
      if (!canvas.Create(width, height, BPP(), color)) return false;
      // Centred, a shrinking side keeps the middle of the picture: the copy
      // starts inside the picture where the canvas is smaller, and inside
      // the canvas where it is larger.
      const bool centre = position == eCanvasCenter;
      // Centred from width 100 to 60, the offset is -20 and columns 20 to 80 go to x = 0. From 100
      // to 140 it is 20, and columns 0 to 100 go to x = 20.
      const int offsetX = centre ? (width - Width()) / 2 : 0, offsetY = centre ? (height - Height()) / 2 : 0;
      const int fromX = std::max(-offsetX, 0), fromY = std::max(-offsetY, 0);
      CPoint at(std::max(offsetX, 0), std::max(offsetY, 0));
      const CRect part(fromX, fromY, fromX + std::min(Width(), width), fromY + std::min(Height(), height));
      const bool hadMask = img::HasAlphaMask(m_nSession);
      if (!canvas.Copy(*this, part, at)) return false;
      // A picture that had no mask must not gain one by moving to the new canvas.
      if (!hadMask) img::RemoveAlphaMask(canvas.m_nSession);
      // Copy passes on the file name but neither page number nor resolution, so both are carried
      // across here.
      canvas.FillImageInfo(false, m_ImageInfo.m_strFileName.GetString(), short(m_ImageInfo.m_nPage), false);
      canvas.SetPreMultiplyAlpha(m_ImageInfo.m_bPreMultiplyAlpha);
      WORD resolutionX = 0, resolutionY = 0;
      if (img::GetResolution(m_nSession, resolutionX, resolutionY) == 1)
        canvas.SetPhysicalPixelsPerInch(resolutionX, resolutionY);
      // Until this swap only the local canvas was changed, so each earlier return false leaves
      // this picture as it was.
      return Swap(canvas);
    }
    const int place = position == eCanvasCenter || position == eCanvasBottomRight ? int(position) : 0;
    if (img::EnlargeCanvas(m_nSession, width, height, place, color) != 1) {
      LogWarning(u"VXPIP::CanvasSize failed with %s", __LINE__);
      return false;
    }
    FillImageInfo(false, nullptr, 0, true);
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

// The rectangle only sets the least size this picture must have; other goes to the SDK whole. A
// picture 50 by 200 with a rectangle 100 by 100 becomes 100 by 200 at 32 bits before the merge.
bool VXPIP::Merge(VXPIP& other, const CRect& rect, CPoint& position, int opacity, int unused) {
  try {
    if (Width() < rect.Width() || Height() < rect.Height()) {
      VXPIP larger(m_pLog);
      if (!larger.Create(std::max<int>(Width(), rect.Width()), std::max<int>(Height(), rect.Height()), 32,
                         COLORREF(0)))
        return false;
      if (HasImage() && !larger.Copy(*this, position)) return false;
      if (!Swap(larger)) return false;
    }
    if (img::MergePicture(m_nSession, other.m_nSession, position.x, position.y, opacity, unused) != 1) {
      LogWarning(u"VXPIP::Merge failed with %s", __LINE__);
      return false;
    }
    VXPIPComposeTakeFrom(*this, other, false);
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::Merge(VXPIP& other, const CRect& rect, int opacity, int /*unused*/) {
  CPoint origin(0, 0);
  return Merge(other, rect, origin, opacity, 0);
}

bool VXPIP::MergeEnhancedMetafile(const CString& file) {
  if (!NeedImage()) return false;
  return MergeEnhancedMetafile(file, 0, 0, Width(), Height());
}

bool VXPIP::MergeEnhancedMetafile(const CString& /*file*/, int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) {
  if (!NeedImage()) return false;
  // The result is false whatever the arguments; with a picture present, the reason is left through
  // SetLastError.
  SetLastError(eErrorArgument, u"enhanced and Windows metafiles are not supported");
  LogWarning(u"VXPIP::MergeEnhancedMetafile failed with %s", m_strLastError, __LINE__);
  return false;
}

bool VXPIP::MergeTransparency() {
  if (img::MergeTransparency(m_nSession) != 1) {
    LogWarning(u"VXPIP::MergeTransparency failed with %s", __LINE__);
    return false;
  }
  FillImageInfo(false, nullptr, 0, true);
  return true;
}

// CreateAlphaSoftShadow sets its mask before calling this, so it counts on the fill leaving the
// alpha mask in place.
bool VXPIP::Fill(COLORREF color) {
  if (!NeedImage()) return false;
  if (img::FillPicture(m_nSession, color) != 1) {
    LogWarning(u"VXPIP::Fill failed with %s", __LINE__);
    return false;
  }
  return true;
}
