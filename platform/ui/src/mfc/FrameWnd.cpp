// CFrameWnd: the command routing through the active view, the frame and
// the application, the update of its pop-ups' items, and the message bar's
// prompts (CFrameWnd's run-time class is in WndDialogHelpers.cpp).
#include "ui/AfxRes.h"
#include "ui/AfxView.h"
#include "ui/AfxWin.h"
#include "ui/MenuCmdUI.h"
#include "win32/WinApp.h"

// Routes commands, menu updates and prompt text for a frame window. OnCommand first probes a menu
// or accelerator command for a disabled state, and OnCmdMsg offers commands to the active view,
// the frame and the application in turn. Menu selection records an ID in m_nIDTracking and sends
// WM_SETMESSAGESTRING, whose handler writes the status bar. OnCreate posts the first such message,
// so the idle text appears once the message loop runs.
BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopupMessage)
ON_MESSAGE(WM_MENUSELECT, OnMenuSelectMessage)
ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
ON_MESSAGE(WM_POPMESSAGESTRING, OnPopMessageString)
END_MESSAGE_MAP()

BOOL CFrameWnd::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                       LPCWSTR, DWORD dwExStyle, void*) {
  m_strTitle = lpszWindowName ? lpszWindowName : u"";
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, 0);
}

int CFrameWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // The message bar's idle text, once the frame (and its bars) are made.
  PostMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
  return 0;
}

BOOL CFrameWnd::LoadFrame(UINT, DWORD dwDefaultStyle, CWnd* pParentWnd, void* pContext) {
  return Create(nullptr, u"", dwDefaultStyle, RECT{0, 0, 640, 480}, pParentWnd, nullptr, 0, pContext);
}

void CFrameWnd::RecalcLayout(BOOL) {
  // The pane with ID AFX_IDW_PANE_FIRST gets the space the bars leave over.
  if (m_hWnd) RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposDefault);
}

CView* CFrameWnd::GetActiveView() const { return m_pViewActive; }

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
  CView* old = m_pViewActive;
  if (old == pViewNew) return;
  // Stored before the notices, so both views' handlers already see the new active view. The old
  // one hears first.
  m_pViewActive = pViewNew;
  if (!bNotify) return;
  if (old) old->OnActivateView(FALSE, pViewNew, old);
  if (pViewNew) pViewNew->OnActivateView(TRUE, pViewNew, old);
}

CFrameWnd* CFrameWnd::GetActiveFrame() { return this; }

// This default yields empty text whatever the ID, so prompts set by ID clear the bar unless an
// override supplies strings.
void CFrameWnd::GetMessageString(UINT, CString& rMessage) const { rMessage.Empty(); }

void CFrameWnd::SetMessageText(LPCWSTR lpszText) {
  if (CWnd* bar = GetDlgItem(AFX_IDW_STATUS_BAR)) bar->SetWindowText(lpszText ? lpszText : u"");
}

void CFrameWnd::SetMessageText(UINT nID) {
  CString text;
  GetMessageString(nID, text);
  SetMessageText(text.GetString());
}

void CFrameWnd::OnUpdateFrameTitle(BOOL) { SetWindowText(m_strTitle.GetString()); }

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CView* view = GetActiveView(); view && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A menu's or an accelerator's command (no control) that its update
  // handler disabled since the menu showed, or that it disables now, does
  // not run: the item a person saw enabled may have changed state.
  const UINT code = static_cast<UINT>((wParam >> 16) & 0xFFFF);
  // Code 0 is a menu item and 1 an accelerator; control notifications carry the control's handle
  // in lParam and skip the probe.
  if (lParam == 0 && code <= 1) {
    struct ProbeState : CCmdUI {
      BOOL enabled = TRUE;
      // The probe touches no menu: it keeps the last answer an update handler gives, and stays
      // enabled if none answers.
      void Enable(BOOL bOn) override {
        m_bEnableChanged = TRUE;
        enabled = bOn;
      }
      void SetCheck(int) override {}
      void SetText(LPCWSTR) override {}
    } state;
    state.m_nID = static_cast<UINT>(wParam & 0xFFFF);
    state.DoUpdate(this, FALSE);
    // TRUE reports the command as handled, which stops it from going further.
    if (!state.enabled) return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}

LRESULT CFrameWnd::OnInitMenuPopupMessage(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(lParam)) return Default();  // the window menu's
  AfxUpdateMenuItems(reinterpret_cast<HMENU>(wParam), this, m_bAutoMenuEnable);
  return 0;
}

LRESULT CFrameWnd::OnMenuSelectMessage(WPARAM wParam, LPARAM lParam) {
  const UINT item = LOWORD(wParam);
  const UINT flags = HIWORD(wParam);
  // Flags of 0xFFFF with a null menu handle mean the menu has closed. Separators and pop-ups give
  // 0, which clears the bar.
  if (flags == 0xFFFF && lParam == 0)
    m_nIDTracking = AFX_IDS_IDLEMESSAGE;
  else if (flags & (MF_SEPARATOR | MF_POPUP))
    m_nIDTracking = 0;
  else
    m_nIDTracking = item;
  SendMessage(WM_SETMESSAGESTRING, m_nIDTracking, 0);
  return 0;
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
  // The previous ID is returned so that a sender can restore it. A text in lParam wins over the
  // ID, which is still recorded.
  const UINT previous = m_nIDLastMessage;
  m_nIDLastMessage = static_cast<UINT>(wParam);
  if (lParam)
    SetMessageText(reinterpret_cast<LPCWSTR>(lParam));
  else if (wParam)
    SetMessageText(static_cast<UINT>(wParam));
  else
    SetMessageText(u"");
  return previous;
}

LRESULT CFrameWnd::OnPopMessageString(WPARAM wParam, LPARAM lParam) { return OnSetMessageString(wParam, lParam); }
