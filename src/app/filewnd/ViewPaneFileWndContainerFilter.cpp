// CViewPaneFileWndContainerFilter: the filter side pane's refreshes, layout
// and forwarding to the filter panel.
#include "src/app/filewnd/ViewPaneFileWndContainerFilter.h"

#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filterpanel/FilterContainerWnd.h"
#include "ui/WinUser.h"
#include "ui/XTPDockingPane.h"

namespace {

// Docks a filter panel in the pane and turns the pane's triggers into refresh requests posted to
// that panel. No file ids travel this way: PassFiles drops its arguments, and the panel works from
// the container bound through SetFileWndContainer. The base's hosted slot stays empty;
// CreateHosted fills m_pFilterPanel instead, and layout, focus and filter queries go through that
// pointer. The panel can be absent or without a window, so the two cases are tested separately
// where they matter.
constexpr const char16_t* kFilterPaneSource = u"ViewPaneFileWndContainerFilter";

CViewPaneFileWndContainerFilter::PanelMaker& FilterPaneMaker() {
  // A local static is constructed on first use, so a maker can be set at any point of start-up. It
  // starts empty, which makes CreateHosted build the real panel.
  static CViewPaneFileWndContainerFilter::PanelMaker maker;
  return maker;
}

}  // namespace

// WM_SIZE and WM_SETFOCUS are listed again because their handlers are not virtual: the base's
// entries would call the base's versions. WM_CREATE needs no entry, as the base's OnCreate calls
// the virtual CreateHosted.
BEGIN_MESSAGE_MAP(CViewPaneFileWndContainerFilter, CViewPaneFileWndContainerBase)
ON_WM_SIZE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CViewPaneFileWndContainerFilter::PanelMaker CViewPaneFileWndContainerFilter::SetFilterPanelForTesting(PanelMaker maker) {
  PanelMaker previous = std::move(FilterPaneMaker());
  FilterPaneMaker() = std::move(maker);
  return previous;
}

CViewPaneFileWndContainerFilter::CViewPaneFileWndContainerFilter() : CViewPaneFileWndContainerBase(kPaneID) {}

// The panel goes before the pane's window: it is the pane's child.
CViewPaneFileWndContainerFilter::~CViewPaneFileWndContainerFilter() {
  if (PanelHasWindow()) m_pFilterPanel->DestroyWindow();
  m_pFilterPanel.reset();
}

bool CViewPaneFileWndContainerFilter::PanelHasWindow() const { return m_pFilterPanel && m_pFilterPanel->m_hWnd; }

void CViewPaneFileWndContainerFilter::RequestRefresh() {
  if (!PanelHasWindow()) return;
  // The registered message id is looked up once and kept. The request is posted, not sent, so the
  // panel handles it after the current handler has returned.
  static const UINT message = OrvidaRegisteredMessage(EOrvidaMessage::eCFilterContainerWndMsg);
  ::PostMessageW(m_pFilterPanel->m_hWnd, message, kRefreshRequest, 0);
}

bool CViewPaneFileWndContainerFilter::HasActiveFilter() {
  VXFileWndFilter* filter = GetFilter();
  // A filter that is active but paused answers false here, while FilterNeedsFullSet does not look
  // at the pause itself.
  return filter && filter->IsFilterActive() && !filter->IsFilterPaused();
}

bool CViewPaneFileWndContainerFilter::FilterNeedsFullSet() {
  VXFileWndFilter* filter = GetFilter();
  return filter && filter->FilterRequiresOriginals();
}

CWnd* CViewPaneFileWndContainerFilter::GetFilterPanelWnd() { return PanelHasWindow() ? m_pFilterPanel.get() : nullptr; }

VXFileWndFilter* CViewPaneFileWndContainerFilter::GetFilter() {
  return PanelHasWindow() ? m_pFilterPanel.get() : nullptr;
}

void CViewPaneFileWndContainerFilter::RecalcLayout() {
  // Works without a panel too: the bars are placed and the rest of the area stays free.
  LayOutBarsAndChild(m_pFilterPanel.get());
}

