// The docking panes' pieces on the screen: the pane object, the caption
// buttons, the tabbed container, the floating mini window, the auto-hide
// strips and the one theme they draw with. The manager arranges them
// (DockingPaneManager.cpp).
#include <algorithm>
#include <string>
#include <vector>

#include "docking/DockingAutoHidePanel.h"
#include "ui/XTPDockingPane.h"

namespace {

// The drawing code below uses this fixed palette and not the system colours. The edge colour
// frames both the tabs and the caption buttons.
constexpr COLORREF kDockingBackground = RGB(235, 238, 244);
constexpr COLORREF kDockingCaption = RGB(205, 214, 230);
constexpr COLORREF kDockingCaptionActive = RGB(255, 214, 140);
constexpr COLORREF kDockingTab = RGB(222, 227, 236);
constexpr COLORREF kDockingTabSelected = RGB(255, 255, 255);
constexpr COLORREF kDockingEdge = RGB(160, 170, 190);
constexpr COLORREF kDockingText = RGB(0, 0, 0);

// The interface font, selected for as long as the object lives.
class DockingFontScope {
 public:
  // Declare this after the DC it works on, as the paint handlers do: locals go in reverse order,
  // so the old font is back before the DC is released.
  explicit DockingFontScope(HDC dc) : m_dc(dc) {
    HGDIOBJ font = ::GetStockObject(DEFAULT_GUI_FONT);
    // Stays null when there is no DC or font, and the destructor then restores nothing.
    m_old = font && dc ? ::SelectObject(dc, font) : nullptr;
  }
  ~DockingFontScope() {
    if (m_old) ::SelectObject(m_dc, m_old);
  }
  // A copy would put the old font back a second time, perhaps into a DC already released.
  DockingFontScope(const DockingFontScope&) = delete;
  DockingFontScope& operator=(const DockingFontScope&) = delete;

 private:
  HDC m_dc;
  HGDIOBJ m_old = nullptr;
};

// A pane's title is no label with a mnemonic: "Media & Folders" shows its
// ampersand, in its caption and on its tab.
void DockingDrawText(CDC* pDC, const CString& text, CRect rc, UINT format) {
  if (text.IsEmpty()) return;
  pDC->SetTextColor(kDockingText);
  ::SetBkMode(pDC->GetSafeHdc(), TRANSPARENT);
  // DT_VCENTER works only together with DT_SINGLELINE. The caller's format adds the horizontal
  // alignment, 0 meaning left.
  DrawTextW(pDC->GetSafeHdc(), text.GetString(), text.GetLength(), &rc,
            DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | format);
}

// Draws a border one pixel thick inside rc. Right and bottom are exclusive, hence the -1: for a
// rectangle from 0 to 10 the lines lie at 0 and 9.
void DockingFrame(CDC* pDC, const CRect& rc, COLORREF colour) {
  pDC->FillSolidRect(rc.left, rc.top, rc.Width(), 1, colour);
  pDC->FillSolidRect(rc.left, rc.bottom - 1, rc.Width(), 1, colour);
  pDC->FillSolidRect(rc.left, rc.top, 1, rc.Height(), colour);
  pDC->FillSolidRect(rc.right - 1, rc.top, 1, rc.Height(), colour);
}

// The window's whole client area in the theme's background; the theme.
CXTPDockingPanePaintManager* DockingPaintBackground(CWnd* pWnd, CDC* pDC, CXTPDockingPaneManager* pManager) {
  CXTPDockingPanePaintManager* paint = pManager->GetPaintManager();
  CRect client;
  pWnd->GetClientRect(&client);
  paint->DrawPaneBackground(pDC, client);
  return paint;
}

}  // namespace

// ---- the pane

CXTPDockingPane::CXTPDockingPane(CXTPDockingPaneManager* pManager, int nID)
    : CXTPDockingPaneBase(xtpPaneTypeDockingPane, pManager), m_nID(nID) {}

CXTPDockingPane::~CXTPDockingPane() = default;

