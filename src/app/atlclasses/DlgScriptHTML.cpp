// CDlgScriptHTML (DlgScriptHTML.h): the script dialog around the browser
// host window.
#include "src/app/atlclasses/DlgScriptHTML.h"

#include "base/TZLLogfile.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/panes/RKHTMLWnd.h"
#include "ui/DialogTemplate.h"
#include "ui/Dialogs.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"

namespace {

constexpr const char16_t* kDlgScriptHTMLSource = u"atlclasses/DlgScriptHTML";

}  // namespace

// The handlers declared without override are reached only through this map; OnOK and OnCancel are
// virtual and need no entry.
BEGIN_MESSAGE_MAP(CDlgScriptHTML, CDlgScriptBase)
ON_WM_DESTROY()
ON_WM_TIMER()
END_MESSAGE_MAP()

CDlgScriptHTML::CDlgScriptHTML(IDispatch* pScript, const CString& strTitle, const CRect& rcInitial, bool bAllowResize,
                               bool bHideBorder, int nButtons, const CString& strURLOrHTML, const CString& strOKText,
                               const CString& strCancelText)
    : m_strTitle(strTitle),
      m_rcInitial(rcInitial),
      m_strURLOrHTML(strURLOrHTML),
      m_nButtons(nButtons),
      m_browser(std::make_unique<CRKHTMLWnd>()),
      m_bAllowResize(bAllowResize),
      m_bHideBorder(bHideBorder) {
  // The page may go without a script object. A pointer that is given must stay valid until the
  // destructor, because OnInitDialog hands it to the browser.
  if (pScript) {
    pScript->AddRef();
    m_pScript = pScript;
  }
  m_strOKText = strOKText;
  m_strCancelText = strCancelText;
}

CDlgScriptHTML::~CDlgScriptHTML() {
  if (m_hWnd) {
    // The window has to go here and not in the base destructor: by then the browser, the controls
    // and this class's handlers would be gone. Clearing the flag keeps PostNcDestroy from deleting
    // an object that is already being destroyed.
    m_bDeleteOnDestroy = false;
    DestroyWindow();
  }
  // The browser was given the script pointer, so it goes before the reference is released.
  m_browser.reset();
  if (m_pScript) m_pScript->Release();
}

bool CDlgScriptHTML::IsURL(const CString& strText) {
  const int at = strText.Find(u"://");
  return at >= 0 && at < 10;
}

void CDlgScriptHTML::DoDataExchange(CDataExchange* pDX) {
  CDlgScriptBase::DoDataExchange(pDX);
  DDX_Control(pDX, kPlaceholderID, m_wndPlaceholder);
  DDX_Control(pDX, IDCANCEL, m_wndCancel);
  DDX_Control(pDX, IDOK, m_wndOK);
}

