#pragma once
// CRKControlEditBase: the edit window a tag row opens over itself to edit a
// value in place. Over the toolkit's masked edit it adds:
// - completion: typing at the end of the text asks, 250 ms after the last
//   key, for candidates of the token under the caret (tokens are separated
//   by the separator text, ";"), which a subclass fills into the drop-down
//   tree (CRKControlEditBaseTreeWnd) shown under the edit (above it where
//   the monitor's work area ends); Ctrl with Up or Down, or a double click,
//   opens it at once, Up or Down move into it;
// - spell checking as you type with the program's checker: timer 3 checks
//   once 501 ms have passed since the last change, misspelled words get
//   squiggles in RGB(255, 64, 64), and the context menu over one offers the
//   speller's suggestions, the user dictionary and the dictionaries.
//
// The drop-down's choice (WM_APP + 2, code 1) counts only while the tree
// still holds the fill it was made in: a refill between the click and the
// message leaves the text alone. OnDropDownMsg answers 1 for a choice a
// subclass may take into its text.
//
// User-interface thread only. Without a spell checker the edit checks
// nothing; nothing here fails towards its caller.
#include <memory>

#include "ui/AfxWin.h"
#include "ui/ToolkitControls.h"
#include "win32/WinString.h"

class CRKControlEditBaseTreeWnd;
class VXSpeller;

class CRKControlEditBase : public CXTPMaskEdit {
 public:
  // Timers: 1 shows a hidden drop-down, 2 completes, 3 checks spelling.
  static constexpr UINT_PTR kTimerShow = 1, kTimerComplete = 2, kTimerSpell = 3;
  static constexpr UINT kCompleteDelay = 250;
  static constexpr UINT kSpellAfterCreate = 50, kSpellAfterUpdate = 500, kSpellAfterSwitch = 200;
  // A check waits until this long after the last change of the text.
  static constexpr ULONGLONG kSpellQuietTime = 501;
  static constexpr COLORREF kSquiggleColor = RGB(255, 64, 64);
  static constexpr int kDropDownHeight = 200;
  static constexpr int kMaxSuggestions = 20;

  CRKControlEditBase();
  ~CRKControlEditBase() override;

  // ---- own virtual operations, in slot order
  // Deferred: timer 2 at once; else the list of every candidate.
  virtual void OpenDropDown(bool bDeferred);
  virtual void EnableSpellCheck(bool bEnable);
  virtual void ShowDropDown(bool bShow);
  virtual void CreateDropDown();
  // Fills the drop-down with the token's candidates; true when it has
  // some. The base makes the drop-down and has none.
  virtual bool FillDropDown(const CString& strToken);
  // Checking wanted here and "app.spelling.auto" on.
  virtual bool IsSpellCheckActive();
  // ----

  // The token under the caret and where it lies (see the .cpp).
  bool GetCurrentToken(int& nStart, int& nEnd, CString& strToken);

  const CString& GetSeparator() const { return m_strSeparator; }
  void SetSeparator(const CString& strSeparator) { m_strSeparator = strSeparator; }
  bool IsDropDownShown() const { return m_bDropDownShown != 0; }
  CRKControlEditBaseTreeWnd* GetDropDown() const { return m_pDropDown.get(); }
  VXSpeller* GetSpeller() const { return m_pSpeller.get(); }
  // Whether a WM_APP + 2 choice was made in the tree's current fill.
  bool IsCurrentChoice(WPARAM wParam) const;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnUpdate();
  void OnChange();
  void OnTimer(UINT_PTR nIDEvent);
  UINT OnGetDlgCode();
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnKillFocus(CWnd* pNewWnd);
  LRESULT OnDropDownMsg(WPARAM wParam, LPARAM lParam);
  void OnAddWord();
  void OnUpdateWordCommand(CCmdUI* pCmdUI);
  void OnSuggestion(UINT nID);
  void OnLanguage(UINT nID);
  void OnUpdateLanguage(CCmdUI* pCmdUI);

  std::unique_ptr<CRKControlEditBaseTreeWnd> m_pDropDown;
  BYTE m_bDropDownShown = 0;
  // Set by subclasses while they change the text themselves.
  BYTE m_bSuppressAutoComplete = 0;
  CString m_strSeparator = u";";
  int m_nDropDownHeight = kDropDownHeight;
  bool m_bSpellCheck = true;
  std::unique_ptr<VXSpeller> m_pSpeller;
  ULONGLONG m_nLastChange = 0;

 private:
  void PlaceDropDown();
  void FocusDropDown();
  void ArmSpellCheck(UINT nElapse);
  void CheckSpelling();
  bool IsSeparator(TCHAR ch) const;

  DECLARE_MESSAGE_MAP()
};
