// The popup options' defaults, the foreground rule and the stacking of
// popups.
#include "src/app/feedback/RKPopupOptions.h"

#include "ui/AfxWin.h"
#include "ui/WinUser.h"

void CRKPopupOptions::Reset() {
  dwFlags = eFlagEscapeText | eFlagBorder;
  nDisplayTime = 5000;
  nAnimationTime = 500;
  nTransparency = 220;
  strHeadline.Empty();
  strText.Empty();
  nImage = kDefaultImage;
  crBackground = COLORREF(0x303030);
  crText = COLORREF(0xFFFFFF);
  crBorder = COLORREF(0x000000);
  nBorderThickness = 1;
  nWidth = 400;
  nHeight = 180;
}

bool RKIsMainWindowForeground() {
  CWnd* main = AfxGetMainWnd();
  return main && main->GetSafeHwnd() && ::GetForegroundWindow() == main->GetSafeHwnd();
}

CPoint RKStackPopupAnchor(CPoint anchor, CSize size, const std::vector<CRect>& open) {
  // Each move goes above one open popup; the whole list is checked again,
  // so at most one move per open popup.
  for (size_t round = 0; round <= open.size(); ++round) {
    const CRect wanted(anchor.x - size.cx, anchor.y - size.cy, anchor.x, anchor.y);
    const CRect* hit = nullptr;
    for (const CRect& other : open) {
      CRect overlap;
      if (overlap.IntersectRect(&wanted, &other)) {
        hit = &other;
        break;
      }
    }
    if (!hit) break;
    anchor.y = hit->top;
  }
  return anchor;
}
