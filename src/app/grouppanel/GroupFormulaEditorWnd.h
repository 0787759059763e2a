#pragma once
// CGroupFormulaEditorWnd: the right side of the formula window, a plain
// window that holds the formula's multi-line edit control
// (CGroupFormulaEditor, control id 1000) over its whole client area. The
// edit control's text is the formula; the window keeps no other copy.
//
// InsertText puts a fragment at the selection the way a click on a
// formula element should: a fragment whose caret stands between "[" and
// "]" (blanks aside) loses its enclosing double quotes, so a name goes
// bare into an "@Category[...]" operand; otherwise a blank is put before
// the fragment when the character before the caret is neither a blank nor
// a tab. A "????" placeholder in the result is removed and the caret put
// in its place with the focus in the editor; without one the caret goes
// just behind the fragment.
//
// GUI thread only. Error rule: without its edit control the window inserts
// nothing and answers an empty text; nothing throws.
#include <memory>

#include "ui/AfxCtrls.h"
#include "ui/AfxWin.h"

class CGroupFormulaEditor : public CEdit {
 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  DECLARE_MESSAGE_MAP()
};

class CGroupFormulaEditorWnd : public CWnd {
 public:
  static constexpr UINT kEditId = 1000;
  static constexpr const char16_t* kPlaceholder = u"????";

  CGroupFormulaEditorWnd();
  ~CGroupFormulaEditorWnd() override;

  void InsertText(const CString& fragment);
  CString GetText() const;
  CGroupFormulaEditor* GetEditor() const { return m_pEdit.get(); }

  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // The fragment as it goes in before the text's selection [start, end):
  // the quotes taken off between brackets, a blank put before it where the
  // caret follows another character.
  static CString PrepareFragment(const CString& text, int start, int end, const CString& fragment);

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  // Takes the fragment's enclosing quotes off (a quote after the closing
  // one stays).
  static CString Unquoted(const CString& fragment);
  std::unique_ptr<CGroupFormulaEditor> m_pEdit;
};
