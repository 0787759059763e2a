#pragma once
// CDlgFavsChooser: the modal dialog in which the user picks and orders the
// favourite sets a favourites container shows as tabs. The list checks the
// sets shown so far, first and in their order, then offers every other set
// of the engine unchecked, in the engine's order; after OK the set ids are
// the checked entries from top to bottom. A preselected set the engine no
// longer has is dropped without a word.
//
// GUI thread only. Error rule: a template that cannot be made ends DoModal
// with -1; an engine that cannot list its sets leaves the list empty.
#include <vector>

#include "src/app/controls/RKDialogBase.h"
#include "ui/AfxCtrls.h"
#include "win32/WinString.h"

class CDlgFavsChooser : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 173;
  static constexpr int kIDList = 1124;

  CDlgFavsChooser(std::vector<UINT> setIds, CWnd* pParent);
  ~CDlgFavsChooser() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  // The preselection before OK, the choice after it.
  const std::vector<UINT>& GetSetIds() const { return m_setIds; }
  CCheckListBox& GetList() { return m_wndList; }

 private:
  void AddEntry(UINT nSetID, const CString& strName, bool bChecked);

  std::vector<UINT> m_setIds;
  CCheckListBox m_wndList;
};
