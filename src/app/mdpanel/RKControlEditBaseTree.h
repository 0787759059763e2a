#pragma once
// CRKControlEditBaseTree: the tree inside the completion drop-down. It turns
// the user's clicks and keys into the drop-down's notifications, posted to
// its window (CRKControlEditBaseTreeWnd): a click on an item's icon, label
// or state icon, or Tab or Enter on the caret item, chooses it; Escape
// cancels; losing the focus says where it went. Clicks elsewhere and Enter
// without a caret item send nothing. Its tips show an item's text.
//
// The tree counts its fills: every deletion of items starts a new fill, and
// each notification carries the fill it was made in.
//
// User-interface thread only; the window outlives its tree.
#include "ui/XTPTreeCtrl.h"

class CRKControlEditBaseTreeWnd;

class CRKControlEditBaseTree : public CXTPTreeCtrl {
 public:
  static constexpr int kMaxTipWidth = 300;

  explicit CRKControlEditBaseTree(CRKControlEditBaseTreeWnd* pWnd);
  ~CRKControlEditBaseTree() override;
  // The fill the items now belong to.
  WORD GetFill() const { return m_nFill; }

  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnKillFocus(CWnd* pNewWnd);
  UINT OnGetDlgCode();
  void OnGetInfoTip(struct tagNMHDR* pNMHDR, LRESULT* pResult);

 private:
  void Post(WORD nCode, LPARAM lParam);
  void PopTip();

  CRKControlEditBaseTreeWnd* m_pWnd;
  WORD m_nFill = 0;

  DECLARE_MESSAGE_MAP()
};
