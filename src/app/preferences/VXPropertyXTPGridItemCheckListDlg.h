#pragma once
// VXPropertyXTPGridItemCheckListDlg: the small resizable dialog in which a
// string-choice row that allows several choices is edited: one check box
// per choice of the property's schema, in schema order, checked when the
// property's selection holds a choice of the same text and data value (two
// choices of one text are told apart by their data). OK replaces the
// selection with the checked choices from the top down; a selected item
// that is no longer a choice of the schema is dropped then. Cancel leaves
// the property as it was.
//
// The property is the caller's and must outlive the dialog. GUI thread
// only. Error rule: a template that cannot be made ends DoModal with -1
// and the property keeps its selection.
#include "ui/AfxCtrls.h"
#include "ui/XTPDialog.h"

class VXProperty;

class VXPropertyXTPGridItemCheckListDlg : public CXTPResizeDialog {
 public:
  static constexpr UINT kTemplateID = 130;
  static constexpr int kIDList = 1001;

  VXPropertyXTPGridItemCheckListDlg(VXProperty* pProperty, CWnd* pParent);
  ~VXPropertyXTPGridItemCheckListDlg() override;

  BOOL OnInitDialog() override;
  CCheckListBox& GetList() { return m_wndList; }
  // The dialog while it is open, else null.
  static VXPropertyXTPGridItemCheckListDlg* OpenForTesting() { return s_pOpen; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  VXProperty* m_pProperty;
  CCheckListBox m_wndList;
  static VXPropertyXTPGridItemCheckListDlg* s_pOpen;
};
