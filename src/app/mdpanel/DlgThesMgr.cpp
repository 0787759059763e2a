// The thesaurus manager's dialog (see DlgThesMgr.h).
#include "src/app/mdpanel/DlgThesMgr.h"

#include "src/app/application/OrvidaApp.h"
#include "src/app/mdpanel/ThesMgrWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxDialog.h"
#include "ui/WinUser.h"

namespace {

// Hosts the thesaurus manager window in a dialog and decides when its edits are committed or
// dropped. The window object is made with the dialog but gets its window only in OnInitDialog, so
// the handlers check for a window handle before they rely on it. Commands and idle updates are
// passed on to it by hand. OK and a Cancel answered with Yes both go through Commit, and a failed
// commit leaves the dialog open.
constexpr int kDlgThesMgrYes = 6, kDlgThesMgrNo = 7;

// Null when the running application is not a COrvidaApp; the manager is then built with a null
// engine.
CRKEngine5* DlgThesMgrEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgThesMgr, CRKDialogBase)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

CDlgThesMgr::CDlgThesMgr(const CString& strEntryID, const CString& strLangID, CWnd*)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_MBTHESMGR", nullptr),
      m_pManager(std::make_unique<CThesMgrWnd>(DlgThesMgrEngine(), strEntryID, strLangID)) {
  // The key must be in place before OnInitDialog loads the placement.
  m_strPlacementKey = kPlacementKey;
  m_bStorePlacement = true;
  m_bUpdateDialogControls = true;
}

// The window is destroyed while its object and the dialog's own window wrapper still exist.
CDlgThesMgr::~CDlgThesMgr() {
  if (m_pManager && m_pManager->GetSafeHwnd()) m_pManager->DestroyWindow();
  m_pManager.reset();
}

BOOL CDlgThesMgr::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  CRect place;
  if (CWnd* placeholder = GetDlgItem(kIDPlaceholder)) {
    placeholder->GetWindowRect(&place);
    ScreenToClient(&place);
    placeholder->ShowWindow(SW_HIDE);
  } else {
    GetClientRect(&place);
  }
  // Gives the same DoModal result as a template that cannot be made.
  if (!m_pManager->Create(place, this, CThesMgrWnd::kControlID)) {
    EndDialog(-1);
    return TRUE;
  }
  // The manager is tied to both corners and grows with the dialog; the buttons are tied to one and
  // only move. The anchors are set before the placement is loaded, as that may change the dialog's
  // size.
  SetResize(CThesMgrWnd::kControlID, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(IDOK, XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(IDCANCEL, XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT);
  m_pManager->SetFocus();
  LoadWindowPlacement();
  // FALSE keeps the focus just given to the manager; TRUE would let Windows move it to the first
  // control.
  return FALSE;
}

bool CDlgThesMgr::ManagerHasFocus() const {
  const HWND focus = ::GetFocus();
  // IsChild is false for the window itself, hence the separate comparison.
  return m_pManager && m_pManager->GetSafeHwnd() && focus &&
         (focus == m_pManager->m_hWnd || ::IsChild(m_pManager->m_hWnd, focus));
}

// A command the manager does not handle, or that comes while the focus is elsewhere, takes the
// dialog's normal route.
BOOL CDlgThesMgr::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (ManagerHasFocus() && m_pManager->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CRKDialogBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// MFC sends WM_KICKIDLE in a modal dialog's idle time. No frame window updates the manager's
// command states here, so they are refreshed from this handler; TRUE disables items without a
// handler.
LRESULT CDlgThesMgr::OnKickIdle(WPARAM, LPARAM) {
  if (m_pManager && m_pManager->GetSafeHwnd()) m_pManager->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
  return 0;
}

// The edits stay in the open dialog when the database refuses them: the
// user can try again, or cancel and discard them knowingly.
bool CDlgThesMgr::Commit() {
  if (m_pManager->CommitChanges()) return true;
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->ShowTaskDialog(u"VXR_MSG_THESAURUS_COMMIT_FAILED", this, CRKResManager::kButtonOK);
  return false;
}

void CDlgThesMgr::OnOK() {
  if (!m_pManager->GetSafeHwnd() || Commit()) CRKDialogBase::OnOK();
}

void CDlgThesMgr::OnCancel() {
  if (!m_pManager->GetSafeHwnd() || !m_pManager->IsModified()) {
    CRKDialogBase::OnCancel();
    return;
  }
  // Without a resource manager nobody can be asked, and the answer counts as No: the edits are
  // discarded and the dialog closes.
  CRKResManager* resources = CRKResManager::Instance();
  const int answer = resources ? resources->ShowTaskDialog(u"VXR_MSG_THESAURUS_EDIT_SAVE", this,
                                                           CRKResManager::kButtonYes | CRKResManager::kButtonNo |
                                                               CRKResManager::kButtonCancel)
                               : kDlgThesMgrNo;
  if (answer == kDlgThesMgrYes) {
    // A failed commit closes nothing, so the edits remain. Any answer other than Yes or No also
    // leaves the dialog open.
    if (Commit()) CRKDialogBase::OnCancel();
  } else if (answer == kDlgThesMgrNo) {
    CRKDialogBase::OnCancel();
  }
}
