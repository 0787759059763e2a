// CViewPaneFileWndContainerBase: the side panes' hosted window, their
// deferred updates and the reactions they share.
#include "src/app/filewnd/ViewPaneFileWndContainerBase.h"

#include "engine/catalog/RKCatFile5.h"
#include "gui/VXGUIWndHelper.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/ViewPaneFileWndHosted.h"
#include "ui/XTPDockingPane.h"

namespace {

// Hosts one child window per side pane and passes it the file selection of the bound container,
// holding the work back while the pane is hidden. A notice enters through SetFiles and either ends
// in the virtual PassFiles or leaves only m_bPending behind. Showing, activating or focusing the
// pane later reaches FetchIfPending, which reads the container afresh, so the files of a held
// notice are not kept or replayed. The hosted window is made during WM_CREATE, so the methods that
// use it must cope with an empty slot before that and after a failed creation.
constexpr const char16_t* kSidePaneSource = u"ViewPaneFileWndContainerBase";

// Null when the application object does not exist or is of another class; callers test the result
// before using it.
COrvidaApp* SidePaneApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

}  // namespace

// WM_TIMER is not listed here: a pane that handles its timers lists it in its own map.
BEGIN_MESSAGE_MAP(CViewPaneFileWndContainerBase, CRKPaneBase)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SETFOCUS()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CViewPaneFileWndContainerBase::CViewPaneFileWndContainerBase(int nFocusContext, int nInstance)
    : m_nFocusContext(nFocusContext), m_nInstance(nInstance) {}

// Defined here because the header only forward-declares CViewPaneFileWndHosted, and unique_ptr
// needs the complete type to delete it.
CViewPaneFileWndContainerBase::~CViewPaneFileWndContainerBase() = default;

void CViewPaneFileWndContainerBase::OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) {
  if (!pAction || pAction->action != xtpPaneActionActivated) return;
  OnActivated();
  FetchIfPending();
}

void CViewPaneFileWndContainerBase::OnActivated() {
  // This is the control id even when the constructor was given another context; that one is set in
  // OnSetFocus.
  if (COrvidaApp* app = SidePaneApp(); app && m_hWnd) app->AppContext().SetContext(GetDlgCtrlID());
  if (m_hWnd) Invalidate();
}

bool CViewPaneFileWndContainerBase::HoldIfHidden() {
  if (IsPaneVisible()) return false;
  m_bPending = true;
  return true;
}

bool CViewPaneFileWndContainerBase::HostedHasFiles() const {
  // Both parts must hold: a list of two files with focus id 0 counts as no files.
  return m_pHosted && m_pHosted->GetFocusFileId() != 0 && !m_pHosted->GetFileIds().empty();
}

void CViewPaneFileWndContainerBase::RedrawNow() {
  if (!m_hWnd) return;
  // Invalidate only marks the area; UpdateWindow has WM_PAINT handled before this method goes on.
  Invalidate();
  UpdateWindow();
  if (HasHosted()) {
    m_pHosted->Invalidate();
    m_pHosted->UpdateWindow();
  }
}

void CViewPaneFileWndContainerBase::LayOutBarsAndChild(CWnd* pChild) {
  if (!m_hWnd || (GetStyle() & WS_MINIMIZE)) return;
  CRect rest;
  GetClientRect(&rest);
  if (rest.IsRectEmpty()) return;
  RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
  // The second call moves nothing: reposQuery only writes the area left by the bars into rest.
  // With a client area of 300 x 400 and one 26 high bar at the top, rest becomes (0, 26, 300,
  // 400).
  RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, &rest);
  if (pChild && pChild->m_hWnd) pChild->MoveWindow(&rest, TRUE);
}

void CViewPaneFileWndContainerBase::OnPaneShown() { FetchIfPending(); }

void CViewPaneFileWndContainerBase::SetState(int nState) { CRKPaneBase::SetState(nState); }

void CViewPaneFileWndContainerBase::SetFiles(const std::vector<UINT>& selected, const CRKCatFile5* file, int extra) {
  (void)extra;
  if (HoldIfHidden()) return;
  m_bPending = false;
  // A null file is passed on as focus id 0, the value for no focused file.
  PassFiles(selected, file ? file->Oid() : 0);
}

bool CViewPaneFileWndContainerBase::HasHosted() const { return m_pHosted && m_pHosted->m_hWnd; }

int CViewPaneFileWndContainerBase::GetFocusContext() const {
  if (m_nFocusContext) return m_nFocusContext;
  return m_hWnd ? GetDlgCtrlID() : static_cast<int>(PaneID());
}

