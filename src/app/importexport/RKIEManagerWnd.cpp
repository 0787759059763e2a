// CRKIEManagerWnd (RKIEManagerWnd.h).
#include "src/app/importexport/RKIEManagerWnd.h"

#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/importexport/RKIEManager.h"

namespace {

constexpr int kIEWndDialogWidth = 300;

}  // namespace

CRKIEManagerWnd::CRKIEManagerWnd(CRKIEManager* manager) : m_pManager(manager) {}

CRKIEManagerWnd::~CRKIEManagerWnd() {
  if (m_dialog && m_dialog->GetSafeHwnd()) m_dialog->DestroyWindow();
  m_dialog.reset();
  if (m_hWnd) DestroyWindow();
}

bool CRKIEManagerWnd::ShowProgressDialog(bool progressBar, bool marquee, bool cancellable) {
  if (m_dialog && m_dialog->GetSafeHwnd()) m_dialog->DestroyWindow();
  // A top-level dialog over the main window that reports here: this window
  // is hidden, so the dialog cannot be its child.
  CWnd* over = GetParent() ? GetParent() : AfxGetMainWnd();
  m_dialog = std::make_unique<CRKProgressDialog>(over, cancellable);
  m_dialog->SetOwner(this);
  m_dialog->SetWidth(kIEWndDialogWidth);
  m_dialog->ShowProgressBar(progressBar || marquee, marquee);
  m_dialog->SetPos(0);
  m_dialog->EnableEstimate(!marquee);
  if (!m_dialog->CreateModeless()) {
    m_dialog.reset();
    return false;
  }
  return true;
}

LRESULT CRKIEManagerWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == CRKProgressDialog::s_nMessage) return OnProgressDialogMsg(wParam);
  return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CRKIEManagerWnd::OnProgressDialogMsg(WPARAM code) {
  if (!m_dialog) return 0;
  switch (code) {
    case CRKProgressDialog::kMsgCancel:
      // The run may not ask again before the window goes: it hears the cancel now.
      if (m_pManager) m_pManager->OnDialogCancelled();
      [[fallthrough]];
    case CRKProgressDialog::kMsgButton:
      if (m_dialog->GetSafeHwnd()) m_dialog->DestroyWindow();
      break;
    case CRKProgressDialog::kMsgDestroyed:
      if (!m_dialog->GetSafeHwnd()) m_dialog.reset();
      break;
    default:
      break;
  }
  return 0;
}
