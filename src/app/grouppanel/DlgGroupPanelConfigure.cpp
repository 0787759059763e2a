// CDlgGroupPanelConfigure: the dialog of the category panel's pages.
#include "src/app/grouppanel/DlgGroupPanelConfigure.h"

#include <vector>

#include "base/TZLLogfile.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgGroupSelector.h"
#include "src/app/grouppanel/GroupWnd.h"
#include "ui/AfxDialog.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

constexpr DWORD kDlgGroupPanelSuccess = 10001;
constexpr const char16_t* kDlgGroupPanelSource = u"DlgGroupPanelConfigure";

CRKEngine5* DlgGroupPanelEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

// The category the path names; 0 for an empty or unknown path.
UINT DlgGroupPanelCategoryOf(const CString& path) {
  CRKEngine5* engine = DlgGroupPanelEngine();
  return engine && !path.IsEmpty() ? engine->GetGroup(path) : 0;
}

}  // namespace

CDlgGroupPanelConfigure::CDlgGroupPanelConfigure(CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_GROUP_PANEL_CONFIG", pParent) {}

BOOL CDlgGroupPanelConfigure::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  SetCueBanners();
  m_config.Load();
  for (int row = 0; row < kRows; ++row) FillRow(row);
  return TRUE;
}

void CDlgGroupPanelConfigure::SetCueBanners() {
  VXRMDialogData::SControlItem title, group;
  GetResData().GetControlData(u"#l_title_hint", title);
  GetResData().GetControlData(u"#l_group_hint", group);
  for (int row = 0; row < kRows; ++row) {
    SendDlgItemMessageW(kIDFirstCaption + row, EM_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(title.strText.GetString()));
    SendDlgItemMessageW(kIDFirstPath + row, EM_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(group.strText.GetString()));
  }
}

void CDlgGroupPanelConfigure::FillRow(int nRow) {
  const CGroupWndConfig::SEntry& entry = m_config.Entry(nRow + 1);
  SetDlgItemTextW(kIDFirstCaption + nRow, entry.strCaption);
  // A root that no longer exists is neither shown nor offered as checked.
  const bool known = DlgGroupPanelCategoryOf(entry.strPath) != 0;
  CheckDlgButton(kIDFirstCheck + nRow, entry.bEnabled && known ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextW(kIDFirstPath + nRow, known ? entry.strPath : CString());
  SendDlgItemMessageW(kIDFirstPath + nRow, EM_SETREADONLY, TRUE, 0);
}

// A row with an empty path still counts: its page shows the whole tree.
void CDlgGroupPanelConfigure::DoDataExchange(CDataExchange* pDX) {
  CRKDialogBase::DoDataExchange(pDX);
  if (!pDX->m_bSaveAndValidate) return;
  for (int row = 0; row < kRows; ++row) {
    CGroupWndConfig::SEntry& entry = m_config.Entry(row + 1);
    entry.bEnabled = IsDlgButtonChecked(kIDFirstCheck + row) == BST_CHECKED;
    GetDlgItemTextW(kIDFirstCaption + row, entry.strCaption);
  }
}

BOOL CDlgGroupPanelConfigure::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED && id >= kIDFirstChoose && id < kIDFirstChoose + kRows) {
    OnBtn(id - kIDFirstChoose);
    return TRUE;
  }
  return CRKDialogBase::OnCommand(wParam, lParam);
}

void CDlgGroupPanelConfigure::OnBtn(int nRow) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDlgGroupPanelConfigure::OnBtn", __LINE__,
                                  kDlgGroupPanelSource);
  std::vector<UINT> preselected;
  if (const UINT current = DlgGroupPanelCategoryOf(m_config.Entry(nRow + 1).strPath)) preselected.push_back(current);
  CTZLLogfile* log = COrvidaApp::CurrentLog();
  if (log) log->AddInformal(u"CDlgGroupPanelConfigure::PrepareDialog", 50, __LINE__, kDlgGroupPanelSource);
  CDlgGroupSelector selector(kSelectorStyle, preselected, this, kSelectorSettings);
  if (selector.DoModal() != IDOK) return;
  if (log) log->AddInformal(u"CDlgGroupPanelConfigure::Dialog closed", 50, __LINE__, kDlgGroupPanelSource);
  if (!selector.GetSelectedIds().empty()) TakeCategory(nRow, selector.GetSelectedIds().front());
}

void CDlgGroupPanelConfigure::TakeCategory(int nRow, UINT nCategoryId) {
  CRKEngine5* engine = DlgGroupPanelEngine();
  CString path;
  if (!engine || engine->GetFullGroupName(nCategoryId, path) != kDlgGroupPanelSuccess) return;
  CGroupWndConfig::SEntry& entry = m_config.Entry(nRow + 1);
  entry.strPath = path;
  SetDlgItemTextW(kIDFirstPath + nRow, path);
  CString caption;
  GetDlgItemTextW(kIDFirstCaption + nRow, caption);
  CRKGroup5 category;
  if (!caption.IsEmpty() || engine->GetGroup(nCategoryId, &category) != kDlgGroupPanelSuccess) return;
  entry.strCaption = category.Name();
  SetDlgItemTextW(kIDFirstCaption + nRow, entry.strCaption);
}

void CDlgGroupPanelConfigure::OnOK() {
  CRKDialogBase::OnOK();
  m_config.Save();
  SAppEvent event(CGroupWnd::kApplicationEventConfig, this, 0, 0, nullptr, nullptr, nullptr);
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->DispatchAppEvent(event, false);
}
