// CFilterContainerPanel: the panel's state, layout, painting, timers and
// notices, and the table of panel kinds (see FilterContainerPanel.h; the
// caption bar is in FilterContainerPanelCaption.cpp).
#include "src/app/filterpanel/FilterContainerPanel.h"

#include <algorithm>
#include <atomic>

#include "engine/query/RKQuery.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "ui/WinUser.h"

namespace {

// Keeps a panel's caption, collapsed, enabled and modified state and turns changes into notices
// for the container. Expanding and switching send a registered message at once, and switching also
// calls OnPanelEnabled; edits go through a restartable timer that ends in OnPanelChanged. Loading
// from the query takes the silent path through SetChecked, so it cannot set off the filtering it
// reflects. Most methods also work before the window exists: they store the state, and OnCreate
// builds the caption from it.
constexpr UINT kPanelCaptionId = 1;

// Shared by all panels and read whenever a wait starts, so a new value affects the next wait, not
// one already running.
std::atomic<UINT> g_filterPanelModifiedDelayMs{CFilterContainerPanel::kModifiedDelayMs};

// The kinds in panel-id order; the metadata value panel covers 1300 to 1304
// (filter 1700 plus the value panel index).
const SFilterPanelKind kFilterPanelKinds[] = {
    {0, u"MGR", 0, u"CFCPFilterManager"},          {100, u"RLI", 750, u"CFCPRLI"},
    {200, u"MD", 1500, u"CFCPMetadata"},           {300, u"ATTR", 1600, u"CFCPAttr"},
    {400, u"COLS", 1200, u"CFCPCols"},             {500, u"DT", 800, u"CFCPDateTime"},
    {600, u"CATS", 1300, u"CFCPCats"},             {700, u"FOLDERS", 1400, u"CFCPFolders"},
    {800, u"FN", 200, u"CFCPFileName"},            {900, u"FF", 300, u"CFCPFileFormat"},
    {1000, u"FS", 400, u"CFCPFileSize"},           {1100, u"DIM", 500, u"CFCPFileDims"},
    {1200, u"GPS", 900, u"CFCPGPS"},               {1300, u"MDVAL", 1700, u"CFCPMDValues"},
    {1301, u"MDVAL", 1701, u"CFCPMDValues"},       {1302, u"MDVAL", 1702, u"CFCPMDValues"},
    {1303, u"MDVAL", 1703, u"CFCPMDValues"},       {1304, u"MDVAL", 1704, u"CFCPMDValues"},
    {2000, u"COLOR", 1000, u"CFCPColor"},          {3000, u"ATTRIBUTES", 1900, u"CFCPAttributes"},
};

}  // namespace

// Returns the previous delay, so that a test can put it back afterwards.
UINT CFilterContainerPanel::SetModifiedDelayForTesting(UINT ms) { return g_filterPanelModifiedDelayMs.exchange(ms); }

const SFilterPanelKind* CFilterContainerPanel::PanelKinds(size_t& count) {
  count = std::size(kFilterPanelKinds);
  return kFilterPanelKinds;
}

const SFilterPanelKind* CFilterContainerPanel::FindPanelKind(int panelId) {
  // Needs an exact id: 1304 finds the entry with filter 1704, while 1305 finds nothing and gives
  // null.
  for (const SFilterPanelKind& kind : kFilterPanelKinds)
    if (kind.PanelId == panelId) return &kind;
  return nullptr;
}

BEGIN_MESSAGE_MAP(CFilterContainerPanel, CRKCommandBarsSiteBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_PRINTCLIENT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CFilterContainerPanel::CFilterContainerPanel(int panelId, int filterId, CFilterContainerBase* container,
                                             const CString& keyText)
    : m_panelId(panelId),
      m_filterId(filterId),
      m_container(container),
      m_caption(keyText),
      m_captionWnd(std::make_unique<CFCPanelBaseCaptionWnd>(this)) {}

CFilterContainerPanel::~CFilterContainerPanel() {
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CFilterContainerPanel::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, nullptr, m_caption, style, rect, parent, id);
}

int CFilterContainerPanel::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKCommandBarsSiteBase::OnCreate(lpCreateStruct) == -1) return -1;
  // The caption comes before RecalcLayout, which returns without placing anything while the
  // caption has no window. A failure here fails the creation of the whole panel.
  if (!m_captionWnd->Create(this, kPanelCaptionId)) return -1;
  m_captionWnd->SetWindowText(m_caption);
  RecalcLayout();
  return 0;
}

// A change still waiting for the timer is dropped with the window; the container does not hear of
// it.
void CFilterContainerPanel::OnDestroy() {
  ::KillTimer(m_hWnd, kModifiedTimer);
  CRKCommandBarsSiteBase::OnDestroy();
}

void CFilterContainerPanel::SetCaption(const CString& text) {
  m_caption = text;
  if (!m_captionWnd->GetSafeHwnd()) return;
  m_captionWnd->SetWindowText(text);
  m_captionWnd->Invalidate(TRUE);
  m_captionWnd->UpdateWindow();
}

void CFilterContainerPanel::ShowCheck(bool show) {
  m_captionWnd->SetCheckable(show);
  // Without a check box the user could not switch the filter back on, so hiding it enables the
  // filter, with the usual notices.
  if (!show) SetEnabled(true);
  if (GetSafeHwnd()) Invalidate();
}

void CFilterContainerPanel::SetExpanded(bool expand) {
  const bool collapsed = !expand;
  // Layout and notice follow only a real change; expanding an expanded panel merely repaints it.
  if (collapsed != m_collapsed) {
    m_collapsed = collapsed;
    RecalcLayout();
    NotifyContainer(m_collapsed ? eNotifyCollapsed : eNotifyExpanded, 0);
  }
  if (GetSafeHwnd()) Invalidate();
}

