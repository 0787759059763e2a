#pragma once
// A single-line edit that proposes completions of the word at the caret
// from the entries its owner supplies (keywords, tags). Half a second after
// the user stops typing it fills its drop-down list with the entries that
// start with the word, then those that merely contain it (dimmer), and a
// quarter of a second later shows the list below the edit (above it when
// the list would pass the bottom of the monitor's work area). Choosing an
// item replaces the word at the caret; the other words stay. Words are
// separated by one character, a space unless the owner sets another.
//
// The edit owns its list, made on the first search and destroyed with the
// edit. Derived editors override UpdateList, OnEditUpdate and the other
// virtual operations. User-interface thread only.
#include <memory>
#include <vector>

#include "gdi/AfxGdi.h"
#include "gui/RKGuiExport.h"
#include "ui/AfxCtrls.h"
#include "win32/WinString.h"

class VXAutoCompleteListBox;

class RKGUI_API VXAutoCompleteEdit : public CEdit {
 public:
  // The colours, read from the system when the edit is made.
  struct RKGUI_API SColors {
    SColors();
    COLORREF crBackground;
    CBrush brBackground;
    COLORREF crText;
    COLORREF crSecondaryText;
    COLORREF crSelectedBackground;
    COLORREF crSelectedText;
    // Two further pairs for derived editors; the library does not use them.
    COLORREF crBackground2;
    COLORREF crText2;
    COLORREF crBackground3;
    COLORREF crText3;
  };
  // The edit's timers.
  enum : UINT_PTR { kTimerShowList = 1, kTimerSearch = 2 };
  enum : UINT { kShowListDelay = 250, kSearchDelay = 500 };

  VXAutoCompleteEdit();
  ~VXAutoCompleteEdit() override;

  // A hook for derived editors; true.
  virtual bool Initialize(CWnd* pParent);
  // Makes the drop list when it has no window yet.
  virtual void CreateControl();
  virtual void ShowControl(bool bShow);
  // Fills the list for the word: every entry for an empty word; else the
  // entries of the word's first-letter block that start with it (primary
  // hits), then every entry that contains it and is not listed yet
  // (secondary hits); an exact match is selected as the passes find it.
  virtual void UpdateList(const CString& word);
  // The word at the caret between separators, trimmed; false when there is
  // none. An empty text answers true with start = end = 0.
  virtual bool ParseCurrentWord(int& nStart, int& nEnd, CString& word);
  // Searches for the word at the caret and shows the list unless it would
  // hold nothing or only the word itself.
  virtual void UpdateControl();
  // After an item was accepted; nothing here.
  virtual void OnEditUpdate(const CString& item);

  // A copy of the entries, sorted by case-sensitive code-unit order.
  void SetEntries(const std::vector<CString>& entries);
  void SetSeparator(WCHAR separator);
  // The text without a search; with bSelect all of it selected.
  void SetText(const CString& text, bool bSelect);
  void ShowSecondaryHits(bool bShow) { m_bShowSecondary = bShow; }
  bool ListVisible() const { return m_bListVisible; }
  SColors& Colors() { return m_Colors; }
  // The drop list (null before the first search).
  VXAutoCompleteListBox* List() const { return m_pList.get(); }
  // Escape while the list shows hides it and is eaten.
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  void OnSize(UINT nType, int cx, int cy);
  void OnEnChange();
  void OnTimer(UINT_PTR nIDEvent);
  UINT OnGetDlgCode();
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  LRESULT OnLBMessage(WPARAM wParam, LPARAM lParam);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnKillFocus(CWnd* pNewWnd);
  DECLARE_MESSAGE_MAP()

  std::vector<CString> m_Entries;
  std::unique_ptr<VXAutoCompleteListBox> m_pList;
  bool m_bListVisible = false;
  bool m_bSuppress = false;
  bool m_bShowSecondary = true;
  int m_nListHeight = 200;
  WCHAR m_chSeparator = u' ';
  SColors m_Colors;

 private:
  // Where the list goes: below the edit, or above it when it would pass the
  // bottom of the work area of the edit's monitor.
  CRect ListRect() const;
  // ListRect as the list's own position.
  CRect ListPosition() const;
  // The full list, shown (Ctrl+Up or Down, a double click).
  void ShowAllEntries();
  // The window text set without starting a search.
  void SetTextQuietly(const CString& text);
  // The caret's character index.
  int CaretIndex() const;
};
