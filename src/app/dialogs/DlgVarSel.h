#pragma once
// CDlgVarSel: the modal variable browser, first slice. It lists the
// variables of the engine's file context and the application's context,
// each with its value for the focused file (none: 0, the values a parse
// gives without a file); after OK GetVariable answers the chosen
// variable's text with its braces ("{file.name}"). The mode is kept for
// the complete browser and changes nothing here; the settings name keeps
// the dialog's size and place.
//
// GUI thread only. Error rule: nothing throws; without an engine the list
// is empty and OK chooses nothing; a template that cannot be made ends
// DoModal with -1.
#include <vector>

#include "src/app/controls/RKDialogBase.h"
#include "ui/AfxCtrls.h"

class CDlgVarSel : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 2702;
  static constexpr int kIDList = 1001;

  CDlgVarSel(UINT nFileId, CWnd* pParent, int nMode, const CString& strSettingsName);
  ~CDlgVarSel() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The chosen variable after OK; empty otherwise.
  const CString& GetVariable() const { return m_strVariable; }
  int GetMode() const { return m_nMode; }
  CListBox& GetList() { return m_wndList; }
  // The variable names listed, in list order, with their braces.
  const std::vector<CString>& GetNames() const { return m_names; }
  // The browser whose modal run is going on, or null.
  static CDlgVarSel* RunningForTesting();

 protected:
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void FillList();

  const UINT m_nFileId;
  const int m_nMode;
  CListBox m_wndList;
  std::vector<CString> m_names;
  CString m_strVariable;
};
