// The variable browser's first slice (see DlgVarSel.h).
#include "src/app/dialogs/DlgVarSel.h"

#include <algorithm>

#include "engine/core/RKEngine5.h"
#include "engine/query/RKVarParser.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/settings/RKVarContext.h"
#include "ui/AfxDialog.h"

namespace {

CDlgVarSel* g_varSelRunning = nullptr;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgVarSel, CRKDialogBase)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgVarSel::CDlgVarSel(UINT nFileId, CWnd* pParent, int nMode, const CString& strSettingsName)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_VARBROWSER", pParent), m_nFileId(nFileId), m_nMode(nMode) {
  m_strPlacementKey = strSettingsName;
  m_bStorePlacement = true;
}

CDlgVarSel::~CDlgVarSel() {
  if (g_varSelRunning == this) g_varSelRunning = nullptr;
}

CDlgVarSel* CDlgVarSel::RunningForTesting() { return g_varSelRunning; }

BOOL CDlgVarSel::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  m_wndList.SubclassDlgItem(kIDList, this);
  FillList();
  LoadWindowPlacement();
  g_varSelRunning = this;
  return TRUE;
}

void CDlgVarSel::OnDestroy() {
  if (g_varSelRunning == this) g_varSelRunning = nullptr;
  CRKDialogBase::OnDestroy();
}

// One line per variable: its text, a tab and its value for the file.
void CDlgVarSel::FillList() {
  m_names.clear();
  if (!m_wndList.GetSafeHwnd()) return;
  m_wndList.ResetContent();
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  if (!engine) return;
  CRKVarContext context(engine, CRKVarContext::eContextEngine | CRKVarContext::eContextApp);
  context.SetFile(m_nFileId, true);
  std::vector<CString> names;
  context.m_parser->GetVars(names, true);
  std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const CString& name : names) {
    CString value;
    if (m_nFileId == 0 || !context.m_parser->Parse(name, value, true, false, false)) value.Empty();
    const int index = m_wndList.AddString(name + u"\t" + value);
    if (index < 0) continue;
    m_wndList.SetItemData(index, m_names.size());
    m_names.push_back(name);
  }
  if (!m_names.empty()) m_wndList.SetCurSel(0);
}

void CDlgVarSel::OnOK() {
  m_strVariable.Empty();
  const int selected = m_wndList.GetSafeHwnd() ? m_wndList.GetCurSel() : -1;
  if (selected >= 0) {
    const size_t index = static_cast<size_t>(m_wndList.GetItemData(selected));
    if (index < m_names.size()) m_strVariable = m_names[index];
  }
  CRKDialogBase::OnOK();
}