// From the query: the container is not told, so nothing runs.
void CFilterContainerPanel::SetChecked(bool checked) {
  m_enabled = checked;
  if (m_captionWnd->Check().GetSafeHwnd()) m_captionWnd->Check().SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
  Repaint();
}

void CFilterContainerPanel::RecalcLayout() {
  const TEXTMETRICW* metrics = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontBold);
  // Worked out even without a window, because GetSize needs it: a bold font 16 high gives a
  // caption of 24. Without metrics the earlier height stays.
  if (metrics) m_captionHeight = metrics->tmHeight + 8;
  if (!GetSafeHwnd() || !m_captionWnd->GetSafeHwnd()) return;
  CRect client;
  GetClientRect(&client);
  m_captionWnd->MoveWindow(0, 0, client.Width(), m_captionHeight);
}

CSize CFilterContainerPanel::GetSize() {
  return CSize(m_collapsed ? 0 : kMinExpandedWidth, m_captionHeight);
}

void CFilterContainerPanel::LoadFromQuery() {
  CRKQuery* query = m_container ? m_container->GetActiveQuery() : nullptr;
  const CRKQueryBase* filter = query ? query->GetQuery(static_cast<CRKQueryBase::EQueryID>(m_filterId)) : nullptr;
  // When the query has no such filter, the check box and the enabled state stay as they were.
  if (filter) SetChecked(filter->Enabled());
}

// Every change restarts the wait: the container hears of a burst once.
void CFilterContainerPanel::SetModified(bool modified) {
  m_modified = modified;
  // With a delay of 200 ms, changes at 0, 100 and 150 ms lead to one call at about 350 ms. Without
  // a window there is no timer, and only the flag is kept.
  if (!modified || !GetSafeHwnd()) return;
  ::KillTimer(m_hWnd, kModifiedTimer);
  ::SetTimer(m_hWnd, kModifiedTimer, g_filterPanelModifiedDelayMs.load(), nullptr);
}

void CFilterContainerPanel::SetEnabled(bool enabled) {
  // Set before the notices go out, so that a container asking the panel from within its handler
  // sees the new state.
  m_enabled = enabled;
  NotifyContainer(enabled ? eNotifyEnabled : eNotifyDisabled, 0);
  Repaint();
  if (m_container) m_container->OnPanelEnabled(this);
}

void CFilterContainerPanel::NotifyContainer(int code, int value) {
  CWnd* container = m_container ? m_container->GetContainerWnd() : nullptr;
  if (!container || !container->GetSafeHwnd()) return;
  // The notice lives on the stack. SendMessage returns only after the handler has run, so the
  // pointer is good for that long; a posted message would outlive it, and a handler must not keep
  // it.
  SNotify notice{GetSafeHwnd() ? GetDlgCtrlID() : 0, this, code, value};
  container->SendMessage(OrvidaRegisteredMessage(EOrvidaMessage::eCFilterContainerPanelMsg), 0,
                         reinterpret_cast<LPARAM>(&notice));
}

void CFilterContainerPanel::StartBlink() {
  if (m_captionWnd->GetSafeHwnd()) m_captionWnd->StartBlink();
}

void CFilterContainerPanel::Repaint() {
  if (!GetSafeHwnd()) return;
  Invalidate();
  // Tested first because the SW_SHOW below would otherwise bring up a panel that is meant to be
  // hidden. Hiding and showing makes the child windows draw anew as well.
  if (!IsWindowVisible()) return;
  ShowWindow(SW_HIDE);
  ShowWindow(SW_SHOW);
}

void CFilterContainerPanel::OnSize(UINT nType, int cx, int cy) {
  CRKCommandBarsSiteBase::OnSize(nType, cx, cy);
  RecalcLayout();
}

void CFilterContainerPanel::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kModifiedTimer) {
    CRKCommandBarsSiteBase::OnTimer(nIDEvent);
    return;
  }
  ::KillTimer(m_hWnd, kModifiedTimer);
  // The timer is stopped before this call, since a window timer repeats. A change made while the
  // container handles the call can thus start a fresh wait that is not cancelled.
  if (m_container) m_container->OnPanelChanged(this);
}

void CFilterContainerPanel::Paint(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  VXGUIOffScreenDC offscreen(pDC, client);
  const COLORREF back = m_container ? m_container->GetPalette().PanelBack : ::GetSysColor(COLOR_BTNFACE);
  CRect below = client;
  // In a client lower than the caption, 10 against 24, the top becomes 10: the gradient's area is
  // empty, not upside down.
  below.top = std::min<LONG>(m_captionHeight, client.bottom);
  offscreen.DC()->FillSolidRect(&client, back);
  CRKPaintManager::Instance().GradientFill(offscreen.DC(), &below, CRKPaintManager::DarkenColor(back, 32), back, FALSE);
  offscreen.BitBlt(pDC, 0, 0, 0, 0, 0, 0);
}

void CFilterContainerPanel::OnPaint() {
  CPaintDC dc(this);
  Paint(&dc);
}

void CFilterContainerPanel::OnPrintClient(CDC* pDC, UINT) { Paint(pDC); }

// Paint fills the whole client area from an off-screen picture, so erasing first would only add
// flicker.
BOOL CFilterContainerPanel::OnEraseBkgnd(CDC*) { return TRUE; }

HBRUSH CFilterContainerPanel::OnCtlColor(CDC* pDC, CWnd*, UINT) {
  if (!m_container) return nullptr;
  const SFilterContainerPalette& palette = m_container->GetPalette();
  pDC->SetBkColor(palette.PanelBack);
  pDC->SetTextColor(palette.Text);
  ::SetBkMode(pDC->GetSafeHdc(), TRANSPARENT);
  return palette.PanelBrush;
}
