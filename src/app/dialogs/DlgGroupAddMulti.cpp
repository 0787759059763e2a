// The add-several-categories dialog (see DlgGroupAddMulti.h).
#include "src/app/dialogs/DlgGroupAddMulti.h"

#include "base/VXStringHelper.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxDialog.h"
#include "ui/WinUser.h"

namespace {

constexpr DWORD kDlgGroupAddMultiSuccess = 10001;

}  // namespace

CDlgGroupAddMulti::CDlgGroupAddMulti(UINT nCategoryId, DWORD dwOptions, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_GROUP_ADDMULTI", pParent),
      m_nCategoryId(nCategoryId),
      m_dwOptions(dwOptions) {}

CDlgGroupAddMulti::~CDlgGroupAddMulti() = default;

CRKEngine5* CDlgGroupAddMulti::Engine() const {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

BOOL CDlgGroupAddMulti::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  const bool children = (m_dwOptions & eOptionChildren) != 0;
  CheckDlgButton(kIDChild, children ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kIDSibling, children ? BST_UNCHECKED : BST_CHECKED);
  if (CWnd* child = GetDlgItem(kIDChild)) child->EnableWindow(children);
  if (CWnd* sibling = GetDlgItem(kIDSibling)) sibling->EnableWindow((m_dwOptions & eOptionSiblings) != 0);
  if (CWnd* inherit = GetDlgItem(kIDInherit)) {
    const bool shown = (m_dwOptions & eOptionInherit) != 0;
    inherit->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    inherit->EnableWindow(shown);
  }
  return TRUE;
}

std::vector<CString> CDlgGroupAddMulti::SplitEntries(const CString& text) {
  std::vector<CString> entries;
  VXStringHelper::Tokenize(text, entries, u';', u'\\', false, false);
  return entries;
}

std::vector<CString> CDlgGroupAddMulti::SplitPath(const CString& entry) {
  std::vector<CString> names;
  VXStringHelper::Tokenize(entry, names, u'|', u'"', false, false);
  return names;
}

void CDlgGroupAddMulti::DoDataExchange(CDataExchange* pDX) {
  CRKDialogBase::DoDataExchange(pDX);
  if (!pDX->m_bSaveAndValidate) return;
  pDX->PrepareEditCtrl(kIDNames);
  if (!ValidateNames()) pDX->Fail();
  m_bChild = IsDlgButtonChecked(kIDChild) == BST_CHECKED;
  m_bInherit = IsDlgButtonChecked(kIDInherit) == BST_CHECKED;
}

bool CDlgGroupAddMulti::ValidateNames() {
  m_names.clear();
  CRKEngine5* engine = Engine();
  if (!engine) return false;
  CString text;
  if (CWnd* edit = GetDlgItem(kIDNames)) edit->GetWindowText(text);
  UINT parent = m_nCategoryId;
  if (IsDlgButtonChecked(kIDChild) != BST_CHECKED) {
    CRKGroup5 record;
    if (engine->GetGroup(m_nCategoryId, &record) != kDlgGroupAddMultiSuccess) return false;
    parent = record.Parent();
  }
  m_names = SplitEntries(text);
  if (m_names.empty()) return false;
  bool valid = true;
  for (const CString& entry : m_names) {
    const std::vector<CString> path = SplitPath(entry);
    bool refused = path.empty();
    for (size_t i = 0; i < path.size() && !refused; ++i) {
      const std::u16string name(path[i].GetString());
      refused = (i == 0 ? engine->IsValidGroupName(name, parent) : engine->IsValidGroupName(name)) !=
                kDlgGroupAddMultiSuccess;
    }
    if (!refused) continue;
    valid = false;
    if (CRKResManager* resources = CRKResManager::Instance())
      resources->ShowTaskDialog(u"VXR_MSG_CATEGORY_INVALIDNAME", this, CRKResManager::kButtonOK);
  }
  return valid;
}
