#pragma once
// VXPropertyGridAutoCompleteEdit: the in-place edit the grid's auto-complete
// rows share (one per grid; the grid makes its window per edit session).
//
// Completion: each change of the text looks up the word under the caret
// (words end at the separator, ' ') in the row's words and fills the
// drop-down list (CList) with those that begin with it (item data 1), then
// those that only contain it (item data 0). The list shows 250 ms after the
// last change, under the edit or above it where the monitor's work area
// ends. It never takes the focus except by the down arrow; the focus going
// into it does not end the edit. Choosing an entry (Enter, Space, 's' or a
// click) replaces only the word under the caret, and that change of the text
// is not handled as typing.
//
// Spelling: with "app.spelling.auto" on, the text is checked once it has
// rested more than 500 ms; misspelt words get squiggles while the edit has
// the focus, and the context menu over one offers its suggestions, the user
// dictionary and the dictionary languages.
//
// User-interface thread only; timers stand in for threads.
#include <memory>
#include <vector>

#include "ui/AfxCtrls.h"
#include "ui/XTPPropertyGrid.h"
#include "win32/WinString.h"

class VXSpeller;

class VXPropertyGridAutoCompleteEdit : public CXTPPropertyGridInplaceEdit {
 public:
  // Posted by the list: wParam kAccept with the entry's index in lParam,
  // or kCancel.
  static constexpr UINT kMsgList = WM_APP + 1;
  enum : WPARAM { kAccept = 0, kCancel = 1 };
  // The item data of the list's entries.
  enum : DWORD_PTR { kContainsWord = 0, kBeginsWithWord = 1 };
  static constexpr UINT_PTR kTimerList = 1, kTimerSpell = 2;
  static constexpr UINT kListDelay = 250, kSpellAfterChange = 500, kSpellAfterCreate = 50,
                        kSpellAfterSwitch = 200;
  // A check waits until more than this long after the last change.
  static constexpr ULONGLONG kSpellQuietTime = 500;
  static constexpr int kListHeight = 200;
  static constexpr int kMaxSuggestions = 20;
  static constexpr int kEntryIndent = 4;

  // The drop-down of the words; a pop-up the edit owns.
  class CList : public CListBox {
   public:
    explicit CList(VXPropertyGridAutoCompleteEdit* pEdit) : m_pEdit(pEdit) {}
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    // The fill the list's last message was posted in.
    unsigned PostedFill() const { return m_nPostedFill; }
    // The focus moved in on purpose (the down arrow); else it goes back.
    void TakeFocus();

   protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

   private:
    void Post(WPARAM wParam, LPARAM lParam);
    void PostCurrent();
    VXPropertyGridAutoCompleteEdit* m_pEdit;
    unsigned m_nPostedFill = 0;
    bool m_bFocusWanted = false;
  };

  VXPropertyGridAutoCompleteEdit();
  ~VXPropertyGridAutoCompleteEdit() override;

  // The words offered, sorted case-sensitively.
  void SetWords(std::vector<CString> words);
  const std::vector<CString>& GetWords() const { return m_words; }

  // The word under the caret, trimmed, and the indices of its first and
  // last character; false when there is none.
  bool GetWordUnderCaret(int& nStart, int& nEnd, CString& strWord);
  // Fills the list with the entries for the word (none for an empty one).
  void FillList(const CString& strWord);
  CList* GetList() const { return m_pList.get(); }
  bool IsListShown() const { return m_bListShown; }
  VXSpeller* GetSpeller() const { return m_pSpeller.get(); }
  // The number of fills so far: a list message counts only in the fill it
  // was posted in.
  unsigned GetFillCount() const { return m_nFills; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  void OnSize(UINT nType, int cx, int cy);
  void OnChange();
  void OnTimer(UINT_PTR nIDEvent);
  UINT OnGetDlgCode();
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnPaint();
  void OnContextMenu(CWnd* pWnd, CPoint point);
  LRESULT OnListMsg(WPARAM wParam, LPARAM lParam);
  void OnAddWord();
  void OnUpdateWordCommand(CCmdUI* pCmdUI);
  void OnSuggestion(UINT nID);
  void OnLanguage(UINT nID);
  void OnUpdateLanguage(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  void CreateList();
  void ShowList(bool bShow);
  void PlaceList();
  void Accept(int nEntry);
  void StartSession();
  void ArmSpellCheck(UINT nElapse);
  void CheckSpelling();

  std::vector<CString> m_words;
  std::unique_ptr<CList> m_pList;
  bool m_bListShown = false;
  bool m_bQuiet = false;
  bool m_bSessionStarted = false;
  TCHAR m_chSeparator = u' ';
  int m_nListHeight = kListHeight;
  std::unique_ptr<VXSpeller> m_pSpeller;
  ULONGLONG m_nLastChange = 0;
  unsigned m_nFills = 0;
};
