#pragma once
// CDlgGroupSelector: the modal category selector, first slice. It shows the
// database's category tree (CRKGroupTreeCtrl, with the tree style given)
// with the preselected categories selected; after OK the selected category
// ids (special nodes left out) are in GetSelectedIds. The settings name
// keeps the dialog's size and place ("dialogs.base.wp." + name) and names
// the tree's settings.
//
// GUI thread only. Error rule: nothing throws; a tree that cannot be made
// leaves the dialog empty (OK then selects nothing); a template that
// cannot be made ends DoModal with -1.
#include <memory>
#include <vector>

#include "src/app/controls/RKDialogBase.h"

class CRKGroupTreeCtrl;

class CDlgGroupSelector : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 2701;
  static constexpr int kIDTree = 1001;

  // The preselection holds category ids (object type 4); nFlags is kept for
  // the complete dialog and changes nothing here.
  CDlgGroupSelector(DWORD dwTreeStyle, const std::vector<UINT>& preselected, CWnd* pParent,
                    const CString& strSettingsName, DWORD nFlags = 0);
  ~CDlgGroupSelector() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  const std::vector<UINT>& GetSelectedIds() const { return m_selected; }
  CRKGroupTreeCtrl* GetTree() const { return m_pTree.get(); }

 private:
  DWORD m_dwTreeStyle;
  std::vector<UINT> m_preselected;
  DWORD m_nFlags;
  std::unique_ptr<CRKGroupTreeCtrl> m_pTree;
  std::vector<UINT> m_selected;
};
