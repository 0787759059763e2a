// CDialog: creation from a template with the window's messages coming to
// the object, the modal loop of DoModal, and the dialog's default commands.
// Data exchange lives in DataExchange.cpp.
#include <optional>

#include "dialogmgr/DialogManager.h"
#include "ui/AfxDialog.h"
#include "ui/Mouse.h"
#include "user/PreTranslate.h"
#include "win32/GlobalMemory.h"
#include "win32/ScopeExit.h"

// Creates dialog windows from templates and binds them to their CDialog, modeless through the
// Create calls and modal through DoModal. These paths meet in CreateFromTemplate, which attaches
// the object to the window during creation. DoModal then pumps messages until EndDialog clears
// m_bContinueModal, the window goes or WM_QUIT arrives, and returns m_nModalResult.
// InitModalIndirect has to come before DoModal when the template is a memory block. OK, Cancel and
// help commands arrive through the message map, and PreTranslateMessage supplies the keyboard
// navigation.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEW(nIDTemplate)), m_pParentWnd(pParentWnd) {
  m_nIDHelp = nIDTemplate;
}

CDialog::CDialog(LPCWSTR lpszTemplateName, CWnd* pParentWnd) : m_pParentWnd(pParentWnd) {
  // An integer ID travels in the pointer's value and must not be read as text:
  // MAKEINTRESOURCEW(130) yields help ID 130 here. Null also takes this branch and leaves no name,
  // so DoModal then looks for a block from InitModalIndirect.
  if (IS_INTRESOURCE(lpszTemplateName)) {
    m_lpszTemplateName = lpszTemplateName;
    m_nIDHelp = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
  } else if (lpszTemplateName) {
    // The name is copied because DoModal reads it later, when the caller's buffer may be gone.
    m_strTemplateName = lpszTemplateName;
    m_lpszTemplateName = m_strTemplateName.GetString();
  }
}

CDialog::~CDialog() = default;

// ---- creation

namespace {
// The window a dialog without a parent belongs to: the main window's
// top-level window, unless it is the dialog itself.
HWND DialogOwnerOf(const CWnd* parent, const CWnd* self) {
  if (parent) return parent->GetSafeHwnd();
  CWnd* main = AfxGetMainWnd();
  HWND owner = main ? main->GetSafeHwnd() : nullptr;
  if (owner) owner = ::GetAncestor(owner, GA_ROOT);
  return owner == self->GetSafeHwnd() ? nullptr : owner;
}
}  // namespace

BOOL CDialog::CreateFromTemplate(const void* bytes, size_t size, HINSTANCE module, CWnd* pParentWnd) {
  if (m_hWnd) return FALSE;
  m_pParentWnd = pParentWnd;
  HWND made = plat::ui::CreateDialogFromTemplate(module, bytes, size, DialogOwnerOf(pParentWnd, this), nullptr, 0,
                                                 [this](HWND dialog) { SubclassWindow(dialog); });
  return made ? TRUE : FALSE;
}

BOOL CDialog::Create(LPCWSTR lpszTemplateName, CWnd* pParentWnd) {
  size_t size = 0;
  HINSTANCE module = nullptr;
  const void* bytes = plat::ui::FindDialogTemplate(nullptr, lpszTemplateName, &size, &module);
  if (!bytes) return FALSE;
  if (IS_INTRESOURCE(lpszTemplateName)) {
    m_lpszTemplateName = lpszTemplateName;
    if (!m_nIDHelp) m_nIDHelp = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
  }
  return CreateFromTemplate(bytes, size, module, pParentWnd);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return Create(MAKEINTRESOURCEW(nIDTemplate), pParentWnd); }

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEW lpDialogTemplate, CWnd* pParentWnd, void*) {
  return CreateFromTemplate(lpDialogTemplate, plat::RegisteredResourceExtent(lpDialogTemplate), nullptr, pParentWnd);
}

BOOL CDialog::CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd) {
  const void* bytes = hDialogTemplate ? GlobalLock(hDialogTemplate) : nullptr;
  if (!bytes) return FALSE;
  const BOOL made = CreateFromTemplate(bytes, GlobalSize(hDialogTemplate), nullptr, pParentWnd);
  GlobalUnlock(hDialogTemplate);
  return made;
}

// ---- the modal run

HWND CDialog::OwnerForModal() const { return DialogOwnerOf(m_pParentWnd, this); }

namespace {

// One message of the modal loop through the thread's pump; false at
// WM_QUIT, whose code is then in *quitCode.
bool DialogPumpModal(WPARAM* quitCode) {
  if (CWinThread* thread = AfxGetThread()) {
    if (thread->PumpMessage()) return true;
    *quitCode = thread->m_msgCur.wParam;
    return false;
  }
  MSG msg{};
  const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
  if (!got || got == -1) {
    *quitCode = msg.wParam;
    return false;
  }
  if (!plat::ui::detail::PreTranslateThroughWindows(&msg)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return true;
}

// Whether a message ends the idle time (repaints and moves of nothing do not).
bool DialogEndsIdle(const MSG& msg) {
  if (CWinThread* thread = AfxGetThread()) return thread->IsIdleMessage(const_cast<MSG*>(&msg)) != FALSE;
  return msg.message != WM_PAINT;
}

// A scripted answer is a click of its button, posted so that the dialog's
// own loop handles it after everything its opening posted.
void DialogAnswerFromScript(CDialog& dialog) {
  CString caption;
  dialog.GetWindowText(caption);
  const std::optional<int> answer = plat::ui::detail::ScriptedDialogAnswer(caption.GetString());
  if (!answer) return;
  const HWND button = ::GetDlgItem(dialog.m_hWnd, *answer);
  ::PostMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(*answer), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

}  // namespace

int CDialog::RunModalLoop() {
  bool idle = true;
  LONG idleCount = 0;
  MSG waiting{};
  while (m_bContinueModal && m_hWnd) {
    // Idle phase: while the queue is empty, WM_KICKIDLE goes out with counts 0, 1, 2 and so on
    // until a handler returns 0. The flag and the window are tested each time because a handler
    // may end or destroy the dialog.
    while (idle && m_bContinueModal && m_hWnd && !::PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE))
      if (!SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++)) idle = false;
    while (m_bContinueModal && m_hWnd) {
      WPARAM quitCode = 0;
      if (!DialogPumpModal(&quitCode)) {
        // The pump has taken WM_QUIT off the queue, so its code is kept for DoModal to post again.
        m_quitDuringModal = true;
        m_quitCode = quitCode;
        m_bContinueModal = false;
        m_nModalResult = -1;
        break;
      }
      if (DialogEndsIdle(*CWnd::GetCurrentMessage())) {
        idle = true;
        idleCount = 0;
      }
      if (!::PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE)) break;
    }
  }
  return m_nModalResult;
}

