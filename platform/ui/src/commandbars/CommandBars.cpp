// The command bars of one site: the menu bar and tool bars, finding and
// hiding commands, the layout of the bars on the site's four sides, and
// the toolkit's frame classes.
#include <algorithm>
#include <string>
#include <vector>

#include "gdi/XTPMarkup.h"
#include "ui/Menus.h"
#include "ui/WindowPartsTesting.h"
#include "ui/XTPCommandBarsFrame.h"
#include "ui/XTPShortcutManager.h"
#include "ui/XTPToolTip.h"

namespace {

// The toolkit's first tool bar id; bars count up from it.
constexpr UINT kCommandBarsFirstBarId = 59392 + 0x80;
// The bars' windows' ids: outside the framework's control-bar range, so
// RepositionBars leaves their places to the command bars.
constexpr UINT kCommandBarsFirstWindowId = 0xEA00;

}  // namespace

IMPLEMENT_DYNCREATE(CXTPCommandBars, CCmdTarget)

CXTPCommandBars::CXTPCommandBars() = default;

CXTPCommandBars::~CXTPCommandBars() {
  for (CXTPToolBar* bar : m_bars) {
    if (bar->m_hWnd) bar->DestroyWindow();
    delete bar;
  }
}

CXTPToolBar* CXTPCommandBars::AddBar(CXTPToolBar* pBar, LPCWSTR lpszName, XTPBarPosition barPosition) {
  pBar->SetCommandBars(this);
  pBar->SetTitle(lpszName);
  pBar->SetBarID(kCommandBarsFirstBarId + static_cast<UINT>(m_bars.size()));
  if (barPosition <= xtpBarRight) pBar->m_barPosition = barPosition;
  // A new bar takes the next row of its side.
  int row = 0;
  for (const CXTPToolBar* other : m_bars)
    if (other->GetPosition() == pBar->GetPosition()) row = std::max(row, other->GetDockRow() + 1);
  pBar->SetDockRow(row);
  if (m_pSite && m_pSite->GetSafeHwnd()) {
    const UINT windowId = kCommandBarsFirstWindowId + static_cast<UINT>(m_bars.size());
    if (!pBar->CreateEx(0, nullptr, lpszName ? lpszName : u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                        RECT{0, 0, 0, 0}, m_pSite, windowId)) {
      delete pBar;
      return nullptr;
    }
    // Each shown control as "barcontrol" with its caption (its tip when it
    // has none), a slider's position as its value, for the map of shown windows.
    plat::ui::SetWindowMapParts(pBar->GetSafeHwnd(), [pBar] {
      std::vector<plat::ui::WindowMapPart> parts;
      for (int i = 0; i < pBar->GetControls()->GetCount(); ++i) {
        CXTPControl* control = pBar->GetControls()->GetAt(i);
        if (!control->IsVisible() || control->GetRect().IsRectEmpty()) continue;
        const CString text = control->GetCaption().IsEmpty() ? control->GetTooltip() : control->GetCaption();
        const auto* slider = dynamic_cast<const CXTPControlSlider*>(control);
        const std::string value = slider ? std::to_string(slider->GetPos()) : std::string();
        parts.push_back({"barcontrol", std::u16string(text.GetString()), std::u16string(value.begin(), value.end()),
                         control->GetEnabled() ? "" : "disabled", control->GetRect()});
      }
      return parts;
    });
  }
  m_bars.push_back(pBar);
  RecalcFrameLayout();
  return pBar;
}

CXTPToolBar* CXTPCommandBars::Add(LPCWSTR lpszName, XTPBarPosition barPosition) {
  return AddBar(new CXTPToolBar, lpszName, barPosition);
}