// The title appears in the container's caption or, when floating, in the mini window's, and both
// windows take it as their window text, so both are laid out again. A null title becomes an empty
// one.
void CXTPDockingPane::SetTitle(LPCWSTR lpszTitle) {
  m_strTitle = lpszTitle ? lpszTitle : u"";
  if (m_pContainer && m_pContainer->m_hWnd) m_pContainer->LayoutContents();
  if (m_pContainer && m_pContainer->m_pMiniWnd && m_pContainer->m_pMiniWnd->m_hWnd)
    m_pContainer->m_pMiniWnd->LayoutContents();
}

// Tab lengths depend on their captions, so the container needs a new layout and not just a
// repaint. The mini window draws no tabs and is left alone.
void CXTPDockingPane::SetTabCaption(LPCWSTR lpszCaption) {
  m_strTabCaption = lpszCaption ? lpszCaption : u"";
  if (m_pContainer && m_pContainer->m_hWnd) m_pContainer->LayoutContents();
}

// Moves the child window, hidden, under another parent while the pane stays attached to it.
// Windows destroys child windows along with their parent, so this lets the child outlast its
// container.
void CXTPDockingPane::ParkChild(CWnd* pParent) {
  CWnd* child = LiveChild();
  if (!child || !pParent || !pParent->m_hWnd) return;
  child->ShowWindow(SW_HIDE);
  child->SetParent(pParent);
}

// The whole value is stored, but only its lowest bit decides whether the child takes input: 1 and
// 3 enable it, 0 and 2 disable it.
void CXTPDockingPane::SetEnabled(int nEnabled) {
  m_nEnabled = nEnabled;
  if (CWnd* child = LiveChild()) child->EnableWindow((nEnabled & 1) ? TRUE : FALSE);
}

void CXTPDockingPane::Attach(CWnd* pWnd) {
  if (pWnd == m_pChild) return;
  // The window being replaced is only hidden. It is neither destroyed nor given another parent, so
  // it remains its owner's business.
  if (CWnd* old = LiveChild()) old->ShowWindow(SW_HIDE);
  m_pChild = pWnd;
  m_hChild = pWnd ? pWnd->m_hWnd : nullptr;
  if (!LiveChild()) return;
  if (m_pContainer && m_pContainer->m_hWnd) {
    // The parent must change before the layout, because LayoutContents places the child in the
    // container's client coordinates.
    pWnd->SetParent(m_pContainer);
    m_pContainer->LayoutContents();
  } else {
    // Without a container window there is nowhere to show the child, so it waits hidden.
    pWnd->ShowWindow(SW_HIDE);
  }
}

// Gives the window back to the caller, even when it is no longer live. A live one is hidden and
// moved to the manager's site, so it does not go down with the container.
CWnd* CXTPDockingPane::Detach() {
  CWnd* child = m_pChild;
  // Asked before the two fields are cleared, since afterwards the pane no longer knows its window.
  CWnd* live = LiveChild();
  m_pChild = nullptr;
  m_hChild = nullptr;
  if (live) {
    live->ShowWindow(SW_HIDE);
    if (CWnd* site = m_pManager->GetSite(); site && site->m_hWnd) live->SetParent(site);
  }
  return child;
}

// Hidden here means that the whole container is auto-hidden. It says nothing about the pane being
// closed, and a pane without a container is neither hidden, floating nor selected.
BOOL CXTPDockingPane::IsHidden() const { return m_pContainer && m_pContainer->IsAutoHide(); }
BOOL CXTPDockingPane::IsFloating() const { return m_pContainer && m_pContainer->IsFloating(); }
BOOL CXTPDockingPane::IsSelected() const { return m_pContainer && m_pContainer->m_pSelected == this; }
// Select and SetFocus take the same route through the manager and differ only in the flag they
// pass to ShowPane.
void CXTPDockingPane::Select() { m_pManager->ShowPane(this, FALSE); }
void CXTPDockingPane::SetFocus() { m_pManager->ShowPane(this, TRUE); }

// ---- caption buttons

CXTPDockingPaneCaptionButton* CXTPDockingPaneCaptionHost::FindCaptionButton(UINT nID) const {
  for (const auto& button : m_buttons)
    if (button->GetID() == nID) return button.get();
  return nullptr;
}

