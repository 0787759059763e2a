#pragma once
// The toolkit's tab control: CXTPTabControl is a "SysTabControl32" window
// (ui/AfxCmn.h: Qt's tab bar over the page's frame) whose CXTPTabManager
// keeps the tabs as CXTPTabManagerItem objects, each with its caption,
// tool tip, item data and page window. The current tab's page is shown in
// the page area and every other page hidden, whether the program or the
// user chose the tab; the parent hears the user's choice as the tab
// control's TCN_SELCHANGING and TCN_SELCHANGE (reflected to the control's
// own map first, where the program's classes handle them).
//
// The tabs sit above, left of, below or right of their page; the layout
// style chooses between one row of tabs sized to their captions, with
// arrows to scroll it when they do not fit (every style but the rows), and
// the rows, where every tab shows at once: Qt's tab bar has one row only,
// so there the captions are shortened to fit it. The tabs show Qt's style
// whatever the appearance; with markup enabled a caption that is a
// TextBlock shows the text it lays out (its formatting is not shown), and
// any other caption shows as it is given. Reordering by dragging stays off:
// SetAllowReorder keeps the choice, and no tab moves.
//
// A tab may have a face colour of its own (SetColor), filled behind its
// label, and a close button (SetClosable), whose click reaches the
// control's OnItemClose; the control answers TCM_GETITEMRECT and
// TCM_HITTEST as the screen shows the tabs.
//
// With tips enabled, the pointer resting on a tab shows the tab's tool tip
// (nothing for a tab without one) through the control's tip context, in
// the context's look.
#include <memory>
#include <vector>

#include "ui/AfxCmn.h"
#include "win32/WinString.h"

enum XTPTabPosition { xtpTabPositionTop = 0, xtpTabPositionLeft = 1, xtpTabPositionBottom = 2, xtpTabPositionRight = 3 };
// ---- the tabs' layout styles
enum XTPTabLayoutStyle {
  xtpTabLayoutAutoSize = 0,
  xtpTabLayoutSizeToFit = 1,
  xtpTabLayoutFixed = 2,
  xtpTabLayoutCompressed = 3,
  xtpTabLayoutMultiRow = 4,
  xtpTabLayoutRotated = 5
};
class CXTPMarkupContext;
// ----
class CXTPToolTipContext;

// When a tab's tool tip shows: never, or whenever the pointer rests on it.
enum XTPTabToolTipBehaviour { xtpTabToolTipNever = 0, xtpTabToolTipAlways = 1 };

class CXTPTabManager;

class UIP_API CXTPTabManagerItem {
 public:
  CString GetCaption() const { return m_caption; }
  void SetCaption(LPCWSTR lpszCaption);
  CString GetTooltip() const { return m_tooltip; }
  void SetTooltip(LPCWSTR lpszTooltip) { m_tooltip = lpszTooltip ? lpszTooltip : u""; }
  DWORD_PTR GetData() const { return m_data; }
  void SetData(DWORD_PTR dwData) { m_data = dwData; }
  // The page window shown while the tab is current (null: none).
  HWND GetHandle() const { return m_page; }
  // The tab's own face colour; kColorNone gives back the standard one.
  static constexpr COLORREF kColorNone = COLORREF(0xFFFFFFFF);
  void SetColor(COLORREF color);
  COLORREF GetColor() const { return m_color; }
  // A closable tab shows a close button; a click on it reaches the tab
  // control's OnItemClose.
  void SetClosable(BOOL bClosable);
  BOOL IsClosable() const { return m_closable ? TRUE : FALSE; }
  int GetIndex() const;
  BOOL IsSelected() const;
  void Select();
  CXTPTabManager* GetTabManager() const { return m_manager; }

 private:
  friend class CXTPTabManager;
  CXTPTabManager* m_manager = nullptr;
  CString m_caption;
  CString m_tooltip;
  DWORD_PTR m_data = 0;
  HWND m_page = nullptr;
  COLORREF m_color = kColorNone;
  bool m_closable = false;
};

// Where the tabs sit, the colours of the toolkit's Luna scheme (the tabs
// show Qt's style, which is what disabling them asks), and the button
// margin: the space it adds around each tab's icon and caption (all 0 at
// first) makes every tab that much larger.
class UIP_API CXTPTabPaintManager {
 public:
  explicit CXTPTabPaintManager(CXTPTabManager* manager) : m_manager(manager) {}
  void SetPosition(XTPTabPosition tabPosition);
  XTPTabPosition GetPosition() const { return m_position; }
  void DisableLunaColors(BOOL bDisableLunaColors = TRUE) { m_lunaDisabled = bDisableLunaColors != FALSE; }
  BOOL IsLunaColorsDisabled() const { return m_lunaDisabled ? TRUE : FALSE; }
  void SetButtonMargin(const CRect& rcMargin);
  CRect GetButtonMargin() const { return m_buttonMargin; }