CXTPMenuBar* CXTPCommandBars::SetMenu(LPCWSTR lpszName, UINT nID) {
  if (!m_pMenuBar) {
    auto* bar = new CXTPMenuBar;
    bar->EnableDocking(xtpFlagAlignTop | xtpFlagStretched);
    // The menu bar is the first row of the top.
    for (CXTPToolBar* other : m_bars)
      if (other->GetPosition() == xtpBarTop) other->SetDockRow(other->GetDockRow() + 1);
    if (!AddBar(bar, lpszName, xtpBarTop)) return nullptr;
    bar->SetDockRow(0);
    m_pMenuBar = bar;
  }
  m_pMenuBar->SetTitle(lpszName);
  // Menus are made by code here (there are no menu resources): the bar
  // takes the site's own menu.
  (void)nID;
  HMENU hMenu = m_pSite && m_pSite->GetSafeHwnd() ? ::GetMenu(m_pSite->GetSafeHwnd()) : nullptr;
  if (CMenu* menu = hMenu ? CMenu::FromHandle(hMenu) : nullptr) m_pMenuBar->LoadMenu(menu, TRUE);
  RecalcFrameLayout();
  return m_pMenuBar;
}

CXTPToolBar* CXTPCommandBars::GetAt(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_bars[static_cast<size_t>(nIndex)] : nullptr;
}

CXTPToolBar* CXTPCommandBars::GetToolBar(UINT nBarID) const {
  for (CXTPToolBar* bar : m_bars)
    if (bar->GetBarID() == nBarID) return bar;
  return nullptr;
}

CXTPControl* CXTPCommandBars::FindControl(XTPControlType type, UINT nId, BOOL bVisible, BOOL bRecursive) const {
  for (CXTPToolBar* bar : m_bars) {
    if (bVisible && !bar->IsVisible()) continue;
    if (CXTPControl* found = bar->GetControls()->FindControl(type, static_cast<int>(nId), bVisible, bRecursive))
      return found;
  }
  return nullptr;
}

void CXTPCommandBars::HideCommand(UINT nId, BOOL bHide) {
  const bool changed = bHide ? m_hidden.insert(nId).second : m_hidden.erase(nId) != 0;
  if (!changed) return;
  for (CXTPToolBar* bar : m_bars) bar->Reposition();
  RecalcFrameLayout();
}

void CXTPCommandBars::RedrawCommandBars() {
  for (CXTPToolBar* bar : m_bars)
    if (bar->m_hWnd) bar->Invalidate(FALSE);
}

void CXTPCommandBars::RecalcFrameLayout(BOOL) {
  if (!m_pSite || !m_pSite->GetSafeHwnd()) return;
  if (m_pSite->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
    static_cast<CFrameWnd*>(m_pSite)->RecalcLayout();
    return;
  }
  CRect rest;
  m_pSite->GetClientRect(&rest);
  RecalcLayout(&rest);
}