bool CViewPaneFileWndContainerBase::FetchFiles(std::vector<UINT>& fileIds, UINT& nFocusFileId) const {
  // Cleared before the container test, so a false answer leaves an empty list and id 0, not the
  // caller's old values.
  fileIds.clear();
  nFocusFileId = 0;
  if (!m_pContainer) return false;
  m_pContainer->GetSelectedFileIds(fileIds, false);
  nFocusFileId = m_pContainer->GetFocusedFileId();
  return true;
}

void CViewPaneFileWndContainerBase::PassCurrentFiles() {
  std::vector<UINT> ids;
  UINT focus = 0;
  if (FetchFiles(ids, focus)) PassFiles(ids, focus);
}

bool CViewPaneFileWndContainerBase::DiffersFromHosted(const std::vector<UINT>& fileIds, UINT nFocusFileId) const {
  if (!m_pHosted) return true;
  // The vectors are compared element by element: {3, 5} and {5, 3} differ even with the same focus
  // id.
  return m_pHosted->GetFocusFileId() != nFocusFileId || m_pHosted->GetFileIds() != fileIds;
}

// The focus goes to the hosted window while it has it; the pane's own map
// answers the rest.
BOOL CViewPaneFileWndContainerBase::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (HasHosted() && VXGUIWndHelper::HasFocusRecurse(m_pHosted.get()) &&
      m_pHosted->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  return CRKPaneBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

UINT CViewPaneFileWndContainerBase::PaneID() const {
  if (const CXTPDockingPane* pane = GetPane()) return static_cast<UINT>(pane->GetID());
  return m_hWnd ? static_cast<UINT>(GetDlgCtrlID()) : 0;
}

void CViewPaneFileWndContainerBase::CreateHosted() {
  const UINT id = HostedControlID();
  if (id == 0 || m_pHosted) return;
  std::unique_ptr<CViewPaneFileWndHosted> hosted = CViewPaneFileWndHosted::Make(PaneID(), m_nInstance);
  CRect client;
  GetClientRect(&client);
  // The window stays in the local pointer until CreateEx succeeds, so a failed one is deleted on
  // return and never reaches m_pHosted.
  if (!hosted || !hosted->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, client, this, id)) {
    CString text;
    text.Format(u"The side pane 0x%X has no window to show yet; it stays empty.", PaneID());
    COrvidaApp::LogToProgram(false, text, __LINE__, kSidePaneSource);
    return;
  }
  m_pHosted = std::move(hosted);
}

void CViewPaneFileWndContainerBase::OnFocusPending() { FetchIfPending(); }

void CViewPaneFileWndContainerBase::StartTimer(UINT_PTR nID, UINT nElapse) {
  // Setting an id that is already running replaces that timer, so the delay counts from the latest
  // call.
  if (m_hWnd) ::SetTimer(m_hWnd, nID, nElapse, nullptr);
}

void CViewPaneFileWndContainerBase::StopTimer(UINT_PTR nID) {
  if (m_hWnd) ::KillTimer(m_hWnd, nID);
}

void CViewPaneFileWndContainerBase::FetchIfPending() {
  if (!m_bPending || !m_pContainer) return;
  // PassFiles may find the pane hidden and set the flag again; clearing it after the call would
  // lose that update.
  m_bPending = false;
  PassCurrentFiles();
}

int CViewPaneFileWndContainerBase::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  // Only a failure of the base stops the window's creation; a missing hosted window still returns
  // 0.
  if (CRKPaneBase::OnCreate(lpCreateStruct) == -1) return -1;
  CreateHosted();
  return 0;
}

void CViewPaneFileWndContainerBase::OnSize(UINT nType, int cx, int cy) {
  CRKPaneBase::OnSize(nType, cx, cy);
  if (HasHosted()) m_pHosted->MoveWindow(0, 0, cx, cy);
}

// The hosted window covers the pane.
BOOL CViewPaneFileWndContainerBase::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  return TRUE;
}

// Nothing is drawn, but constructing CPaintDC validates the update region; without it Windows
// would keep sending WM_PAINT.
void CViewPaneFileWndContainerBase::OnPaint() { CPaintDC dc(this); }

// A pending update first, so that the window that takes the focus shows the
// files the file window shows now.
void CViewPaneFileWndContainerBase::OnSetFocus(CWnd* pOldWnd) {
  CRKCommandBarsSiteBase::OnSetFocus(pOldWnd);
  if (m_bPending) OnFocusPending();
  if (COrvidaApp* app = SidePaneApp()) app->AppContext().SetContext(GetFocusContext());
  if (HasHosted()) m_pHosted->SetFocus();
}

void CViewPaneFileWndContainerBase::OnDestroy() {
  // The timers are stopped while m_hWnd is still set, since StopTimer does nothing without it.
  StopTimer(kTimer1);
  StopTimer(kTimer2);
  CRKPaneBase::OnDestroy();
}
