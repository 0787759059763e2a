#pragma once
// CRKControlEdit: the in-place edit a tag control owns. It paints in its
// control's colours: its own colour question and the one its parent
// reflects to it both answer with the control's background and text
// colours and its background brush (none without one).
//
// User-interface thread only; the control outlives its edit.
#include "src/app/mdpanel/RKControlEditBase.h"

class CRKControlBase;

class CRKControlEdit : public CRKControlEditBase {
 public:
  explicit CRKControlEdit(CRKControlBase* pControl);
  ~CRKControlEdit() override;
  CRKControlBase* GetControl() const { return m_pControl; }

 protected:
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);

 private:
  HBRUSH ControlColors(CDC* pDC);

  CRKControlBase* m_pControl;

  DECLARE_MESSAGE_MAP()
};
