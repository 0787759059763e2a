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
// Not here: the toolkit's own tab styles (SetLayoutStyle, SetAppearance),
// markup captions (EnableMarkup) and reordering by dragging
// (SetAllowReorder); the tabs show Qt's style and their captions as text.
#include <memory>
#include <vector>

#include "ui/AfxCmn.h"
#include "win32/WinString.h"

enum XTPTabPosition { xtpTabPositionTop = 0, xtpTabPositionLeft = 1, xtpTabPositionBottom = 2, xtpTabPositionRight = 3 };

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
};

// Where the tabs sit, and the colours of the toolkit's Luna scheme (the
// tabs show Qt's style, which is what disabling them asks).
class UIP_API CXTPTabPaintManager {
 public:
  explicit CXTPTabPaintManager(CXTPTabManager* manager) : m_manager(manager) {}
  void SetPosition(XTPTabPosition tabPosition);
  XTPTabPosition GetPosition() const { return m_position; }
  void DisableLunaColors(BOOL bDisableLunaColors = TRUE) { m_lunaDisabled = bDisableLunaColors != FALSE; }
  BOOL IsLunaColorsDisabled() const { return m_lunaDisabled ? TRUE : FALSE; }

 private:
  CXTPTabManager* m_manager;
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

 protected:
  friend class CXTPTabManagerItem;
  friend class CXTPTabPaintManager;
  // The tab control's window, which shows the tabs.
  virtual HWND TabWindow() const = 0;
  // Shows the current tab's page in the page area and hides the others.
  void ShowCurrentPage();

 private:
  std::vector<std::unique_ptr<CXTPTabManagerItem>> m_items;
  CXTPTabPaintManager m_paint{this};
};

class UIP_API CXTPTabControl : public CWnd, public CXTPTabManager {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

 protected:
  HWND TabWindow() const override { return m_hWnd; }
  // The user's choice shows its page before the map's own entries hear it.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
