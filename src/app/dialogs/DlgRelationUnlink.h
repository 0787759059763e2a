#pragma once
// CDlgRelationUnlink: the modal dialog in which the user picks the
// relation definitions whose manual version links are removed, when a
// file is linked by hand under more than one. The offered definitions
// show by name in a check list, all unchecked; an id that names no
// definition is left out. OK is enabled while an entry is checked; after
// OK the chosen ids are the checked entries from the top down.
//
// GUI thread only. Error rule: a template that cannot be made ends DoModal
// with -1; after Cancel the chosen list stays empty.
#include <vector>

#include "src/app/controls/RKDialogBase.h"
#include "ui/AfxCtrls.h"
#include "win32/WinString.h"

class CDlgRelationUnlink : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 414;
  static constexpr int kIDList = 1116;

  CDlgRelationUnlink(std::vector<UINT> offered, CWnd* pParent);
  ~CDlgRelationUnlink() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  const std::vector<UINT>& GetChosen() const { return m_chosen; }
  CCheckListBox& GetList() { return m_wndList; }
  // The dialog while it is open, else null.
  static CDlgRelationUnlink* OpenForTesting() { return s_pOpen; }

 protected:
  void OnCheckChange();
  DECLARE_MESSAGE_MAP()

 private:
  bool AnyChecked() const;

  const std::vector<UINT> m_offered;
  std::vector<UINT> m_chosen;
  CCheckListBox m_wndList;
  static CDlgRelationUnlink* s_pOpen;
};
