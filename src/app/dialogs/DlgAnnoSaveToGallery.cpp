// The save-to-gallery dialog (see DlgAnnoSaveToGallery.h).
#include "src/app/dialogs/DlgAnnoSaveToGallery.h"

#include "annotations/VXAnnoRessourceManager.h"
#include "base/VXFileSystem.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxDialog.h"
#include "ui/MessageBox.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

// Shows m_strName in an edit and takes the edited name back only after it has passed the checks of
// DoDataExchange. These run in a fixed order: empty, forbidden characters, existing file, the last
// with a question to the user. The steps rely on Fail ending the exchange, so a refused name never
// reaches m_strName.
BEGIN_MESSAGE_MAP(CDlgAnnoSaveToGallery, CRKDialogBase)
ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOK)
END_MESSAGE_MAP()

CDlgAnnoSaveToGallery::CDlgAnnoSaveToGallery(CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_ANNO_SAVETOGALLERY", pParent) {
  m_bToolTips = false;
  m_bUpdateDialogControls = true;
}

BOOL CDlgAnnoSaveToGallery::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  SetDlgItemTextW(kIDName, m_strName);
  UpdateDialogControls(this, FALSE);
  return TRUE;
}

// Two dots in a row are refused anywhere in the name: "a..b" fails, "a.b" passes.
bool CDlgAnnoSaveToGallery::IsUnsafeName(const CString& strName) {
  return strName.FindOneOf(u"\\/:") >= 0 || strName.Find(u"..") >= 0;
}

void CDlgAnnoSaveToGallery::OnUpdateOK(CCmdUI* pCmdUI) {
  CWnd* name = GetDlgItem(kIDName);
  pCmdUI->Enable(name && name->GetWindowTextLength() > 0);
}

void CDlgAnnoSaveToGallery::DoDataExchange(CDataExchange* pDX) {
  CRKDialogBase::DoDataExchange(pDX);
  if (!pDX->m_bSaveAndValidate) return;
  // Names the control that Fail gives the focus back to, so it comes before the first check.
  pDX->PrepareEditCtrl(kIDName);
  CString name;
  GetDlgItemTextW(kIDName, name);
  // Enter reaches OK whatever the button's state.
  if (name.IsEmpty()) pDX->Fail();
  if (IsUnsafeName(name)) {
    ::MessageBeep(MB_ICONWARNING);
    pDX->Fail();
  }
  const CString file = VXAnnoRessourceManager::Instance().GetObjectFileName(name, true);
  if (VXFileSystem::FileExistsStatic(file)) {
    // Without a resource manager the question cannot be asked; the answer then counts as No and
    // the existing file stays.
    CRKResManager* resources = CRKResManager::Instance();
    const int answer = resources ? resources->ShowTaskDialog(u"VXR_MSG_VIEWER_ANNO_REPLACEGALLERY", this,
                                                             CRKResManager::kButtonYes | CRKResManager::kButtonNo)
                                 : IDNO;
    if (answer != IDYES) pDX->Fail();
  }
  m_strName = name;
}
