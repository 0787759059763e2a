#pragma once
// CRKControlBool: a yes/no tag shown as a three-state check box drawn in its
// row: 0 no value (or differing values), 1 set ("1"), 2 cleared ("0"). A
// click inside the box or Space steps 0 -> 1 -> 2 -> 0 and reports the
// change to the panel; storing writes "1" or "0" into the display values,
// or removes the tag's values for state 0. It owns no window and takes no
// part in in-place editing or templates.
//
// User-interface thread only.
#include "src/app/mdpanel/RKMBControl.h"

class VXPIP;

class CRKControlBool : public CRKMBControl {
 public:
  enum EState : int { eStateNone = 0, eStateSet = 1, eStateCleared = 2 };
  // The check images of the state strips (89 small, 90 large).
  static constexpr int kSliceEmpty = 9, kSliceTicked = 10;

  CRKControlBool(CRKControlPanel* pPanel, int nControlID, const SControlDef* pDef);

  bool OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  bool OnLButtonDown(UINT nFlags, CPoint point) override;
  bool OnLButtonDblClk(UINT nFlags, CPoint point) override;
  bool OnRButtonDown(UINT nFlags, CPoint point) override;
  CSize GetLineSize() override;
  bool HasEditState() override { return true; }
  void LoadValue() override;
  bool StoreValue() override;
  bool GetValueText(CString& strText) override;
  void DrawBackground(CDC* pDC) override;

  int GetState() const { return m_nState; }
  void SetState(int nState) { m_nState = nState; }
  // Where a click steps the state (panel client coordinates).
  CRect GetBoxRect();

 private:
  void Step();
  // The strip for the icon size now, or null.
  static VXPIP* Strip();

  int m_nState = eStateSet;
};
