#pragma once
// The toolkit's colour picker, in the GUI library orvuiqt (its "more
// colours" entry opens the colour dialog of ui/AfxDlgs.h), on the GUI
// thread.
//
// CXTPColorPicker is an owner-drawn push button ("BUTTON" with BS_OWNERDRAW,
// set at creation and when a dialog's button is subclassed) that shows its
// window text, the colour it holds and a drop-down arrow. A click (or
// ShowPopupWindow, which a subclass may replace) opens a CXTPColorPopup
// below it: one entry on top (no fill with CPS_XTP_NOFILL, choosing
// CLR_NONE; otherwise automatic, choosing the default colour), the palette
// (40 colours with CPS_XTP_EXTENDED, else 16) and, with CPS_XTP_MORECOLORS,
// a "More Colors..." entry that closes the popup and opens CColorDialog at
// the picker's colour. The user chooses with the mouse or the arrow keys
// and Enter; Escape, a click outside or the focus leaving closes the popup
// without a choice. A choice becomes the picker's colour, and the picker's
// parent hears WM_COMMAND with CPN_XTP_SELENDOK (ON_CPN_XTP_SELENDOK).
//
// The colour CLR_DEFAULT (the default colour unless SetDefaultColor says
// otherwise) means that no colour was chosen; CLR_NONE no fill. Neither
// shows a colour on the button.
//
// Not here: the colours' names as tips, and the recent and custom colour
// rows of the popup.
#include <vector>

#include "ui/AfxCtrls.h"
#include "ui/AfxDlgs.h"
#include "ui/CommonCtrls.h"

#ifndef CLR_NONE
#define CLR_NONE static_cast<COLORREF>(0xFFFFFFFFu)
#endif

// The popup's entries (the picker's popup flags).
#define CPS_XTP_NOFILL 0x0001
#define CPS_XTP_EXTENDED 0x0002
#define CPS_XTP_MORECOLORS 0x0004

// The popup tells the picker its choice with this message (the colour in
// wParam); the picker tells its parent as WM_COMMAND with this code.
#define CPN_XTP_SELENDOK 0x272C
#define ON_CPN_XTP_SELENDOK(id, memberFxn) ON_CONTROL(CPN_XTP_SELENDOK, id, memberFxn)

class UIQT_API CXTPColorPicker : public CButton {
 public:
  CXTPColorPicker();
  BOOL Create(LPCWSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // The colour shown (and repainted); the parent is told nothing.
  void SetColor(COLORREF clr);
  COLORREF GetColor() const { return m_clrSelected; }
  void SetDefaultColor(COLORREF clr) { m_clrDefault = clr; }
  COLORREF GetDefaultColor() const { return m_clrDefault; }
  // The popup flags (CPS_XTP_...): CPS_XTP_EXTENDED | CPS_XTP_MORECOLORS
  // unless changed. Other bits are kept and change nothing.
  void ModifyCPStyle(DWORD dwRemove, DWORD dwAdd) { m_dwPopup = (m_dwPopup & ~dwRemove) | dwAdd; }
  DWORD GetCPStyle() const { return m_dwPopup; }
  // Opens the popup below the picker (nothing while one is open).
  virtual void ShowPopupWindow();
  BOOL IsPopupWindowVisible() const;

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  void PreSubclassWindow() override;
  void OnClicked();
  LRESULT OnSelEndOK(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
  friend class CXTPColorPopup;

  COLORREF m_clrSelected = CLR_DEFAULT;
  COLORREF m_clrDefault = CLR_DEFAULT;
  DWORD m_dwPopup = CPS_XTP_EXTENDED | CPS_XTP_MORECOLORS;
  // Set while a popup of the picker is open.
  BOOL m_bPopupActive = FALSE;
};

// The palette popup: a top-level window of its own, drawn through the
// drawing layer. With bAutoDelete the object deletes itself when its window
// goes (the picker's popups are made so).
class UIQT_API CXTPColorPopup : public CWnd {
 public:
  explicit CXTPColorPopup(BOOL bAutoDelete = FALSE);
  ~CXTPColorPopup() override;
  // Shows the popup below rcButton (screen coordinates) at the colour;
  // pParentWnd hears the choice as CPN_XTP_SELENDOK and its popup flag is
  // cleared when the popup closes.
  virtual BOOL Create(const CRect& rcButton, CWnd* pParentWnd, DWORD dwPopup, COLORREF clrColor,
                      COLORREF clrDefault = CLR_DEFAULT);
  // The caption of the top entry (no fill, or automatic).
  void SetTopEntryText(LPCWSTR lpszText);

  // The entries in their order: the top one, the palette's cells row by
  // row, "More Colors..."; their rectangles in client coordinates.
  enum class EntryKind { Top, Cell, More };
  struct Entry {
    EntryKind kind;
    COLORREF color;  // what choosing it gives (More: nothing yet)
    CString text;
    CRect rect;
  };
  const std::vector<Entry>& GetEntries() const { return m_entries; }
  // The entry under the pointer or the keys (-1: none).
  int GetHotEntry() const { return m_hot; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  void Layout(DWORD dwPopup, COLORREF clrDefault);
  void Paint();
  int EntryAt(CPoint point) const;
  void SetHot(int entry);
  void MoveHot(int step);
  void Close();
  void Choose(int entry);
  BOOL m_bAutoDelete;
  bool m_closing = false;
  HWND m_picker = nullptr;
  COLORREF m_current = CLR_DEFAULT;
  std::vector<Entry> m_entries;
  int m_hot = -1;
};