void CXTPCommandBars::RecalcLayout(LPRECT lpRect, BOOL bQuery) {
  if (!lpRect) return;
  CRect& rest = *reinterpret_cast<CRect*>(lpRect);
  // The top and bottom rows span the site; the left and right columns
  // stand between them. Within a side, row 0 is nearest the edge.
  for (const XTPBarPosition side : {xtpBarTop, xtpBarBottom, xtpBarLeft, xtpBarRight}) {
    std::vector<CXTPToolBar*> bars;
    for (CXTPToolBar* bar : m_bars)
      if (bar->GetPosition() == side) bars.push_back(bar);
    std::stable_sort(bars.begin(), bars.end(),
                     [](const CXTPToolBar* a, const CXTPToolBar* b) { return a->GetDockRow() < b->GetDockRow(); });
    for (CXTPToolBar* bar : bars) {
      if (!bar->IsVisible()) {
        if (!bQuery && bar->m_hWnd && (bar->GetStyle() & WS_VISIBLE)) bar->ShowWindow(SW_HIDE);
        continue;
      }
      const bool horizontal = side == xtpBarTop || side == xtpBarBottom;
      const CSize size = bar->CalcDockingLayout(horizontal ? rest.Width() : rest.Height(), horizontal);
      CRect place = rest;
      switch (side) {
        case xtpBarTop:
          place.bottom = std::min(rest.bottom, rest.top + size.cy);
          rest.top = place.bottom;
          break;
        case xtpBarBottom:
          place.top = std::max(rest.top, rest.bottom - size.cy);
          rest.bottom = place.top;
          break;
        case xtpBarLeft:
          place.right = std::min(rest.right, rest.left + size.cx);
          rest.left = place.right;
          break;
        default:
          place.left = std::max(rest.left, rest.right - size.cx);
          rest.right = place.left;
          break;
      }
      if (bQuery || !bar->m_hWnd) continue;
      CRect now;
      bar->GetWindowRect(&now);
      m_pSite->ScreenToClient(&now);
      if (now != place)
        ::SetWindowPos(bar->m_hWnd, nullptr, place.left, place.top, place.Width(), place.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
      else
        bar->Reposition();
      if (!(bar->GetStyle() & WS_VISIBLE)) bar->ShowWindow(SW_SHOWNA);
    }
  }
}

CXTPImageManager* CXTPCommandBars::GetImageManager() const {
  return m_pImageManager ? m_pImageManager.get() : XTPImageManager();
}

void CXTPCommandBars::SetImageManager(CXTPImageManager* pImageManager) {
  if (pImageManager == m_pImageManager.get()) return;
  m_pImageManager.reset(pImageManager);
  RedrawCommandBars();
}

CXTPToolTipContext* CXTPCommandBars::GetToolTipContext() {
  if (!m_pToolTipContext) m_pToolTipContext = std::make_unique<CXTPToolTipContext>();
  return m_pToolTipContext.get();
}

CXTPShortcutManager* CXTPCommandBars::GetShortcutManager() {
  if (!m_pShortcutManager) m_pShortcutManager = std::make_unique<CXTPShortcutManager>();
  return m_pShortcutManager.get();
}

CSize CXTPCommandBars::GetToolBarIconSize() const {
  return m_options.bLargeIcons ? m_options.szLargeIcons : m_options.szIcons;
}

void CXTPCommandBars::UpdateCommandBars() {
  for (CXTPToolBar* bar : m_bars)
    if (bar->IsVisible()) bar->OnIdleUpdate();
}

BOOL CXTPCommandBars::PreTranslateFrameMessage(MSG* pMsg) {
  if (!pMsg) return FALSE;
  if (OpenMenuByAccessKey(pMsg)) return TRUE;
  return m_pShortcutManager && m_pSite && m_pShortcutManager->TranslateAccelerator(m_pSite->GetSafeHwnd(), pMsg);
}

BOOL CXTPCommandBars::OpenMenuByAccessKey(MSG* pMsg) {
  if (pMsg->message != WM_SYSKEYDOWN || !m_pMenuBar || !m_pMenuBar->IsVisible()) return FALSE;
  const auto key = static_cast<char16_t>(pMsg->wParam);
  if (!((key >= u'A' && key <= u'Z') || (key >= u'0' && key <= u'9'))) return FALSE;
  CXTPControls* controls = m_pMenuBar->GetControls();
  for (int i = 0; i < controls->GetCount(); ++i) {
    auto* popup = dynamic_cast<CXTPControlPopup*>(controls->GetAt(i));
    if (!popup || !popup->IsVisible() || !popup->GetEnabled()) continue;
    const CString caption = popup->GetCaption();
    const int amp = caption.Find(u'&');
    if (amp < 0 || amp + 1 >= caption.GetLength()) continue;
    char16_t access = caption[amp + 1];
    if (access >= u'a' && access <= u'z') access = static_cast<char16_t>(access - u'a' + u'A');
    if (access != key) continue;
    popup->OpenPopup();
    return TRUE;
  }
  return FALSE;
}

// ---- the frames

BOOL CXTPCommandBarsFrameHook::m_bAllowDwm = TRUE;

IMPLEMENT_DYNAMIC(CXTPFrameWnd, CFrameWnd)

BOOL XTPRegisterWndClass(LPCWSTR lpszClassName, UINT nClassStyle, HICON hIcon) {
  if (!lpszClassName) return FALSE;
  // The framework's class: a CWnd made of it takes its messages from the
  // first one, WM_CREATE included.
  WNDCLASSW wc{};
  wc.style = nClassStyle;
  wc.hIcon = hIcon;
  // What no bar, pane or view covers shows the frame's face colour.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_3DFACE + 1));
  wc.lpszClassName = lpszClassName;
  return AfxRegisterClass(&wc);
}
