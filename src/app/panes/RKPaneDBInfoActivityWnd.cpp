// CRKActivityWnd: the activity list of the database information pane, its
// entries, their heights and their drawing (see RKPaneDBInfoActivityWnd.h).
#include "src/app/panes/RKPaneDBInfoActivityWnd.h"

#include <algorithm>

#include "gui/RKPaintManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/WinUser.h"

namespace {

constexpr int kActivityWndGap = 2;
constexpr int kActivityWndInset = 4;
constexpr int kActivityWndBarHeight = 12;
// The bar's row: its height and the space above it.
constexpr int kActivityWndBarRow = 16;

COLORREF ActivityWndColor(int nPreference, COLORREF crFallback) {
  return CAppSettings::ColorOf(nPreference, crFallback);
}

}  // namespace

CRKActivityWnd::CRKActivityWnd() = default;

CRKActivityWnd::~CRKActivityWnd() {
  if (m_hWnd) DestroyWindow();
}

BOOL CRKActivityWnd::Create(CWnd* pParent, UINT nID) {
  return CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), pParent, nID);
}

CRKActivityWnd::SActivity* CRKActivityWnd::FindActivity(int nKind) {
  auto it = std::find_if(m_activities.begin(), m_activities.end(),
                         [nKind](const SActivity& activity) { return activity.nKind == nKind; });
  return it == m_activities.end() ? nullptr : &*it;
}

bool CRKActivityWnd::RemoveActivity(int nKind) {
  auto it = std::find_if(m_activities.begin(), m_activities.end(),
                         [nKind](const SActivity& activity) { return activity.nKind == nKind; });
  if (it == m_activities.end()) return false;
  m_activities.erase(it);
  return true;
}

int CRKActivityWnd::LineHeight(int nFont) const {
  const TEXTMETRICW* metrics =
      CRKPaintManager::Instance().GetFontMetrics(static_cast<CRKPaintManager::EFontType>(nFont));
  return metrics ? metrics->tmHeight + metrics->tmExternalLeading : 13;
}

void CRKActivityWnd::RecalcHeight() {
  m_nHeight = 0;
  if (!m_activities.empty()) {
    m_nHeight = kActivityWndGap;
    for (SActivity& activity : m_activities) {
      activity.nHeight = kActivityWndInset + LineHeight(CRKPaintManager::FontBold) + kActivityWndInset;
      if (!activity.strText.IsEmpty()) activity.nHeight += kActivityWndInset + LineHeight(CRKPaintManager::FontNormal);
      if (activity.bShowBar) activity.nHeight += kActivityWndBarRow;
      activity.nHeight += kActivityWndInset;
      m_nHeight += activity.nHeight + kActivityWndGap;
    }
  }
  if (m_hWnd) Invalidate(FALSE);
}

int CRKActivityWnd::FilledWidth(double dPercent, int nBarWidth) {
  if (dPercent <= 0 || nBarWidth <= 0) return 0;
  return static_cast<int>(nBarWidth * std::min(dPercent, 100.0) / 100.0);
}

void CRKActivityWnd::DrawActivities(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  const COLORREF back = ActivityWndColor(CAppSettings::ePrefPanelBackgroundDark, RGB(50, 50, 50));
  pDC->FillSolidRect(&client, back);
  int y = kActivityWndGap;
  for (const SActivity& activity : m_activities) {
    DrawActivity(pDC, activity, CRect(kActivityWndGap, y, client.right - kActivityWndGap, y + activity.nHeight), back);
    y += activity.nHeight + kActivityWndGap;
  }
}

void CRKActivityWnd::DrawActivity(CDC* pDC, const SActivity& activity, CRect rcEntry, COLORREF crBack) {
  CRKPaintManager& paint = CRKPaintManager::Instance();
  const COLORREF base = activity.bColored ? CRKPaintManager::BlendColors(crBack, activity.crColor, 0.25) : crBack;
  if (activity.bFinished)
    paint.GradientFill(pDC, &rcEntry, CRKPaintManager::LightenColor(base, 10), CRKPaintManager::DarkenColor(base, 15),
                       FALSE);
  else
    paint.GradientFill(pDC, &rcEntry, CRKPaintManager::LightenColor(base, 25), base, FALSE);
  const COLORREF text = ActivityWndColor(CAppSettings::ePrefPanelTextDark, RGB(255, 255, 255));
  CRect inner = rcEntry;
  inner.DeflateRect(kActivityWndInset, kActivityWndInset);
  CRect line = inner;
  paint.DrawTextW(pDC, CRKPaintManager::FontBold, line, activity.strCaption, text,
                  DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
  line.top += LineHeight(CRKPaintManager::FontBold) + kActivityWndInset;
  if (!activity.strText.IsEmpty()) {
    paint.DrawTextW(pDC, CRKPaintManager::FontNormal, line, activity.strText, text,
                    DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
    line.top += LineHeight(CRKPaintManager::FontNormal) + kActivityWndInset;
  }
  if (activity.bShowBar) DrawBar(pDC, activity, CRect(inner.left, line.top, inner.right, line.top + kActivityWndBarHeight), base);
  pDC->Draw3dRect(&rcEntry, CRKPaintManager::LightenColor(crBack, 75), CRKPaintManager::LightenColor(crBack, 10));
}

void CRKActivityWnd::DrawBar(CDC* pDC, const SActivity& activity, CRect rcBar, COLORREF crBase) {
  CRKPaintManager& paint = CRKPaintManager::Instance();
  paint.GradientFill(pDC, &rcBar, CRKPaintManager::LightenColor(crBase, 25), CRKPaintManager::LightenColor(crBase, 10),
                     FALSE);
  const COLORREF highlight = ActivityWndColor(CAppSettings::ePrefPanelHighlightDark, RGB(255, 160, 0));
  const COLORREF bar = CRKPaintManager::BlendColors(crBase, highlight, 0.5);
  CRect filled = rcBar;
  if (activity.dPercent < 0) {
    // No known total: a band of half the bar's strength across all of it.
    filled.DeflateRect(0, rcBar.Height() / 3);
  } else {
    filled.right = filled.left + FilledWidth(activity.dPercent, rcBar.Width());
  }
  if (filled.Width() > 0 && filled.Height() > 0)
    paint.GradientFill(pDC, &filled, CRKPaintManager::LightenColor(bar, 50), CRKPaintManager::DarkenColor(bar, 50),
                       FALSE);
  pDC->Draw3dRect(&rcBar, CRKPaintManager::DarkenColor(crBase, 25), CRKPaintManager::LightenColor(crBase, 50));
}

LRESULT CRKActivityWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      CPaintDC dc(this);
      DrawActivities(&dc);
      return 0;
    }
    case WM_PRINTCLIENT: {
      CDC dc;
      dc.Attach(reinterpret_cast<HDC>(wParam));
      DrawActivities(&dc);
      dc.Detach();
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_CREATE:
    case WM_SIZE: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      RecalcHeight();
      return result;
    }
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}