void CViewPaneFileWndContainerFilter::OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) {
  if (!pAction) return;
  if (pAction->action == xtpPaneActionActivated) OnActivated();
  // Expanding refreshes without taking over the application context; only activation does both.
  if (pAction->action == xtpPaneActionActivated || pAction->action == xtpPaneActionExpanding) RequestRefresh();
}

void CViewPaneFileWndContainerFilter::OnPaneShown() { RequestRefresh(); }

void CViewPaneFileWndContainerFilter::PassFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) {
  (void)fileIds, (void)nFocusFileId;
  RequestRefresh();
}

void CViewPaneFileWndContainerFilter::SetState(int nState) {
  CViewPaneFileWndContainerBase::SetState(nState);
  if (nState) RequestRefresh();
}

// The pane's layout first: the panel lays itself out inside the rectangle
// it was given.
int CViewPaneFileWndContainerFilter::OnAppEvent(const SAppEvent& event) {
  // The base may already call Reload or StoreLayout for this event; the panel still receives the
  // event itself below.
  CViewPaneFileWndContainerBase::OnAppEvent(event);
  if (event.m_nType == eAppEventDatabaseOpened || event.m_nType == eAppEventDatabaseClosed) {
    RecalcLayout();
    RedrawNow();
  }
  if (m_pFilterPanel) m_pFilterPanel->OnAppEvent(event);
  return 0;
}

void CViewPaneFileWndContainerFilter::StoreLayout() {
  // Needs only the object, not its window, so the settings can be stored while the panel has no
  // window.
  if (m_pFilterPanel) m_pFilterPanel->StoreSettings();
}

void CViewPaneFileWndContainerFilter::Reload() {
  if (PanelHasWindow()) m_pFilterPanel->UpdateColors();
  RecalcLayout();
  RedrawNow();
}

// Before WM_CREATE only the pane keeps the container; the view binds again
// once the pane is attached, and then the panel follows.
void CViewPaneFileWndContainerFilter::SetFileWndContainer(VXFileWndContainerBase* pContainer) {
  CViewPaneFileWndContainerBase::SetFileWndContainer(pContainer);
  if (m_pFilterPanel) m_pFilterPanel->SetContainer(pContainer);
}

void CViewPaneFileWndContainerFilter::CreateHosted() {
  // A second call keeps the existing panel.
  if (m_pFilterPanel) return;
  std::unique_ptr<Panel> panel;
  // A maker that was set wins. Otherwise the real panel needs the application's engine; without it
  // panel stays null and ends in the log line below.
  if (FilterPaneMaker()) {
    panel = FilterPaneMaker()(GetInstance());
  } else if (const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp()); app && app->GetEngine()) {
    panel = std::make_unique<CFilterContainerWnd>(GetInstance(), app->GetEngine());
  }
  // Created with an empty rectangle; RecalcLayout at the end gives the panel its real size.
  if (!panel || !panel->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(), this, kIDPanel)) {
    COrvidaApp::LogToProgram(false, u"The filter side pane has no filter panel to show yet; it stays empty.", __LINE__,
                             kFilterPaneSource);
    return;
  }
  // Stored before the next two steps because RecalcLayout reads the member.
  m_pFilterPanel = std::move(panel);
  // The view bound the pane before its window was made: the panel serves
  // that file window from the start, not from the next binding (a filter
  // of a folder counted nothing until another tab was chosen).
  if (VXFileWndContainerBase* container = GetFileWndContainer()) m_pFilterPanel->SetContainer(container);
  RecalcLayout();
}

void CViewPaneFileWndContainerFilter::OnSize(UINT nType, int cx, int cy) {
  // Goes past the direct base, whose OnSize would only stretch the hosted window that this pane
  // does not have. A WM_SIZE before the panel exists just places the bars.
  CRKPaneBase::OnSize(nType, cx, cy);
  RecalcLayout();
  Invalidate();
}

void CViewPaneFileWndContainerFilter::OnSetFocus(CWnd* pOldWnd) {
  CRKCommandBarsSiteBase::OnSetFocus(pOldWnd);
  if (COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(kPaneID);
  if (PanelHasWindow()) m_pFilterPanel->SetFocus();
}
