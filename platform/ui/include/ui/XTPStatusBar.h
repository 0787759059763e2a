#pragma once
// The toolkit's status bar: a control bar of panes, our own window drawn
// through the drawing layer in one theme. The frame lays it out as any
// control bar (a strip at the bottom through WM_SIZEPARENT, id
// AFX_IDW_STATUS_BAR by default), and its window text is pane 0's, so the
// frame's message bar (the status help of menus, SetMessageText) writes
// into the first pane.
//
// Panes sit left to right in their order, hidden ones take no room. A pane
// is as wide as its width (padding included); a pane of width 0 is as wide
// as its icon and text (the markup's laid-out size when markup is on) plus
// its padding; SBPS_STRETCH panes share what the others leave of the bar.
// A pane draws its icon (the image manager's image of its icon index),
// then its text inside its padding; with markup on (EnableMarkup) a text
// is markup drawn through the markup engine (its texts in the pane's text
// colour unless they set their own), and a text that does not parse, or
// does not begin with an element, shows as it is. Panes of the program's own classes override
// OnDraw; the bar calls it with the pane's rectangle. The panes' tool tips
// show through the toolkit's tip context (GetToolTipContext). At each idle
// time the update handlers of the panes' ids enable them (a disabled pane
// hides its text) and set their texts.
//
// All of it runs on the bar's thread. Ownership: the bar owns its panes,
// a pane handed to AddIndicator from the call on (a refused one is deleted
// at once, unless it is on a bar already: that bar keeps it); a pane
// pointer is valid until its indicator is removed or the bar is destroyed.
//
// Error rule: members that name a pane by index or id answer FALSE, null
// or -1 when there is none; nothing else fails once the bar's window exists.
#include <deque>
#include <memory>
#include <vector>

#include "ui/AfxExt.h"
#include "ui/Export.h"
#include "ui/XTPToolTip.h"

class CXTPStatusBar;
class CXTPImageManager;
class CXTPMarkupContext;
class CXTPMarkupUIElement;

class UIP_API CXTPStatusBarPane : public CCmdTarget {
 public:
  CXTPStatusBarPane();
  ~CXTPStatusBarPane() override;
  CXTPStatusBarPane(const CXTPStatusBarPane&) = delete;
  CXTPStatusBarPane& operator=(const CXTPStatusBarPane&) = delete;

  UINT GetID() const { return m_nID; }
  // Its place on the bar; -1 before it is on one.
  int GetIndex() const;
  CXTPStatusBar* GetStatusBar() const { return m_pStatusBar; }

  void SetText(LPCWSTR lpszText);
  CString GetText() const { return m_strText; }
  // Pixels, padding included; 0 sizes the pane to its icon and text.
  void SetWidth(int nWidth);
  int GetWidth() const { return m_nWidth; }
  // SBPS_STRETCH shares the bar's free width among such panes;
  // SBPS_DISABLED hides the text.
  void SetStyle(UINT nStyle);
  UINT GetStyle() const { return m_nStyle; }
  void SetEnabled(BOOL bEnabled);
  BOOL IsEnabled() const { return (m_nStyle & SBPS_DISABLED) == 0; }
  // The room between the pane's edges and what it shows.
  void SetPadding(int cxLeft, int cyTop, int cxRight, int cyBottom);
  CRect GetPadding() const { return m_rcPadding; }
  // A hidden pane takes no room; the bar lays its panes out again.
  void SetVisible(BOOL bVisible, BOOL bUpdate = TRUE);
  BOOL IsVisible() const { return m_bVisible; }
  void SetTooltip(LPCWSTR lpszTooltip) { m_strToolTip = lpszTooltip ? lpszTooltip : u""; }
  CString GetTooltip() const { return m_strToolTip; }
  // The pane's name where panes are listed; not drawn.
  void SetCaption(LPCWSTR lpszCaption) { m_strCaption = lpszCaption ? lpszCaption : u""; }
  CString GetCaption() const { return m_strCaption; }
  // An image of the bar's image manager by id, left of the text; -1 none.
  void SetIconIndex(int nIconIndex);
  int GetIconIndex() const { return m_nIconIndex; }
  void SetTextColor(COLORREF clrText);
  COLORREF GetTextColor() const { return m_clrText; }

  // In the bar's client coordinates; empty while hidden or off a bar.
  CRect GetRect() const { return m_rcPane; }
  // Repaints the pane.
  void Redraw();

  // Draws the pane into its rectangle (the bar's background is drawn):
  // here the icon and the text inside the padding.
  virtual void OnDraw(CDC* pDC, CRect rcItem);
  // A left button pressed on the pane (the bar's client coordinates).
  virtual void OnLButtonDown(CPoint point);
  // The width the pane asks for when its width is 0, padding included.
  virtual int GetAutoWidth(CDC* pDC);

 protected:
  // Draws the text (markup or plain) into the rectangle.
  void DrawPaneText(CDC* pDC, CRect rcText);

