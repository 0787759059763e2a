#pragma once
// The toolkit's header control: a CHeaderCtrl whose frozen items the user
// can neither resize nor move, whose drags leave every item at least the
// least width, whose items share its width when it changes size (auto
// size, frozen items keeping theirs), and which shows one item's sort
// arrow.
// Error rule: FALSE for an item that does not exist.
#include "ui/HeaderCtrl.h"

class UIP_API CXTPHeaderCtrl : public CHeaderCtrl {
 public:
  BOOL FreezeColumn(int nCol);
  BOOL ThawColumn(int nCol);
  void ThawAllColumns();
  BOOL IsColFrozen(int nCol) const;
  void SetMinSize(int nMinSize);
  void EnableAutoSize(BOOL bEnable = TRUE);
  // Spreads the width over the items that are not frozen, by their widths.
  void ResizeColumnsToFit();
  // The arrow up (ascending) or down on the item, none on the others (-1:
  // none at all).
  void SetSortImage(int iSortCol, BOOL bSortAsc);
  int GetSortedCol(BOOL* pbSortAsc = nullptr) const;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  BOOL m_bAutoSize = FALSE;
};
