#pragma once
// CDBTreeWnd: the window of the Media & Folders client that holds the
// folder tree (CDBTreeWndTreeCtrl). This is the part the tree relies on:
// whether the window belongs to the active client, and the announcement
// of a changed selection, which the window passes on to its owner (or its
// parent) as "CDBTreeWndMsg" with wParam 5.
//
// GUI thread only; nothing throws.
#include "src/app/mainframe/RKCommandBarsSiteBase.h"

class CDBTreeWndTreeCtrl;

class CDBTreeWnd : public CRKCommandBarsSiteBase {
 public:
  // wParam of "CDBTreeWndMsg": the tree's selection changed.
  static constexpr WPARAM kMsgSelectionChanged = 5;

  CDBTreeWnd();
  ~CDBTreeWnd() override;

  // ---- the virtual operations, after the base's in their slot order
  // Stores the state and passes it to the tree when one is attached.
  virtual void SetActive(bool bActive);
  virtual bool IsActive() const { return m_bActive; }
  // ----

  // Sends "CDBTreeWndMsg" (5, 0) to the owner, else to the parent; nothing
  // when neither is a window.
  void NotifySelectionChanged();
  // The tree that SetActive reaches (not owned; null for none).
  void AttachTree(CDBTreeWndTreeCtrl* pTree) { m_pTree = pTree; }

 private:
  CDBTreeWndTreeCtrl* m_pTree = nullptr;
  bool m_bActive = false;
};
