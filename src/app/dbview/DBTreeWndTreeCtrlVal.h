#pragma once
// CDBTreeWndTreeCtrlVal: the rule of the folder tree's options dialog for
// its first container: sizes (1030) and counts (1040) are never shown
// together, so switching one on switches the other off in the grid.
// Defined in DBTreeWndTreeCtrlCommands.cpp.
//
// GUI thread only; the grid owns the validator. Error rule: a row without
// a property, or another property, is left alone; nothing throws.
#include "src/app/preferences/VXPropertyXTPGrid.h"

class CDBTreeWndTreeCtrl;

class CDBTreeWndTreeCtrlVal : public VXPropertyXTPGridValidator {
 public:
  CDBTreeWndTreeCtrlVal(VXPropertyXTPGrid* pGrid, VXPropertyContainer* pContainer, CDBTreeWndTreeCtrl* pTree)
      : VXPropertyXTPGridValidator(pGrid, pContainer), m_pTree(pTree) {}

  void OnValueChanged(VXPropertyXTPGridItem* pItem) override;

  CDBTreeWndTreeCtrl* GetTree() const { return m_pTree; }

 private:
  CDBTreeWndTreeCtrl* m_pTree;  // not owned
};
