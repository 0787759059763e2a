#pragma once
// CRKPaneOutputWnd: one channel of the output pane (RKPaneOutput.h), a
// plain multi-line edit the user reads, copies from, edits and clears,
// filling the window. WriteText replaces or appends; a channel never holds
// much more than 64K characters: once it passes kTrimAbove its oldest text
// goes, so that kKeep characters at most stay, and the cut lands on the
// start of a line when one lies in the kept text, else never inside a
// surrogate pair. The front is removed and the new text inserted at the
// end as two replacements of the edit's selection: the edit's text is
// never set again as a whole, which keeps a script that prints a line per
// file as fast as the edit itself.
//
// Colours and font: the background is colour setting 1000, the text colour
// setting 1010, the font the paint manager's fixed font, with a tab stop
// every four average characters; ApplyAppearance reads them again.
//
// GUI thread only. Error rule: nothing here fails; a write to a channel
// without its edit is dropped.
#include <memory>

#include "gdi/AfxGdi.h"
#include "ui/AfxCtrls.h"
#include "win32/WinString.h"

class CRKPaneOutput;
class VXRMHotKeyManager;

class CRKPaneOutputWnd : public CWnd {
 public:
  static constexpr UINT kEditID = 100;
  static constexpr int kTrimAbove = 65536;
  static constexpr int kKeep = 61440;
  static constexpr LONG kContextMenu = 40029;  // VXR_MENU_OUTPUT_BASE

  // The channel's edit: its own hot keys (copy, paste, cut, undo, select
  // all, clear all) go to it before any other translation, and its context
  // menu is the output pane's menu resource.
  class CInnerEdit : public CEdit {
   public:
    explicit CInnerEdit(CRKPaneOutputWnd& owner);
    ~CInnerEdit() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    VXRMHotKeyManager& GetHotKeys() const { return *m_pHotKeys; }

   protected:
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnEditCopy();
    void OnEditPaste();
    void OnEditCut();
    void OnEditUndo();
    void OnEditSelectAll();
    void OnEditClearAll();
    DECLARE_MESSAGE_MAP()

   private:
    CRKPaneOutputWnd& m_owner;
    std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  };

  CRKPaneOutputWnd(CRKPaneOutput* pPane, int nChannel);
  ~CRKPaneOutputWnd() override;

  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // Without bAppend the channel is emptied first; then the text goes at
  // its end, the caret after it and in view.
  void WriteText(const CString& strText, bool bAppend);
  void ApplyAppearance();

  int GetChannel() const { return m_nChannel; }
  CRKPaneOutput* GetOwnerPane() const { return m_pPane; }
  CInnerEdit& GetEdit() { return m_edit; }
  // Where the oldest text is cut so that at most kKeep characters of the
  // text stay (see the top of the file); 0 when nothing need go.
  static int TrimPosition(const CString& strText);

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

 private:
  void TrimFront();

  CRKPaneOutput* m_pPane;
  int m_nChannel;
  CBrush m_brush;
  CInnerEdit m_edit;
};