// The host owns the button. pPane is the container or mini window that carries it, and
// OnCaptionButtonClick later reads its type to decide how much a close button closes.
void CXTPDockingPaneCaptionHost::AddCaptionButton(UINT nID, CXTPDockingPaneBase* pPane) {
  m_buttons.push_back(std::make_unique<CXTPDockingPaneCaptionButton>(nID, pPane));
}

// The answer depends on the pane now selected, so a change of selection or of its options needs a
// new layout before the buttons follow. Without a pane both known buttons are hidden; a button
// with another ID always shows.
BOOL CXTPDockingPaneCaptionHost::IsCaptionButtonVisible(CXTPDockingPaneCaptionButton* pButton) {
  CXTPDockingPane* pane = GetCaptionButtonsPane();
  if (pButton->GetID() == XTP_IDS_DOCKINGPANE_CLOSE) return pane && !(pane->GetOptions() & xtpPaneNoCloseable);
  if (pButton->GetID() == XTP_IDS_DOCKINGPANE_AUTOHIDE)
    return pane && !(pane->GetOptions() & xtpPaneNoHideable) && !pane->IsFloating();
  return TRUE;
}

void CXTPDockingPaneCaptionHost::OnCaptionButtonClick(CXTPDockingPaneCaptionButton* pButton) {
  CXTPDockingPane* pane = GetCaptionButtonsPane();
  if (!pane) return;
  CXTPDockingPaneManager* manager = pane->GetDockingPaneManager();
  if (pButton->GetID() == XTP_IDS_DOCKINGPANE_AUTOHIDE) {
    // Auto-hide applies to the container, so all its panes go together and not just the selected
    // one.
    manager->ToggleAutoHide(pane->GetParentContainer());
  } else if (pButton->GetID() == XTP_IDS_DOCKINGPANE_CLOSE) {
    // A mini window's close button closes every pane it holds.
    std::vector<CXTPDockingPane*> closing{pane};
    // GetOpenPanes returns a list of its own, so closing panes in the loop below cannot disturb
    // the iteration.
    if (pButton->GetPane()->GetType() == xtpPaneTypeMiniWnd) closing = pane->GetParentContainer()->GetOpenPanes();
    for (CXTPDockingPane* each : closing) manager->ClosePane(each);
  }
}

// Places the buttons from the right edge inwards and returns what is left of the caption beside
// them. With a caption from 0 to 200, 20 high, and buttons of 14, the first spans 183 to 197 with
// its top at 3, the second 167 to 181, and the returned rectangle ends at 165.
CRect CXTPDockingPaneCaptionHost::LayoutCaptionButtons(CRect rcCaption) {
  int right = rcCaption.right - 3;
  // Runs backwards, so the button added last gets the rightmost place.
  for (auto it = m_buttons.rbegin(); it != m_buttons.rend(); ++it) {
    CXTPDockingPaneCaptionButton* button = it->get();
    const int size = button->GetPane()->GetDockingPaneManager()->GetPaintManager()->m_nCaptionButtonSize;
    if (rcCaption.IsRectEmpty() || !IsCaptionButtonVisible(button)) {
      // An empty rectangle marks a button as absent: drawing and hit testing both skip it, and its
      // neighbours close the gap.
      button->m_rc.SetRectEmpty();
      continue;
    }
    const int top = rcCaption.top + (rcCaption.Height() - size) / 2;
    button->m_rc = CRect(right - size, top, right, top + size);
    right -= size + 2;
  }
  // Clamped so that a caption too narrow for its buttons gives an empty rectangle and not an
  // inverted one.
  return CRect(rcCaption.left, rcCaption.top, std::max(rcCaption.left, right), rcCaption.bottom);
}

