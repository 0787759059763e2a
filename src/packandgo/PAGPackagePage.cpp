// CPAGPackagePage: the package field, its file dialog and the use-last box
// of the restore and verify pages (PAGPackagePage.h).
#include "src/packandgo/PAGPackagePage.h"

#include "base/VXFileSystem.h"
#include "sq/VXSettingsStore.h"
#include "src/packandgo/RKPaG.h"
#include "ui/AfxDlgs.h"
#include "ui/MessageBox.h"

BEGIN_MESSAGE_MAP(CPAGPackagePage, CPAGDlgBase)
ON_BN_CLICKED(CPAGPackagePage::kBrowsePackage, OnBrowsePackage)
ON_BN_CLICKED(CPAGPackagePage::kUseLast, OnUseLast)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPAGPackagePage::CPAGPackagePage(UINT nTemplateID, const CString& strResManagerID, CRKPaG* engine,
                                 const char16_t* useLastKey)
    : CPAGDlgBase(nTemplateID, strResManagerID), m_pEngine(engine), m_useLastKey(useLastKey) {}

void CPAGPackagePage::DoDataExchange(CDataExchange* pDX) {
  CPAGDlgBase::DoDataExchange(pDX);
  DDX_Control(pDX, kPackage, m_editPackage);
  DDX_Control(pDX, kUseLast, m_checkUseLast);
}

BOOL CPAGPackagePage::OnInitDialog() {
  CPAGDlgBase::OnInitDialog();
  ShowHeader();
  m_editPackage.SetCueBanner(PageText(u"cue.package"), TRUE);
  SetResize(kHeaderControl, 0, 0, 1, 0);
  SetResize(kPackage, 0, 0, 1, 0);
  SetResize(kBrowsePackage, 1, 0, 1, 0);
  SetUpOwnControls();
  VXSettingsStore* store = VXSettingsStore::Instance();
  const bool useLast = store && store->IsOpen() && store->GetInt32UM(m_useLastKey, 0) != 0;
  m_checkUseLast.SetCheck(useLast ? BST_CHECKED : BST_UNCHECKED);
  // At the start the last package is shown even when it is gone: the user
  // sees what would be used.
  CString package = m_pEngine ? EnginePackage() : CString();
  if (const CString last = LastPackage(); (useLast || package.IsEmpty()) && !last.IsEmpty()) package = last;
  m_editPackage.SetWindowText(ShownPath(package));
  return TRUE;
}

CString CPAGPackagePage::PackageText() const {
  CString text;
  if (m_editPackage.GetSafeHwnd()) m_editPackage.GetWindowText(text);
  return TypedPath(text);
}

void CPAGPackagePage::OnPageActivated() {
  if (m_checkUseLast.GetCheck() != BST_CHECKED) return;
  const CString last = LastPackage();
  if (!last.IsEmpty() && VXFileSystem::FileExistsStatic(last)) m_editPackage.SetWindowText(ShownPath(last));
}

void CPAGPackagePage::OnBrowsePackage() {
  CFileDialog dialog(TRUE, BaseText(u"defext"), nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, BaseText(u"filemask"),
                     this);
  if (dialog.DoModal() != IDOK) return;
  m_checkUseLast.SetCheck(BST_UNCHECKED);
  m_editPackage.SetWindowText(ShownPath(dialog.GetPathName()));
}

void CPAGPackagePage::OnUseLast() {
  if (m_checkUseLast.GetCheck() != BST_CHECKED) return;
  const CString last = LastPackage();
  if (last.IsEmpty()) {
    ::MessageBeep(0xFFFFFFFF);
    return;
  }
  m_editPackage.SetWindowText(ShownPath(last));
}

void CPAGPackagePage::OnDestroy() {
  if (VXSettingsStore* store = VXSettingsStore::Instance(); store && store->IsOpen())
    store->SetInt32UM(m_useLastKey, m_checkUseLast.GetCheck() == BST_CHECKED ? 1 : 0);
  CPAGDlgBase::OnDestroy();
}