 private:
  friend class CXTPStatusBar;
  // The text's markup tree, parsed again after each change; null when
  // markup is off or the text does not parse.
  CXTPMarkupUIElement* Markup();
  void DropMarkup();
  void LayoutChanged();

  CXTPStatusBar* m_pStatusBar = nullptr;
  UINT m_nID = 0;
  CString m_strText, m_strToolTip, m_strCaption;
  int m_nWidth = 0;
  UINT m_nStyle = SBPS_NORMAL;
  CRect m_rcPadding{0, 0, 0, 0};
  BOOL m_bVisible = TRUE;
  int m_nIconIndex = -1;
  COLORREF m_clrText;
  CRect m_rcPane{0, 0, 0, 0};
  CXTPMarkupUIElement* m_pMarkup = nullptr;
  bool m_markupParsed = false;
};

// A pane that shows a progress bar of its range and position inside its
// padding.
class UIP_API CXTPStatusBarProgressPane : public CXTPStatusBarPane {
 public:
  // An upper bound below the lower one is taken as the lower one.
  void SetRange(int nLower, int nUpper);
  void GetRange(int& nLower, int& nUpper) const;
  // Kept within the range.
  void SetPos(int nPos);
  int GetPos() const { return m_nPos; }
  void SetStep(int nStep) { m_nStep = nStep; }
  // The position moves by the step; past the upper bound it starts again
  // at the lower one, as the progress control does.
  void StepIt();

  void OnDraw(CDC* pDC, CRect rcItem) override;

 private:
  int m_nLower = 0, m_nUpper = 100, m_nPos = 0, m_nStep = 10;
};

class UIP_API CXTPStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CXTPStatusBar)

 public:
  CXTPStatusBar();
  ~CXTPStatusBar() override;

  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
  // One plain pane per id in place of all panes: an ID_SEPARATOR first
  // stretches, the others show the frame's prompt of their id
  // (GetMessageString) and size themselves to it.
  BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
  // A new plain pane (or the given one) for the id at the index (-1: at the
  // end); null (FALSE) when the id is on the bar already or the index is
  // past the end.
  CXTPStatusBarPane* AddIndicator(UINT nID, int nIndex = -1);
  BOOL AddIndicator(CXTPStatusBarPane* pPane, UINT nID, int nIndex = -1);
  BOOL RemoveIndicator(UINT nID);
  void RemoveAll();
  CXTPStatusBarPane* FindPane(UINT nID) const;
  CXTPStatusBarPane* GetPane(int nIndex) const;
  int GetPaneCount() const { return static_cast<int>(m_panes.size()); }
  int CommandToIndex(UINT nIDFind) const;
  BOOL SetPaneText(int nIndex, LPCWSTR lpszNewText);
  CString GetPaneText(int nIndex) const;
  void SetPaneWidth(int nIndex, int cxWidth);
  // The pane at the point of the client area; null over none.
  CXTPStatusBarPane* HitTest(CPoint point) const;

  // Pane texts are markup from now on (or plain again).
  void EnableMarkup(BOOL bEnable = TRUE);
  BOOL IsMarkupEnabled() const { return m_bMarkup; }
  // The context the panes' markup and icons draw with.
  CXTPMarkupContext* GetMarkupContext() const { return m_markup.get(); }
  // The images of the panes' icons: the toolkit's global manager unless
  // one is given (not owned).
  void SetImageManager(CXTPImageManager* pImageManager);
  CXTPImageManager* GetImageManager() const;
  CXTPToolTipContext* GetToolTipContext() { return &m_toolTips; }

  // Lays the panes out again and repaints the bar.
  void RecalcPanes();

  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  int CalcBarExtent() const override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class CXTPStatusBarPane;
  // Draws the bar's part within the area (client coordinates).
  void Paint(CDC* pDC, const CRect& area);
  void KeepWindowText();
  // Lays the panes out; repaints the whole bar when asked, else only the
  // panes whose place changed (a pane whose look changed repaints itself).
  void LayOut(bool repaintAll);

  std::vector<std::unique_ptr<CXTPStatusBarPane>> m_panes;
  std::unique_ptr<CXTPMarkupContext> m_markup;
  BOOL m_bMarkup = FALSE;
  CXTPToolTipContext m_toolTips;
  // Set while an idle pass updates the panes: their layout waits for its end.
  bool m_layoutDeferred = false;
  bool m_layoutPending = false;
  // The pending layout repaints the whole bar.
  bool m_layoutRepaintAll = false;
  // With the map of shown windows on, the last texts the panes painted, the
  // latest last, each with its place in the count of all painted: a text
  // shown only while a long step runs on the bar's thread comes and goes
  // between two maps, and a map's reader may miss a map.
  struct ShownText {
    UINT id = 0;
    CString text;
    CRect rect;
    unsigned serial = 0;
  };
  void KeepShownText(const CXTPStatusBarPane& pane);
  std::deque<ShownText> m_shown;
  unsigned m_shownCount = 0;
};