void CDlgScriptHTML::ApplyStyles() {
  const bool hasCancel = (m_nButtons & kButtonCancel) != 0;
  // A resizable dialog gets its caption whatever m_bHideBorder says; that flag counts only in the
  // other branch.
  if (m_bAllowResize) {
    ModifyStyle(WS_SYSMENU | DS_MODALFRAME, WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    // The close box comes with the system menu: only where Cancel may close.
    if (hasCancel) ModifyStyle(0, WS_SYSMENU);
  } else {
    ModifyStyle(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_MODALFRAME | DS_3DLOOK,
                0);
    ModifyStyleEx(WS_EX_DLGMODALFRAME, 0);
    if (!m_bHideBorder) ModifyStyle(0, WS_CAPTION);
    const bool captioned = !m_bHideBorder;
    // With a caption, any button bit gives the thick frame and 0 the thin border; without a
    // caption it is the thin border in both cases.
    ModifyStyle(0, captioned && m_nButtons != 0 ? WS_THICKFRAME : WS_BORDER);
  }
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

BOOL CDlgScriptHTML::OnInitDialog() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDlgScriptHTML::OnInitDialog", __LINE__,
                                  kDlgScriptHTMLSource);
  // The base call runs DoDataExchange, which attaches the button and placeholder members; they
  // cannot be used before it.
  CDlgScriptBase::OnInitDialog();
  // The resize layer makes every top-level dialog sizeable; the script's
  // choice of frame is made after it.
  ApplyStyles();
  SetWindowText(m_strTitle);
  if (!m_strOKText.IsEmpty()) m_wndOK.SetWindowText(m_strOKText);
  if (!m_strCancelText.IsEmpty()) m_wndCancel.SetWindowText(m_strCancelText);
  if (!(m_nButtons & kButtonCancel)) {
    m_wndCancel.EnableWindow(FALSE);
    m_wndCancel.ShowWindow(SW_HIDE);
    CRect place;
    m_wndCancel.GetWindowRect(&place);
    // MoveWindow takes a child's place in client coordinates, while GetWindowRect gives screen
    // coordinates, even for a hidden window.
    ScreenToClient(&place);
    m_wndOK.MoveWindow(&place);
  }
  if (!(m_nButtons & kButtonOK)) {
    m_wndOK.EnableWindow(FALSE);
    m_wndOK.ShowWindow(SW_HIDE);
  }
  // Escape and the close box still reach OnCancel through an enabled Cancel.
  if (m_nButtons == 0) m_wndCancel.EnableWindow(TRUE);

  CRect browser;
  if (m_nButtons != 0) {
    m_wndPlaceholder.GetWindowRect(&browser);
    ScreenToClient(&browser);
  } else {
    GetClientRect(&browser);
    if (!(GetStyle() & WS_CAPTION) && !m_bHideBorder) browser.bottom += ::GetSystemMetrics(SM_CYCAPTION);
  }
  // Set before the window is created and anything is loaded, so that the page's first script
  // already finds the object.
  m_browser->m_pExternal = m_pScript;
  m_browser->Create(nullptr, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, browser, this, CRKHTMLWnd::kViewID);
  // The anchors are set before the script's rectangle is applied below, so that the browser and
  // buttons follow that change of size.
  SetResize(CRKHTMLWnd::kViewID, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(IDOK, XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(IDCANCEL, XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT);
  if (!m_rcInitial.IsRectNull()) {
    // The script's size holds even below the template's, which the resize
    // layer would otherwise keep as the smallest.
    SetMinSize(m_rcInitial.Size());
    MoveWindow(&m_rcInitial);
  }
  if (!m_strURLOrHTML.IsEmpty()) {
    if (IsURL(m_strURLOrHTML))
      m_browser->LoadFile(0, m_strURLOrHTML);
    else
      m_browser->LoadHTML(m_strURLOrHTML, 0, CString());
  }
  return TRUE;
}

// Nothing is shown yet: OnTimer does that. Calling this again before then restarts the same timer
// and adds no second one.
void CDlgScriptHTML::ShowDialog() { ::SetTimer(m_hWnd, kReadyTimer, kReadyPollMs, nullptr); }

void CDlgScriptHTML::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kReadyTimer) return CDlgScriptBase::OnTimer(nIDEvent);
  // Returning leaves the timer running, so the next tick asks again.
  if (!m_browser->GetSafeHwnd() || !m_browser->IsReady()) return;
  ::KillTimer(m_hWnd, kReadyTimer);
  ShowWindow(SW_SHOW);
  m_browser->UpdateWindow();
  m_browser->Invalidate(TRUE);
}

void CDlgScriptHTML::GetLastWindowRect(CRect& rect) {
  if (m_hWnd)
    GetWindowRect(&rect);
  else
    rect = m_rcLastWindow;
}

void CDlgScriptHTML::OnOK() {
  // This stops only requests that come through OnOK; a direct EndModal ends the dialog whatever
  // the button bits are.
  if (!(m_nButtons & kButtonOK)) return;
  CDlgScriptBase::OnOK();
}

void CDlgScriptHTML::OnCancel() {
  if (!(m_nButtons & kButtonCancel)) {
    ::MessageBeep(MB_OK);
    return;
  }
  CDlgScriptBase::OnCancel();
}

void CDlgScriptHTML::OnDestroy() {
  // The handle is still valid during WM_DESTROY, so this takes the live rectangle; afterwards
  // GetLastWindowRect answers from the stored copy.
  GetLastWindowRect(m_rcLastWindow);
  CDlgScriptBase::OnDestroy();
}
