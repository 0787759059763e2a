#pragma once
// VXDropTarget: the base drop target of the program's windows. OnDragEnter
// classifies what is dragged into the payload: the program's own payload
// of the open database (kinds 2 to 7; copy with Ctrl, else move), or files
// from other programs (kind 1 with their full paths; no effect from the
// base, the derived target decides). A payload of another database, of an
// unknown kind or one that does not hold together is refused: kind 0, no
// effect.
//
// The user-interface thread only. Error rule: a failure to read what is
// dragged is logged and leaves kind 0; nothing throws.
#include "src/app/dataexchange/VXDragDropData.h"
#include "ui/AfxOle.h"

class VXDropTarget : public COleDropTarget {
 public:
  VXDropTarget();
  ~VXDropTarget() override;

  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  void OnDragLeave(CWnd* pWnd) override;

  VXDragDropData m_data;
  UINT m_nFormat = 0;

 private:
  bool ClassifyPrivate(COleDataObject* pDataObject);
  void ClassifyFiles(COleDataObject* pDataObject);
};
