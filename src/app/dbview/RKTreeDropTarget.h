#pragma once
// CRKTreeDropTarget: the drop target base of the program's trees. Over the
// program's VXDropTarget (which tells what is dragged) it scrolls the tree
// a line while the pointer is within 10 pixels of its top or bottom edge,
// expands a collapsed parent the pointer rests on for more than 500 ms,
// and takes the drop highlight away when the drag leaves. Each tree
// derives its own target and decides there what may be dropped where; its
// OnDragOver calls OnDragScroll (the window layer has no scroll step of
// its own), as the base's does.
//
// GUI thread only; the tree outlives its target. Error rule: nothing is
// acceptable (kind 0) means no scrolling, no expansion and no effect;
// nothing throws.
#include "src/app/dataexchange/VXDropTarget.h"
#include "ui/TreeCtrl.h"

class CRKTreeDropTarget : public VXDropTarget {
 public:
  static constexpr int kScrollZone = 10;
  static constexpr ULONGLONG kHoverExpandDelay = 500;

  explicit CRKTreeDropTarget(CTreeCtrl* pTree) : m_pTree(pTree) {}

  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  // The scroll step, then no effect: the subclass decides the effect.
  DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  // The hover forgotten; the subclass takes the drop.
  BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
  void OnDragLeave(CWnd* pWnd) override;
  // Edge scrolling and the hover expansion at the point (client pixels);
  // copy with Ctrl, else move, none for nothing acceptable.
  virtual DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point);

  CTreeCtrl* GetTree() const { return m_pTree; }
  HTREEITEM GetHoverItem() const { return m_hHoverItem; }

 private:
  void ScrollAtEdge(CPoint point);
  void ExpandOnHover(CPoint point);
  void ClearHover() { m_tHoverStart = 0, m_hHoverItem = nullptr; }

  CTreeCtrl* m_pTree;  // not owned
  ULONGLONG m_tHoverStart = 0;
  HTREEITEM m_hHoverItem = nullptr;
};