 private:
  friend class CXTPTabManager;
  // Hands the margin to the tab window as its tabs' padding.
  void ApplyButtonMargin();
  CXTPTabManager* m_manager;
  CRect m_buttonMargin{0, 0, 0, 0};
  XTPTabPosition m_position = xtpTabPositionTop;
  bool m_lunaDisabled = false;
};

class UIP_API CXTPTabManager {
 public:
  CXTPTabManager();
  virtual ~CXTPTabManager();
  CXTPTabManager(const CXTPTabManager&) = delete;
  CXTPTabManager& operator=(const CXTPTabManager&) = delete;

  // The new tab (null when it cannot be made); hwndChild is its page.
  CXTPTabManagerItem* InsertItem(int nItem, LPCWSTR lpszItem, HWND hwndChild = nullptr, int nImage = -1);
  CXTPTabManagerItem* GetItem(int nIndex) const;
  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  void DeleteItem(int nItem);
  // The items go; their page windows stay their owners'.
  void DeleteAllItems();
  CXTPTabManagerItem* GetSelectedItem() const { return GetItem(GetCurSel()); }
  int GetCurSel() const;
  // Selects the tab and shows its page; the parent is told nothing.
  void SetCurSel(int nIndex);
  CXTPTabPaintManager* GetPaintManager() { return &m_paint; }
  // The tabs' images, by each item's image index (not owned; null: none).
  void SetImageList(HIMAGELIST hImageList);
  HIMAGELIST GetImageList() const { return m_images; }
  // ---- the toolkit's styles (see the top of the file)
  void SetLayoutStyle(XTPTabLayoutStyle tabLayout);
  XTPTabLayoutStyle GetLayoutStyle() const { return m_layout; }
  void SetAppearance(int nAppearance) { m_appearance = nAppearance; }
  int GetAppearance() const { return m_appearance; }
  // The captions are markup (shown again at once).
  void EnableMarkup(BOOL bEnable = TRUE);
  BOOL IsMarkupEnabled() const { return m_markup ? TRUE : FALSE; }
  void SetAllowReorder(BOOL bAllowReorder) { m_allowReorder = bAllowReorder != FALSE; }
  BOOL IsAllowReorder() const { return m_allowReorder ? TRUE : FALSE; }
  // ----
  // The look and delays of the tabs' tips (made at the first call).
  CXTPToolTipContext* GetToolTipContext();

 protected:
  friend class CXTPTabManagerItem;
  friend class CXTPTabPaintManager;
  // The tab control's window, which shows the tabs.
  virtual HWND TabWindow() const = 0;
  // Shows the current tab's page in the page area and hides the others.
  void ShowCurrentPage();
  // What the tab window is given for a caption: its markup's text when
  // markup is on and the caption parses, its ampersands no mnemonics.
  CString ShownCaption(const CString& caption);

 private:
  std::vector<std::unique_ptr<CXTPTabManagerItem>> m_items;
  CXTPTabPaintManager m_paint{this};
  // ---- the toolkit's styles
  XTPTabLayoutStyle m_layout = xtpTabLayoutAutoSize;
  int m_appearance = 0;
  std::unique_ptr<CXTPMarkupContext> m_markup;
  bool m_allowReorder = false;
  // ----
  HIMAGELIST m_images = nullptr;

 protected:
  std::unique_ptr<CXTPToolTipContext> m_toolTips;
  XTPTabToolTipBehaviour m_toolTipBehaviour = xtpTabToolTipNever;
};

class UIP_API CXTPTabControl : public CWnd, public CXTPTabManager {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // The tabs' own tips (not the framework's tips of CWnd).
  void EnableToolTips(XTPTabToolTipBehaviour behaviour = xtpTabToolTipAlways);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The tab under the point with its tool tip (its index the hit code);
  // -1 over no tab, a tab without a tip, or with tips off.
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;

 protected:
  HWND TabWindow() const override { return m_hWnd; }
  // The user clicked the close button of a closable tab; nothing here.
  virtual void OnItemClose(CXTPTabManagerItem* pItem) { (void)pItem; }
  // The user's choice shows its page before the map's own entries hear it.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
