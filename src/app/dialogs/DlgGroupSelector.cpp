// CDlgGroupSelector: the category selector's first slice.
#include "src/app/dialogs/DlgGroupSelector.h"

#include "src/app/panes/RKGroupTreeCtrl.h"
#include "ui/TreeCtrl.h"
#include "ui/WinCtrls.h"

// Shows the category tree in a dialog and hands back the ids selected when OK is pressed. The
// constructor makes the tree object, OnInitDialog gives it a window, loads it and applies the
// preselection, and OnOK collects the ids.
CDlgGroupSelector::CDlgGroupSelector(DWORD dwTreeStyle, const std::vector<UINT>& preselected, CWnd* pParent,
                                     const CString& strSettingsName, DWORD nFlags)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_GROUPSELECTOR", pParent),
      m_dwTreeStyle(dwTreeStyle),
      m_preselected(preselected),
      m_nFlags(nFlags),
      m_pTree(std::make_unique<CRKGroupTreeCtrl>(strSettingsName)) {
  m_strPlacementKey = strSettingsName;
}

CDlgGroupSelector::~CDlgGroupSelector() = default;

// The tree takes the place of the template's frame control.
BOOL CDlgGroupSelector::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  const CRect place = TakeControlPlace(kIDTree, CRect(8, 8, 300, 300));
  m_pTree->SetStyle(m_dwTreeStyle);
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_LINESATROOT |
                      TVS_SHOWSELALWAYS;
  // The dialog still opens without a tree; OnOK then finds no window handle and leaves the
  // selection empty.
  if (!m_pTree->Create(style, place, this, kIDTree)) return TRUE;
  m_pTree->Load(false, nullptr, 0);
  // Follows Load, since there are no items to select before it.
  if (!m_preselected.empty()) m_pTree->SelectGroups(m_preselected, true);
  return TRUE;
}

void CDlgGroupSelector::OnOK() {
  m_selected.clear();
  if (m_pTree->GetSafeHwnd()) m_pTree->GetSelectedIds(m_selected, false, true);
  CRKDialogBase::OnOK();
}
