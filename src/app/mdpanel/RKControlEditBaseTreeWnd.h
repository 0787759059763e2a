#pragma once
// CRKControlEditBaseTreeWnd: the pop-up window an edit of the metadata panel
// opens under itself to offer completions of the token being typed, as a
// tree so that candidates show in their hierarchy. It holds the tree
// (CRKControlEditBaseTree), keeps it at its client size, gives it the focus
// and posts the tree's notifications on to its edit unchanged.
//
// The notification is WM_APP + 2 with the code in the low word of wParam
// (0 cancelled, 1 an entry chosen with the item in lParam, 2 the tree lost
// the focus to the window in lParam) and, in the high word, the tree's
// fill number when the message was made: an edit takes a chosen item only
// while the tree still holds that fill (the item of an earlier fill is gone
// or another one).
//
// User-interface thread only. The window lives from the edit's first need
// until the edit's destruction; the edit hides and disables it in between.
#include <memory>

#include "ui/AfxWin.h"

class CRKControlEditBase;
class CRKControlEditBaseTree;

class CRKControlEditBaseTreeWnd : public CWnd {
 public:
  static constexpr UINT kMsgDropDown = WM_APP + 2;
  enum : WORD { eCodeCancelled = 0, eCodeChosen = 1, eCodeFocusLost = 2 };
  static constexpr UINT kTreeID = 100;
  // WM_APP + 2's wParam and its parts.
  static WPARAM MakeCode(WORD nCode, WORD nFill) { return MAKEWPARAM(nCode, nFill); }
  static WORD CodeOf(WPARAM wParam) { return LOWORD(wParam); }
  static WORD FillOf(WPARAM wParam) { return HIWORD(wParam); }

  explicit CRKControlEditBaseTreeWnd(CRKControlEditBase* pEdit);
  ~CRKControlEditBaseTreeWnd() override;

  // Makes the tree when there is none.
  virtual void CreateTree();
  CRKControlEditBaseTree* GetTree() const { return m_pTree.get(); }
  CRKControlEditBase* GetEdit() const { return m_pEdit; }

 protected:
  // The tree CreateTree makes; a subclass's own kind of tree.
  virtual std::unique_ptr<CRKControlEditBaseTree> MakeTree();
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  LRESULT OnDropDownMsg(WPARAM wParam, LPARAM lParam);

 private:
  CRKControlEditBase* m_pEdit;
  std::unique_ptr<CRKControlEditBaseTree> m_pTree;

  DECLARE_MESSAGE_MAP()
};