BOOL CDialog::InitModalIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd) {
  if (!hDialogTemplate) return FALSE;
  // The handle is stored without a copy, so the block must stay valid until DoModal returns. The
  // name is cleared because DoModal prefers a name to a block.
  m_hDialogTemplate = hDialogTemplate;
  m_lpszTemplateName = nullptr;
  if (pParentWnd) m_pParentWnd = pParentWnd;
  return TRUE;
}

INT_PTR CDialog::DoModal() {
  size_t size = 0;
  HINSTANCE module = nullptr;
  const void* bytes =
      m_lpszTemplateName ? plat::ui::FindDialogTemplate(nullptr, m_lpszTemplateName, &size, &module) : nullptr;
  // The block stays locked for the run: the template is read as it is made.
  const bool fromBlock = !bytes && !m_lpszTemplateName && m_hDialogTemplate;
  if (fromBlock) {
    bytes = GlobalLock(m_hDialogTemplate);
    size = GlobalSize(m_hDialogTemplate);
  }
  const auto unlock = plat::MakeScopeExit([&] {
    if (fromBlock && bytes) GlobalUnlock(m_hDialogTemplate);
  });
  if (!bytes) return -1;
  HWND owner = OwnerForModal();
  // Remembers whether this run did the disabling, so that an owner already disabled, say by
  // another modal dialog, is not enabled by the failure path below.
  const bool disableOwner = owner && ::IsWindowEnabled(owner);
  if (disableOwner) ::EnableWindow(owner, FALSE);
  // Set before creation: OnInitDialog runs inside CreateFromTemplate and may call EndDialog.
  // Resetting the flag and result afterwards would lose that answer; as it stands the dialog is
  // then not shown, and the loop returns at once with the result.
  m_bContinueModal = true;
  m_quitDuringModal = false;
  m_nModalResult = -1;
  if (!CreateFromTemplate(bytes, size, module, m_pParentWnd)) {
    if (disableOwner) ::EnableWindow(owner, TRUE);
    m_bContinueModal = false;
    return -1;
  }
  if (auto state = plat::ui::detail::DialogStateOf(m_hWnd)) state->modal = true;
  if (m_bContinueModal) ShowWindow(SW_SHOWNORMAL);
  if (m_bContinueModal) DialogAnswerFromScript(*this);
  RunModalLoop();
  plat::ui::detail::FinishModalRun(m_hWnd, owner, disableOwner);
  DestroyWindow();
  // The program was asked to quit while the dialog ran: its own loop hears it.
  if (m_quitDuringModal) ::PostQuitMessage(static_cast<int>(m_quitCode));
  return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
  // Records the answer and stops the loop; destroying the window is left to DoModal, after the
  // calling handler has returned.
  m_nModalResult = nResult;
  m_bContinueModal = false;
  if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

// ---- the default handlers

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

// Fills the controls from the members. TRUE asks the dialog manager to set the initial focus; an
// override that sets the focus itself returns FALSE.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // Controls go to the members first, and failed validation keeps the dialog open. OnCancel makes
  // no such call, so the members stay as they were.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::OnCommandHelp(WPARAM, LPARAM lParam) {
  if (!m_nIDHelp) return FALSE;
  // A zero lParam means the sender named no topic: dialog 130 then asks for HID_BASE_RESOURCE +
  // 130.
  if (!lParam) lParam = static_cast<LPARAM>(HID_BASE_RESOURCE + m_nIDHelp);
  if (CWinApp* app = AfxGetApp()) app->WinHelpInternal(static_cast<DWORD_PTR>(lParam));
  return TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (!m_hWnd || !pMsg) return FALSE;
  const bool input = (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) ||
                     (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST);
  if (!input || (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))) return FALSE;
  // TRUE means IsDialogMessageW has already translated and dispatched the message, so the pump
  // must not dispatch it again.
  return ::IsDialogMessageW(m_hWnd, pMsg);
}

// ---- the controls

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (m_hWnd && pWndCtrl && pWndCtrl->m_hWnd)
    ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), TRUE);
}

// With lParam 0, wParam is a direction: 0 for the next control, 1 for the previous.
void CDialog::NextDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
void CDialog::SetDefID(UINT nID) { ::SendMessageW(m_hWnd, DM_SETDEFID, nID, 0); }
// The low word is the button's ID and the high word DC_HASDEFID; the result is 0 when there is no
// default button.
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessageW(m_hWnd, DM_GETDEFID, 0, 0)); }
void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }
