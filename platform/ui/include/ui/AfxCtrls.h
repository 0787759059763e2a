#pragma once
// The standard controls the viewers show files in, headless: the edit
// control (window class "EDIT"), the rich-edit control ("RICHEDIT50W") with
// RTF stream-in, and the web-browser control's wrapper. Each keeps its text
// (or address) and state as the real control does; nothing is shown. Qt
// widgets take their place on screen later.
//
// An edit control paints its background when it is painted (UpdateWindow):
// it asks its parent for its colours with WM_CTLCOLORSTATIC when it is
// read-only or disabled, else WM_CTLCOLOREDIT (WPARAM its DC, LPARAM its
// window), fills its client area with the brush the parent returns (the
// window colour when none) and keeps the DC's text and background colours.
#include <vector>

#include "com/Variant.h"
#include "gdi/AfxGdi.h"
#include "ui/AfxWin.h"
#include "ui/WinCtrls.h"
#include "win32/WinString.h"

// ---- messages and styles
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_CLEAR 0x0303

#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_SETTABSTOPS 0x00CB
#define EM_SETREADONLY 0x00CF
#define EM_STREAMIN (WM_USER + 73)

#define WS_BORDER 0x00800000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define ES_MULTILINE 0x0004L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L

// EM_STREAMIN's formats.
#define SF_TEXT 0x0001
#define SF_RTF 0x0002
#define SFF_SELECTION 0x8000

// Reads up to cb bytes into pbBuff and tells how many in *pcb (0 at the
// end); non-zero stops the stream (it becomes dwError).
typedef DWORD(CALLBACK* EDITSTREAMCALLBACK)(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb);
typedef struct _editstream {
  DWORD_PTR dwCookie;
  DWORD dwError;
  EDITSTREAMCALLBACK pfnCallback;
} EDITSTREAM;

// The dialog base units of the system font: its average character width
// (low word) and its height (high word). A dialog unit across is a quarter
// of the first, down an eighth of the second.
UIP_API LONG GetDialogBaseUnits();

class UIP_API CEdit : public CWnd {
 public:
  // The rectangle is in the parent's client coordinates.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // In dialog units: one stop every cxEachStop, or the stops given.
  BOOL SetTabStops(int cxEachStop);
  BOOL SetTabStops(int nTabStops, const int* rgTabStops);
  BOOL SetReadOnly(BOOL bReadOnly = TRUE);
  // nEndChar -1: to the end; nStartChar -1 removes the selection.
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  void GetSel(int& nStartChar, int& nEndChar) const;
  // Deletes the selection.
  void Clear();
  // ---- editing (ui/WinCtrls.h has the messages)
  // The selection's replacement; bCanUndo FALSE empties the undo buffer.
  void ReplaceSel(LPCWSTR lpszNewText, BOOL bCanUndo = FALSE);
  BOOL Undo();
  BOOL CanUndo() const;
  void EmptyUndoBuffer();
  void Cut();
  void Copy();
  void Paste();
  // What the user may enter at most (0: as much as the control holds).
  void LimitText(int nChars = 0);
  void SetLimitText(UINT nMax);
  UINT GetLimitText() const;
  BOOL GetModify() const;
  void SetModify(BOOL bModified = TRUE);
  BOOL LineScroll(int nLines, int nChars = 0);
  int GetFirstVisibleLine() const;
  int GetLineCount() const;
  // nIndex -1: the selection's start.
  int LineFromChar(int nIndex = -1) const;
  int LineIndex(int nLine = -1) const;
  // The character nearest the point (low word) and its line (high word).
  int CharFromPos(CPoint pt) const;
  // The character's place in the client area; (-1, -1) past the text.
  CPoint PosFromChar(UINT nChar) const;
  // Shown while the edit is empty (with fDrawWhenFocused also while focused).
  BOOL SetCueBanner(LPCWSTR lpszText, BOOL fDrawWhenFocused = FALSE);
  CString GetCueBanner() const;
  void SetPasswordChar(TCHAR ch);
  // ----

  // What a real control shows and cannot be read back: the tab stops in
  // pixels (dialog units through the dialog base units), and the colours
  // the last paint used (text, text background, the brush's colour).
  std::vector<int> GetTabStopPixelsForTesting() const;
  struct PaintColors {
    COLORREF text;
    COLORREF background;
    COLORREF brush;
    bool painted;
  };
  PaintColors LastPaintForTesting() const;
};

class UIP_API CRichEditCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // Reads the stream through its callback and puts its text in place of
  // the whole text (SFF_SELECTION: of the selection). SF_RTF reads RTF
  // (groups nested deeper than the reader keeps are read as text of the
  // deepest kept group); SF_TEXT reads text in the ANSI code page. The
  // characters read.
  long StreamIn(int nFormat, EDITSTREAM& es);
  void SetSel(long nStartChar, long nEndChar);
  void GetSel(long& nStartChar, long& nEndChar) const;
  void Clear();
  long GetTextLength() const;
};

// The web-browser control's wrapper: on the screen where the browser's
// library (orvuiweb) is loaded, a page in the window; else it keeps the
// address it was sent to.
class UIP_API CWebBrowser2 : public CWnd {
 public:
  // The control's class id.
  static CString GetClsid();
  BOOL Create(LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // Goes to the address in URL (the other arguments may be empty); nothing
  // without a window.
  void Navigate2(VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData, VARIANT* Headers);
  CString GetLocationURL() const;

 private:
  CString m_location;
};

// ---- buttons and statics: "BUTTON" and "STATIC" (ui/WinCtrls.h has their
// styles and messages). Each member is the control's message.
class UIP_API CButton : public CWnd {
 public:
  BOOL Create(LPCWSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // BM_GETSTATE: the check state with BST_PUSHED and BST_FOCUS.
  UINT GetState() const;
  void SetState(BOOL bHighlight);
  int GetCheck() const;
  void SetCheck(int nCheck);
  // The style's low word (the BS_ kind and its flags).
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);
  // Each gives the image it replaces.
  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;
  HBITMAP SetBitmap(HBITMAP hBitmap);
  HBITMAP GetBitmap() const;
  // A BS_OWNERDRAW button's drawing, reflected from its parent; here nothing.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class UIP_API CStatic : public CWnd {
 public:
  BOOL Create(LPCWSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF);
  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;
  HBITMAP SetBitmap(HBITMAP hBitmap);
  HBITMAP GetBitmap() const;
};
// ----

// ---- list boxes: "LISTBOX" (ui/WinCtrls.h has its styles and messages).
// Each member is the control's message; indices out of range give LB_ERR.
// An owner-drawn list's drawing, measuring, ordering and deleting come to
// the overrides of its CListBox when its parent reflects them (a parent
// CWnd does unless it answers them itself).
class UIP_API CListBox : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetCount() const;
  int AddString(LPCWSTR lpszItem);
  int InsertString(int nIndex, LPCWSTR lpszItem);
  int DeleteString(UINT nIndex);
  void ResetContent();
  // Single selection.
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  // Multiple selection (nIndex -1: every item).
  int GetSel(int nIndex) const;
  int SetSel(int nIndex, BOOL bSelect = TRUE);
  int GetSelCount() const;
  int GetSelItems(int nMaxItems, int* rgIndex) const;
  int SelectString(int nStartAfter, LPCWSTR lpszItem);
  int GetCaretIndex() const;
  int SetCaretIndex(int nIndex, BOOL bScroll = TRUE);
  // lpszBuffer holds GetTextLen + 1 characters.
  int GetText(int nIndex, LPWSTR lpszBuffer) const;
  void GetText(int nIndex, CString& rString) const;
  int GetTextLen(int nIndex) const;
  int FindString(int nStartAfter, LPCWSTR lpszItem) const;
  int FindStringExact(int nIndexStart, LPCWSTR lpszFind) const;
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  void* GetItemDataPtr(int nIndex) const;
  int SetItemDataPtr(int nIndex, void* pData);
  int GetTopIndex() const;
  int SetTopIndex(int nIndex);
  int GetItemHeight(int nIndex) const;
  int SetItemHeight(int nIndex, UINT cyItemHeight);
  int GetItemRect(int nIndex, LPRECT lpRect) const;
  // The item nearest the point; bOutside TRUE when the point is on none.
  UINT ItemFromPoint(CPoint pt, BOOL& bOutside) const;

  // Owner draw, reflected from the parent; here nothing (0 for CompareItem).
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// A list whose items have check boxes of one style (BS_CHECKBOX,
// BS_AUTOCHECKBOX, BS_3STATE, BS_AUTO3STATE): a click on an item's box or
// the space bar changes an auto style's check, and the parent hears
// CLBN_CHKCHANGE. Disabled items take neither selection nor checks.
class UIP_API CCheckListBox : public CListBox {
 public:
  CCheckListBox();
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void SetCheckStyle(UINT nStyle);
  UINT GetCheckStyle() const;
  void SetCheck(int nIndex, int nCheck);
  int GetCheck(int nIndex) const;
  void Enable(int nIndex, BOOL bEnabled = TRUE);
  BOOL IsEnabled(int nIndex) const;
  // An owner-drawn check list's item: its box, then its text.
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 private:
  UINT m_nStyle = BS_AUTOCHECKBOX;
};
// ----

// ---- combo boxes: "COMBOBOX" (ui/WinCtrls.h has its styles and messages).
// Each member is the control's message; indices out of range give CB_ERR.
class UIP_API CComboBox : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  int AddString(LPCWSTR lpszString);
  int InsertString(int nIndex, LPCWSTR lpszString);
  int DeleteString(UINT nIndex);
  void ResetContent();
  // lpszText holds GetLBTextLen + 1 characters.
  int GetLBText(int nIndex, LPWSTR lpszText) const;
  void GetLBText(int nIndex, CString& rString) const;
  int GetLBTextLen(int nIndex) const;
  int FindString(int nStartAfter, LPCWSTR lpszString) const;
  int FindStringExact(int nIndexStart, LPCWSTR lpszFind) const;
  int SelectString(int nStartAfter, LPCWSTR lpszString);
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  void* GetItemDataPtr(int nIndex) const;
  int SetItemDataPtr(int nIndex, void* pData);
  DWORD GetEditSel() const;
  BOOL SetEditSel(int nStartChar, int nEndChar);
  BOOL LimitText(int nMaxChars);
  void ShowDropDown(BOOL bShowIt = TRUE);
  BOOL GetDroppedState() const;
  int SetDroppedWidth(UINT nWidth);
  int GetDroppedWidth() const;
  // nIndex -1: the selection field's height.
  int SetItemHeight(int nIndex, UINT cyItemHeight);
  int GetItemHeight(int nIndex) const;
  int SetTopIndex(int nIndex);
  int GetTopIndex() const;
  BOOL SetCueBanner(LPCWSTR lpszText);
  CString GetCueBanner() const;

  // Owner draw, reflected from the parent; here nothing (0 for CompareItem).
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
// ----

// ---- the scroll-bar control ("SCROLLBAR", SBS_VERT or horizontal): its
// members are SB_CTL of ui/WinUser.h's calls on its window; it tells its
// parent WM_HSCROLL or WM_VSCROLL, which the parent's map hands its
// handlers with this object (FromHandle's) as the CScrollBar.
class UIP_API CScrollBar : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetScrollPos() const;
  int SetScrollPos(int nPos, BOOL bRedraw = TRUE);
  void GetScrollRange(int* lpMinPos, int* lpMaxPos) const;
  void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
  void ShowScrollBar(BOOL bShow = TRUE);
  BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH);
  BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
  BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
  // The last position the thumb can take: nMax - max(nPage - 1, 0).
  int GetScrollLimit();
};
// ----
