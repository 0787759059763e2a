#pragma once
// CViewPaneGroupTreeCtrlDropTarget: the category tree's drop target. Over
// CRKTreeDropTarget (edge scrolling, hover expansion) it decides what may
// go onto the category under the pointer and how, with the tree's drop
// check (CViewPaneGroupTreeCtrl::CanDropOn) having the last word:
// - files, folders and collections onto an item the check accepts: copy
//   with Ctrl; files dragged from a file window that shows categories
//   move when every one of them lies in the categories it was dragged
//   from, else copy; folders and collections copy;
// - categories: refused for the whole drag when one is unknown, the root
//   of all files or a keyword root; on an accepted item link with Ctrl and
//   Shift, copy with Ctrl, move otherwise; with Alt an insert mark for a
//   reordering, only under a manual sort order and only on a sibling of
//   the focused item or on its parent;
// - files from other programs and scripts: nothing.
// Whether dragged files move or copy depends on the payload alone: it is
// decided once as the drag enters, so that a drag of tens of thousands of
// files does not ask the catalogue again at every move of the mouse.
//
// GUI thread only; the tree outlives its target. Error rule: an exception
// is logged (source "ViewPaneGroupTreeCtrlDropTarget.cpp"), clears the
// payload's kind and gives no effect; OnDrop always answers FALSE, so the
// drag source never removes what it dragged.
#include "src/app/dbview/RKTreeDropTarget.h"

class CViewPaneGroupTreeCtrl;

class CViewPaneGroupTreeCtrlDropTarget : public CRKTreeDropTarget {
 public:
  // The key state's Alt bit (the window layer names Ctrl and Shift only).
  static constexpr DWORD kKeyAlt = 0x20;

  explicit CViewPaneGroupTreeCtrlDropTarget(CViewPaneGroupTreeCtrl* pTree);

  // ---- the virtual operations overridden, in their slot order
  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
  void OnDragLeave(CWnd* pWnd) override;
  // ----

  // What the tree's drop check and drop handler read of the drag.
  bool IsAccepted() const { return m_bAccept; }
  bool IsKeywordChildDragged() const { return m_bKeywordChild; }
  bool IsInsertBefore() const { return m_bInsertBefore; }
  // Alt was held at the last move over the tree: a reordering.
  bool IsReordering() const { return (m_dwKeyState & kKeyAlt) != 0; }
  HTREEITEM GetInsertMarkItem() const { return m_hInsertMark; }
  HTREEITEM GetFocusedAtEnter() const { return m_hFocusedAtEnter; }
  // How often the dragged files' source categories were read.
  int GetFileChecksForTesting() const { return m_nFileChecks; }

 private:
  // The item whose icon, label or state icon is at the point, else null.
  HTREEITEM ItemAt(CPoint point) const;
  void CheckCategories();
  // Move when every dragged file lies in the categories it came from.
  DROPEFFECT FilesEffect();
  DROPEFFECT OverFiles(CPoint point, DWORD dwKeyState);
  DROPEFFECT OverCategories(CPoint point, DWORD dwKeyState);
  DROPEFFECT OverReorder(HTREEITEM hItem, CPoint point);
  void ShowInsertMark(HTREEITEM hItem, bool bBefore);
  void RemoveMarks();
  void LogCurrentException(int line);

  CViewPaneGroupTreeCtrl* m_pGroups;  // not owned
  HTREEITEM m_hFocusedAtEnter = nullptr;
  HTREEITEM m_hInsertMark = nullptr;
  bool m_bAccept = false;
  bool m_bKeywordChild = false;
  bool m_bInsertBefore = true;
  DWORD m_dwKeyState = 0;
  // The files' effect decided at enter (none before).
  DROPEFFECT m_filesEffect = DROPEFFECT_NONE;
  int m_nFileChecks = 0;
};
