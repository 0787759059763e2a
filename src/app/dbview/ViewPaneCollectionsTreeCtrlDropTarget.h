#pragma once
// CViewPaneCollectionsTreeCtrlDropTarget: the collections tree's drop
// target. Over CRKTreeDropTarget (edge scrolling, hover expansion) it
// offers an effect only on the icon, label or state icon of an item whose
// collection takes files (CViewPaneCollectionsTreeCtrl::CanDropOn): copy,
// which adds the files, without Ctrl, and move, which takes them out,
// with Ctrl (the program's base target has it the other way round). The
// item under the pointer is drop-highlighted, also when it refuses.
//
// GUI thread only; the tree outlives its target. Error rule: an exception
// is logged (source "ViewPaneCollectionsTreeCtrlDropTarget"), refuses the
// rest of the drag (kind 0) and gives no effect; OnDrop always answers
// FALSE, so the drag source never removes what it dragged.
#include "src/app/dbview/RKTreeDropTarget.h"

class CViewPaneCollectionsTreeCtrl;

class CViewPaneCollectionsTreeCtrlDropTarget : public CRKTreeDropTarget {
 public:
  explicit CViewPaneCollectionsTreeCtrlDropTarget(CViewPaneCollectionsTreeCtrl* pTree);

  DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;

 private:
  // The item whose icon, label or state icon is at the point, else null.
  HTREEITEM ItemAt(CPoint point) const;
  void LogCurrentException(int line);

  CViewPaneCollectionsTreeCtrl* m_pCollections;  // not owned
};
