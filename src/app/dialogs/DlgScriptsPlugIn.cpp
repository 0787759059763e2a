// The script plug-in dialog (see DlgScriptsPlugIn.h).
#include "src/app/dialogs/DlgScriptsPlugIn.h"

#include <algorithm>
#include <utility>

#include "resources/VXRMDialogData.h"
#include "ui/WinCtrls.h"

BEGIN_MESSAGE_MAP(CDlgScriptsPlugIn, CRKDialogBase)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgScriptsPlugIn* CDlgScriptsPlugIn::s_pOpen = nullptr;

CDlgScriptsPlugIn::CDlgScriptsPlugIn(CRKScriptManager::PScriptInfo script, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_SCRIPTS_PLUGIN", pParent),
      m_script(script ? std::move(script) : std::make_shared<CRKScriptManager::SScriptInfo>()) {}

CDlgScriptsPlugIn::~CDlgScriptsPlugIn() {
  if (s_pOpen == this) s_pOpen = nullptr;
  if (m_wndFormats.GetSafeHwnd()) m_wndFormats.DestroyWindow();
}

BOOL CDlgScriptsPlugIn::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  SetDlgItemTextW(kIDVersion, m_script->PlugInVersion.IsEmpty() ? CString(u"1.0") : m_script->PlugInVersion);
  SetDlgItemTextW(kIDIcon, m_script->IconFileName);
  FillFormats();
  s_pOpen = this;
  return TRUE;
}

void CDlgScriptsPlugIn::OnDestroy() {
  if (s_pOpen == this) s_pOpen = nullptr;
  CRKDialogBase::OnDestroy();
}

void CDlgScriptsPlugIn::FillFormats() {
  if (!m_wndFormats.SubclassDlgItem(kIDFormats, this)) return;
  m_wndFormats.SetCheckStyle(BS_AUTOCHECKBOX);
  m_values.clear();
  std::vector<VXRMDialogData::SListDataItem> items;
  GetResData().GetListData(kFormatsList, items);
  const std::vector<CString>& dropped = m_script->DropObjects;
  for (const VXRMDialogData::SListDataItem& item : items) {
    const int index = m_wndFormats.AddString(item.strText);
    if (index < 0) continue;
    m_values.push_back(item.strKey);
    const bool held = std::find(dropped.begin(), dropped.end(), item.strKey) != dropped.end();
    m_wndFormats.SetCheck(index, held ? BST_CHECKED : BST_UNCHECKED);
  }
}

CString CDlgScriptsPlugIn::IconFileName(const CString& strTyped) {
  int start = 0;
  for (int i = 0; i < strTyped.GetLength(); ++i)
    if (strTyped[i] == u'\\' || strTyped[i] == u'/' || strTyped[i] == u':') start = i + 1;
  return strTyped.Mid(start);
}

void CDlgScriptsPlugIn::DoDataExchange(CDataExchange* pDX) {
  CRKDialogBase::DoDataExchange(pDX);
  if (!pDX->m_bSaveAndValidate) return;
  CRKScriptManager::SScriptInfo& script = *m_script;
  script.Flags |= CRKScriptManager::kPlugInMask;
  GetDlgItemTextW(kIDVersion, script.PlugInVersion);
  CString icon;
  GetDlgItemTextW(kIDIcon, icon);
  script.IconFileName = IconFileName(icon);
  script.DropObjects.clear();
  for (int i = 0; m_wndFormats.GetSafeHwnd() && i < m_wndFormats.GetCount(); ++i)
    if (m_wndFormats.GetCheck(i) == BST_CHECKED && static_cast<size_t>(i) < m_values.size())
      script.DropObjects.push_back(m_values[static_cast<size_t>(i)]);
}
