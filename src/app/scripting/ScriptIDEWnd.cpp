// CScriptIDEWnd: creation with the host, the placement, closing, focus and
// the events of the script IDE window (see ScriptIDEWnd.h).
#include "src/app/scripting/ScriptIDEWnd.h"

#include <cstring>

#include "base/VXBlob.h"
#include "gui/MultiMonitor.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/scripting/RKCodeEditorWW.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/WinUser.h"

namespace {

// Wraps the script editor host in a top-level window and forwards opening, running and stopping to
// it. Create triggers OnCreate, which makes the host, restores the placement and announces the
// window; from then on SetShown decides visibility. The shown flag and the pending-maximise flag
// link SetShown with RestorePlacement, so a maximised placement can wait while the window is
// hidden. Destruction runs the other way: the placement is stored, the host goes, and the end is
// announced last.
COrvidaApp* IDEWndApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Storing and restoring both take the key from here, so they use the same entry.
CString IDEWndKey() { return CRKWorkspaceManager::MakeSettingsKey(0, CScriptIDEWnd::kKeyPlacement); }

}  // namespace

BEGIN_MESSAGE_MAP(CScriptIDEWnd, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CScriptIDEWnd::CScriptIDEWnd() = default;

CScriptIDEWnd::~CScriptIDEWnd() {
  // The window must go while the members still exist, since OnDestroy uses the host. Virtual calls
  // made from here reach this class's StorePlacement, not an override in a derived class.
  if (m_hWnd) DestroyWindow();
}

std::unique_ptr<CRKCodeEditor> CScriptIDEWnd::MakeHost() { return std::make_unique<CRKCodeEditorWW>(); }

bool CScriptIDEWnd::Create() {
  CRKResManager* resources = CRKResManager::Instance();
  const CString title = resources ? resources->GetString(u"VXR_PANEL_SCRIPT_IDE") : CString();
  // WM_CREATE is handled before CreateEx returns, so the host has been tried by then. The
  // rectangle is provisional and stays only if a stored placement of the wrong size is ignored.
  return CreateEx(0, nullptr, title.GetString(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                  CRect(50, 50, 550, 450), nullptr, 0) != FALSE;
}

int CScriptIDEWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  m_pHost = MakeHost();
  // A host whose window fails is dropped but the creation goes on; the forwarding methods then
  // answer false. It starts hidden and without size: Layout sizes it and SetShown shows it.
  if (m_pHost && !m_pHost->CreateEx(0, nullptr, u"", WS_CHILD, CRect(0, 0, 0, 0), this, kHostID)) m_pHost.reset();
  RestorePlacement();
  Layout();
  Announce(61);
  return 0;
}

void CScriptIDEWnd::Announce(int nParam, const CString& strText) {
  if (COrvidaApp* app = IDEWndApp())
    app->DispatchAppEvent(SAppEvent(eAppEventScriptEditor, this, nParam, 0, strText.GetString(), nullptr, nullptr),
                          false);
}

// ---- what the main frame asks

bool CScriptIDEWnd::OpenFile(const CString& strPath) {
  if (!m_pHost) return false;
  // Sent before the attempt, so the event does not prove that the file was opened.
  Announce(eAppEventScriptFileOpened, strPath);
  return m_pHost->OpenFile(strPath, true);
}

bool CScriptIDEWnd::IsScriptRunning() const { return m_pHost && m_pHost->IsRunning(); }
bool CScriptIDEWnd::RunFile(const CString& strPath) { return m_pHost && m_pHost->RunFile(strPath); }
bool CScriptIDEWnd::RunPlugIn(const CString& strPath, const SExecutionContext* pContext, CString& strError) {
  return m_pHost && m_pHost->RunPlugIn(strPath, pContext, strError);
}
bool CScriptIDEWnd::Stop() { return m_pHost && m_pHost->Stop(); }

void CScriptIDEWnd::SetShown(bool bShown) {
  // Kept even without a window, so that RestorePlacement follows the wish once the window is
  // created.
  m_bShown = bShown;
  if (!m_hWnd) return;
  EnableWindow(bShown ? TRUE : FALSE);
  if (m_pHost && m_pHost->m_hWnd) m_pHost->ShowWindow(bShown ? SW_SHOW : SW_HIDE);
  ShowWindow(!bShown ? SW_HIDE : m_bMaximizeWhenShown ? SW_SHOWMAXIMIZED : SW_SHOW);
  if (bShown) {
    // Cleared only on showing; hiding the window before that leaves the maximising pending.
    m_bMaximizeWhenShown = false;
    BringWindowToTop();
  }
}

// ---- the placement

void CScriptIDEWnd::StorePlacement() {
  WINDOWPLACEMENT placement{};
  // GetWindowPlacement needs the length set beforehand.
  placement.length = sizeof(placement);
  if (!m_hWnd || !::GetWindowPlacement(m_hWnd, &placement)) return;
  VXBlob blob;
  blob.Create(sizeof(placement), reinterpret_cast<const BYTE*>(&placement));
  if (VXSettingsStore* store = VXSettingsStore::Instance()) store->SetBlobUM(IDEWndKey(), blob);
}

void CScriptIDEWnd::RestorePlacement() {
  // The structure is stored as raw bytes: three 4-byte fields, two points of 8 and a rectangle of
  // 16 make 44. Another layout would misread stored placements.
  static_assert(sizeof(WINDOWPLACEMENT) == 44);
  VXSettingsStore* store = VXSettingsStore::Instance();
  VXBlob blob;
  if (!store || !store->GetBlobUM(IDEWndKey(), blob) || blob.Size() == 0) {
    CRect place(50, 50, 600, 400);
    const CRect desktop(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    if (!desktop.IsRectEmpty()) {
      place = desktop;
      // On a 1920 by 1080 screen the window spans 100,100 to 1820,980. The fixed rectangle above
      // serves only when the screen size reads as empty.
      place.DeflateRect(kFirstOpeningMargin, kFirstOpeningMargin);
    }
    MoveWindow(&place, FALSE);
    return;
  }
  if (blob.Size() != sizeof(WINDOWPLACEMENT)) return;
  WINDOWPLACEMENT placement{};
  std::memcpy(&placement, blob.Buffer(), sizeof(placement));
  placement.length = sizeof(placement);
  // This flag would let a minimised window restore to maximised, past the handling below.
  placement.flags &= ~static_cast<UINT>(WPF_RESTORETOMAXIMIZED);
  const bool maximized = placement.showCmd == SW_SHOWMAXIMIZED;
  // Never applied as maximised: a shown window first gets its normal rectangle and is maximised by
  // the posted command, a hidden one waits for SetShown.
  placement.showCmd = maximized ? (m_bShown ? SW_SHOWNORMAL : SW_HIDE) : (m_bShown ? placement.showCmd : SW_HIDE);
  CMultiMonitor().AdjustWindowPlacement(this, placement, true);
  ::SetWindowPlacement(m_hWnd, &placement);
  if (!maximized) return;
  if (m_bShown)
    PostMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
  else
    m_bMaximizeWhenShown = true;
}

// ---- closing, layout, focus, commands

// The engine may keep the window for unsaved changes.
void CScriptIDEWnd::OnClose() {
  if (m_pHost && !m_pHost->CloseEditor()) return;
  // The default handling destroys the window, which leads to OnDestroy.
  CWnd::OnClose();
}

void CScriptIDEWnd::OnDestroy() {
  // First, while the window handle can still report its placement. The host's window is destroyed
  // before its object is released, and the event goes last, when GetHost already returns null.
  StorePlacement();
  m_bShown = false;
  if (m_pHost && m_pHost->m_hWnd) m_pHost->DestroyWindow();
  CWnd::OnDestroy();
  m_pHost.reset();
  Announce(eAppEventScriptEditorGone);
}

void CScriptIDEWnd::Layout() {
  // Size messages can arrive before the host exists, and a minimised window has no useful client
  // area to give it.
  if (!m_hWnd || IsIconic() || !m_pHost || !m_pHost->m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  if (!client.IsRectEmpty()) m_pHost->MoveWindow(&client, TRUE);
}

void CScriptIDEWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  Layout();
}

// The host covers the client area, so erasing beneath it would only flicker.
BOOL CScriptIDEWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CScriptIDEWnd::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  Announce(63);
  if (COrvidaApp* app = IDEWndApp()) app->AppContext().SetContext(kContextID);
  // Passes the keyboard on to the editor, as the frame itself takes no typing.
  if (m_pHost && m_pHost->m_hWnd) m_pHost->SetFocus();
}

BOOL CScriptIDEWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The host is asked first; commands it does not handle go to the window's own routing.
  if (m_pHost && m_pHost->m_hWnd && m_pHost->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