void CXTPDockingPaneCaptionHost::DrawCaptionAndButtons(CDC* pDC, CRect rcCaption) {
  // The manager is reached through the first button, so a host without buttons draws no caption.
  if (rcCaption.IsRectEmpty() || m_buttons.empty()) return;
  CXTPDockingPaneManager* manager = m_buttons.front()->GetPane()->GetDockingPaneManager();
  CXTPDockingPanePaintManager* paint = manager->GetPaintManager();
  CXTPDockingPane* selected = GetCaptionButtonsPane();
  // The caption goes first, because it fills the whole rectangle and would cover the buttons. It
  // takes the active colour only when the selected pane is also the manager's active one.
  paint->DrawCaption(pDC, rcCaption, selected ? selected->GetTitle() : CString(),
                     selected && manager->GetActivePane() == selected);
  for (const auto& button : m_buttons)
    if (!button->GetRect().IsRectEmpty()) paint->DrawCaptionButton(pDC, button.get(), kDockingEdge);
}

// Works on the rectangles of the last layout, in the host window's client coordinates.
CXTPDockingPaneCaptionButton* CXTPDockingPaneCaptionHost::CaptionButtonAt(CPoint point) const {
  for (const auto& button : m_buttons)
    if (!button->m_rc.IsRectEmpty() && button->m_rc.PtInRect(point)) return button.get();
  return nullptr;
}

// ---- the tabbed container

IMPLEMENT_DYNAMIC(CXTPDockingPaneTabbedContainer, CWnd)

BEGIN_MESSAGE_MAP(CXTPDockingPaneTabbedContainer, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CXTPDockingPaneTabbedContainer::CXTPDockingPaneTabbedContainer(CXTPDockingPaneManager* pManager)
    : CXTPDockingPaneBase(xtpPaneTypeTabbedContainer, pManager) {
  AddCaptionButton(XTP_IDS_DOCKINGPANE_CLOSE, this);
  AddCaptionButton(XTP_IDS_DOCKINGPANE_AUTOHIDE, this);
}

CXTPDockingPaneTabbedContainer::~CXTPDockingPaneTabbedContainer() = default;

// Keeps the order of m_panes. Tab rectangles are matched to this list by index, so layout,
// painting and clicks must all go through it.
std::vector<CXTPDockingPane*> CXTPDockingPaneTabbedContainer::GetOpenPanes() const {
  std::vector<CXTPDockingPane*> open;
  for (CXTPDockingPane* pane : m_panes)
    if (!pane->IsClosed()) open.push_back(pane);
  return open;
}

// A mini window draws the caption for the container it holds, so a second one is left out here.
// Otherwise the selected pane's options decide, and with no selection the caption shows.
bool CXTPDockingPaneTabbedContainer::ShowsCaption() const {
  return !m_pMiniWnd && !(m_pSelected && (m_pSelected->GetOptions() & xtpPaneNoCaption));
}

// Divides the client area from the outside in: caption at the top, tabs at the bottom, the
// selected child in what remains. It stores the rectangles that OnPaint and OnLButtonDown use, so
// run it after any change to panes, selection or size.
void CXTPDockingPaneTabbedContainer::LayoutContents() {
  if (!m_hWnd) return;
  CXTPDockingPanePaintManager* paint = m_pManager->GetPaintManager();
  CRect client;
  GetClientRect(&client);
  CRect content = client;
  m_rcCaption.SetRectEmpty();
  if (ShowsCaption()) {
    m_rcCaption = CRect(client.left, client.top, client.right, std::min(client.bottom, client.top + paint->m_nCaptionHeight));
    content.top = m_rcCaption.bottom;
  }
  // Called even when there is no caption, because the empty rectangle clears the buttons' old
  // places, which would otherwise still take clicks.
  LayoutCaptionButtons(m_rcCaption);
  m_tabRects.clear();
  const std::vector<CXTPDockingPane*> open = GetOpenPanes();
  // A single open pane gets no tab strip, and its content reaches the bottom edge.
  if (open.size() > 1) {
    const CRect strip(content.left, std::max(content.top, content.bottom - paint->m_nTabHeight), content.right,
                      content.bottom);
    content.bottom = strip.top;
    std::vector<int> lengths;
    long long total = 0;
    for (CXTPDockingPane* pane : open) {
      lengths.push_back(paint->GetTabLength(this, pane->GetTabCaption()));
      total += lengths.back();
    }
    // Tabs wider than the container share its width in proportion.
    if (total > strip.Width() && total > 0)
      for (int& length : lengths) length = static_cast<int>(length * strip.Width() / total);
    int at = strip.left;
    for (int length : lengths) {
      m_tabRects.emplace_back(at, strip.top, at + length, strip.bottom);
      at += length;
    }
  }
  m_rcContent = content;
  // Goes through all panes, not only the open ones, so that the window of a pane just closed is
  // hidden too.
  for (CXTPDockingPane* pane : m_panes) {
    CWnd* child = pane->LiveChild();
    if (!child) continue;
    if (pane == m_pSelected && !pane->IsClosed()) {
      // Moved before it is shown, so it does not appear at its old place first. SW_SHOWNA then
      // shows it without activating it.
      child->MoveWindow(&content, TRUE);
      if (!child->IsWindowVisible()) child->ShowWindow(SW_SHOWNA);
    } else if (child->IsWindowVisible()) {
      child->ShowWindow(SW_HIDE);
    }
  }
  // Named after its selected pane, as a floating frame is, so window lists
  // and whole-program tests tell the groups apart.
  const CString name = m_pSelected ? m_pSelected->GetTitle() : CString();
  CString shown;
  GetWindowText(shown);
  // Compared first, so that repeated layouts do not send needless text changes.
  if (shown != name) SetWindowText(name);
  Invalidate(FALSE);
}

// Reports the background as erased. OnPaint draws what the child window does not cover, and a
// separate erase would only flicker.
BOOL CXTPDockingPaneTabbedContainer::OnEraseBkgnd(CDC*) { return TRUE; }

void CXTPDockingPaneTabbedContainer::OnPaint() {
  CPaintDC dc(this);
  DockingFontScope font(dc.GetSafeHdc());
  CXTPDockingPanePaintManager* paint = m_pManager->GetPaintManager();
  // The selected pane's window covers the content; an empty pane shows
  // the background there.
  if (!m_pSelected || !m_pSelected->LiveChild()) paint->DrawPaneBackground(&dc, m_rcContent);
  if (!m_tabRects.empty()) {
    CRect client;
    GetClientRect(&client);
    // The whole strip is filled before the tabs are drawn, since they may take up less than its
    // width.
    paint->DrawPaneBackground(&dc, CRect(client.left, m_rcContent.bottom, client.right, client.bottom));
  }
  DrawCaptionAndButtons(&dc, m_rcCaption);
  const std::vector<CXTPDockingPane*> open = GetOpenPanes();
  // Both bounds are checked because a pane may have opened or closed since the rectangles were
  // laid out.
  for (size_t i = 0; i < m_tabRects.size() && i < open.size(); ++i)
    paint->DrawTab(&dc, m_tabRects[i], open[i]->GetTabCaption(), open[i] == m_pSelected, FALSE);
}

// Tries the caption buttons, then the tabs; a click anywhere else shows the selected pane.
void CXTPDockingPaneTabbedContainer::OnLButtonDown(UINT, CPoint point) {
  if (CXTPDockingPaneCaptionButton* button = CaptionButtonAt(point)) {
    OnCaptionButtonClick(button);
    // Leaves at once, as the click may have changed the panes and the selection that the code
    // below would read.
    return;
  }
  const std::vector<CXTPDockingPane*> open = GetOpenPanes();
  for (size_t i = 0; i < m_tabRects.size() && i < open.size(); ++i)
    if (m_tabRects[i].PtInRect(point)) {
      m_pManager->ShowPane(open[i]);
      return;
    }
  if (m_pSelected) m_pManager->ShowPane(m_pSelected);
}

// ---- the floating mini window

IMPLEMENT_DYNAMIC(CXTPDockingPaneMiniWnd, CWnd)

BEGIN_MESSAGE_MAP(CXTPDockingPaneMiniWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CXTPDockingPaneMiniWnd::CXTPDockingPaneMiniWnd(CXTPDockingPaneManager* pManager)
    : CXTPDockingPaneBase(xtpPaneTypeMiniWnd, pManager) {
  AddCaptionButton(XTP_IDS_DOCKINGPANE_CLOSE, this);
}

CXTPDockingPaneMiniWnd::~CXTPDockingPaneMiniWnd() = default;

CXTPDockingPane* CXTPDockingPaneMiniWnd::GetCaptionButtonsPane() const {
  return m_pContainer ? m_pContainer->GetSelected() : nullptr;
}

void CXTPDockingPaneMiniWnd::LayoutContents() {
  // WM_SIZE can arrive while the frame is still being created, before it has a container with a
  // window.
  if (!m_hWnd || !m_pContainer || !m_pContainer->m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  m_rcCaption = CRect(client.left, client.top, client.right,
                      std::min(client.bottom, client.top + m_pManager->GetPaintManager()->m_nCaptionHeight));
  LayoutCaptionButtons(m_rcCaption);
  const CRect rest(client.left, m_rcCaption.bottom, client.right, client.bottom);
  m_pContainer->MoveWindow(&rest, TRUE);
  if (!m_pContainer->IsWindowVisible()) m_pContainer->ShowWindow(SW_SHOWNA);
  // The container has no WM_SIZE handler, so moving it does not arrange its contents; it has to be
  // told.
  m_pContainer->LayoutContents();
  CXTPDockingPane* selected = m_pContainer->GetSelected();
  SetWindowText(selected ? selected->GetTitle().GetString() : u"");
  Invalidate(FALSE);
}

void CXTPDockingPaneMiniWnd::OnSize(UINT, int, int) { LayoutContents(); }

BOOL CXTPDockingPaneMiniWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CXTPDockingPaneMiniWnd::OnPaint() {
  CPaintDC dc(this);
  DockingFontScope font(dc.GetSafeHdc());
  // Only the caption is painted here, because the container's window covers the rest of the client
  // area.
  DrawCaptionAndButtons(&dc, m_rcCaption);
}

void CXTPDockingPaneMiniWnd::OnLButtonDown(UINT, CPoint point) {
  if (CXTPDockingPaneCaptionButton* button = CaptionButtonAt(point)) {
    OnCaptionButtonClick(button);
    return;
  }
  if (CXTPDockingPane* selected = GetCaptionButtonsPane()) m_pManager->ShowPane(selected);
}

// The base class handler is not called, since its default would destroy the window.
void CXTPDockingPaneMiniWnd::OnClose() {
  // The window manager's close closes the panes; the frame stays the
  // manager's until it is empty.
  if (CXTPDockingPaneCaptionButton* close = FindCaptionButton(XTP_IDS_DOCKINGPANE_CLOSE)) OnCaptionButtonClick(close);
}

// ---- the auto-hide strips

BEGIN_MESSAGE_MAP(CXTPDockingPaneAutoHidePanel, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

BOOL CXTPDockingPaneAutoHidePanel::OnEraseBkgnd(CDC*) { return TRUE; }

void CXTPDockingPaneAutoHidePanel::OnPaint() {
  CPaintDC dc(this);
  DockingFontScope font(dc.GetSafeHdc());
  CXTPDockingPanePaintManager* paint = DockingPaintBackground(this, &dc, m_pManager);
  const auto side = static_cast<XTPDockingPaneDirection>(m_nSide);
  // The manager gives tab rectangles in the same coordinates as the strip's own rectangle.
  // Subtracting the strip's corner turns them into this window's: in a strip starting at y 30, a
  // tab at y 35 is drawn at y 5.
  const CPoint origin = m_pManager->GetAutoHideStripRect(side).TopLeft();
  for (const auto& [pane, rc] : m_pManager->GetAutoHideTabs(side)) {
    CRect at = rc;
    at.OffsetRect(-origin.x, -origin.y);
    paint->DrawTab(&dc, at, pane->GetTabCaption(), pane == m_pManager->GetSlidOutPane(),
                   side == xtpPaneDockLeft || side == xtpPaneDockRight);
  }
}

void CXTPDockingPaneAutoHidePanel::OnLButtonDown(UINT, CPoint point) {
  const auto side = static_cast<XTPDockingPaneDirection>(m_nSide);
  const CPoint origin = m_pManager->GetAutoHideStripRect(side).TopLeft();
  // The reverse of the shift in OnPaint: the click is moved into the manager's coordinates and the
  // tabs stay as they are.
  for (const auto& [pane, rc] : m_pManager->GetAutoHideTabs(side))
    if (rc.PtInRect(point + origin)) {
      m_pManager->ShowPane(pane);
      return;
    }
}

// ---- the theme

CXTPDockingPanePaintManager::CXTPDockingPanePaintManager() = default;
CXTPDockingPanePaintManager::~CXTPDockingPanePaintManager() = default;

void CXTPDockingPanePaintManager::DrawPaneBackground(CDC* pDC, CRect rc) { pDC->FillSolidRect(&rc, kDockingBackground); }

void CXTPDockingPanePaintManager::DrawCaption(CDC* pDC, CRect rc, const CString& title, BOOL bActive) {
  pDC->FillSolidRect(&rc, bActive ? kDockingCaptionActive : kDockingCaption);
  CRect text = rc;
  // Keeps the title four pixels off the caption's left edge.
  text.left += 4;
  DockingDrawText(pDC, title, text, 0);
}

void CXTPDockingPanePaintManager::DrawCaptionButton(CDC* pDC, CXTPDockingPaneCaptionButton* pButton,
                                                   COLORREF clrButton) {
  const CRect rc = pButton->GetRect();
  DockingFrame(pDC, rc, clrButton);
  const CPoint c = rc.CenterPoint();
  if (pButton->GetID() == XTP_IDS_DOCKINGPANE_CLOSE) {
    // Two diagonals crossing at the centre make an X of seven by seven pixels.
    for (int i = -3; i <= 3; ++i) {
      pDC->FillSolidRect(c.x + i, c.y + i, 1, 1, kDockingText);
      pDC->FillSolidRect(c.x + i, c.y - i, 1, 1, kDockingText);
    }
  } else if (pButton->GetID() == XTP_IDS_DOCKINGPANE_AUTOHIDE) {
    // A pin: a square head of five pixels, with a stem three pixels long below its middle.
    pDC->FillSolidRect(c.x - 2, c.y - 4, 5, 5, kDockingText);
    pDC->FillSolidRect(c.x, c.y + 1, 1, 3, kDockingText);
  } else {
    pDC->FillSolidRect(c.x - 1, c.y - 1, 3, 3, kDockingText);
  }
}

void CXTPDockingPanePaintManager::DrawTab(CDC* pDC, CRect rc, const CString& caption, BOOL bSelected, BOOL) {
  pDC->FillSolidRect(&rc, bSelected ? kDockingTabSelected : kDockingTab);
  DockingFrame(pDC, rc, kDockingEdge);
  DockingDrawText(pDC, caption, rc, DT_CENTER);
}

// Measures a caption once and remembers its width by text. The padding is added on return and not
// stored, so a changed m_nTabPadding takes effect without measuring again.
int CXTPDockingPanePaintManager::GetTabLength(CWnd* pWnd, const CString& caption) const {
  const std::u16string text(caption.GetString(), static_cast<size_t>(caption.GetLength()));
  if (auto known = m_textWidths.find(text); known != m_textWidths.end()) return known->second + m_nTabPadding;
  // This estimate is not remembered, so a later call with a real window still measures. Five
  // characters give 35 plus padding.
  int width = caption.GetLength() * 7;  // a window not made yet: near enough until it lays out
  if (pWnd && pWnd->m_hWnd && !caption.IsEmpty()) {
    CClientDC dc(pWnd);
    if (dc.GetSafeHdc()) {
      // Measures with the font and the no-prefix flag that the tabs are drawn with, so that an
      // ampersand counts towards the width.
      DockingFontScope font(dc.GetSafeHdc());
      RECT r{0, 0, 0, 0};
      // DT_CALCRECT draws nothing and only enlarges r to fit the text.
      DrawTextW(dc.GetSafeHdc(), caption.GetString(), caption.GetLength(), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
      width = r.right - r.left;
      m_textWidths.emplace(text, width);
    }
  }
  if (caption.IsEmpty()) m_textWidths.emplace(text, 0);
  return width + m_nTabPadding;
}
