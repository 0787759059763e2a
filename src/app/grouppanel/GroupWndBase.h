#pragma once
// CGroupWndBase: the base of every page of the category panel (CGroupWnd).
// A page is a command-bar site with a search bar (59412) and a filter bar
// (59413), both hidden at first and at most one of them shown, each with
// an editable combo box whose entries are a most-recently-used list kept
// per user under "<page key>.FindMRU" and "<page key>.SearchMRU"; a
// background brush in the panel's colour; its own hot keys; and the
// virtual operations through which the panel drives its pages.
//
// A page's parent is the panel's tab control, so the panel sets itself as
// the page's owner right after making it; a page without an owner takes
// its parent window as its panel (GetPanel).
//
// GUI thread only. Error rule: nothing here fails loudly; a bar or a combo
// box that is missing leaves its operation a no-op (ShowSearchBar and
// ShowFilterBar answer FALSE then); settings failures are the store's,
// logged there.
#include <memory>

#include "gdi/AfxGdi.h"
#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "win32/WinString.h"

class CGroupWnd;
class CXTPControlComboBox;
class CXTPToolBar;
class VXRMHotKeyManager;
struct SAppEvent;

class CGroupWndBase : public CRKCommandBarsSiteBase {
 public:
  static constexpr UINT kSearchBarId = 59412, kFilterBarId = 59413;
  static constexpr UINT kCmdSearchBarCombo = 45187;     // ID_CMD_SEARCHBAR_COMBO
  static constexpr UINT kCmdSearchBarClose = 45189;     // ID_CMD_SEARCHBAR_CLOSE
  static constexpr UINT kCmdSearchBarPrevious = 45190;  // ID_CMD_SEARCHBAR_PREVIOUS
  static constexpr UINT kCmdSearchBarNext = 45191;      // ID_CMD_SEARCHBAR_NEXT
  static constexpr UINT kCmdFilterBarCombo = 45192;     // ID_CMD_FILTERBAR_COMBO
  static constexpr UINT kCmdFilterBarClose = 45194;     // ID_CMD_FILTERBAR_CLOSE
  static constexpr UINT kCmdFilterBarOptions = 45195;   // ID_CMD_FILTERBAR_OPTIONS
  static constexpr LONG kMenuTreeFilter = 40066;        // VXR_MENU_TREE_FILTER
  // wParam 0 focuses the search box, 1 the filter box.
  static constexpr UINT kMsgFocusBar = 0x8000 + 1;  // WM_APP + 1
  static constexpr int kComboWidth = 120;

  explicit CGroupWndBase(const CString& strPageKey);
  ~CGroupWndBase() override;
  CGroupWndBase(const CGroupWndBase&) = delete;
  CGroupWndBase& operator=(const CGroupWndBase&) = delete;

  // ---- the virtual operations, in their slot order
  // Type 3 (settings changed): UpdateColors.
  virtual void OnAppEvent(const SAppEvent& event);
  // A solid brush of the panel's BackColor in place of the former one.
  virtual void UpdateColors();
  virtual void SetActive(bool bActive) { m_bActive = bActive; }
  virtual void Refresh() {}
  virtual void OnRecentFilesChanged() {}
  virtual void StoreLayout() {}
  virtual void CreateSearchBar();
  virtual CXTPToolBar* GetSearchBar() const;
  // Hides the filter bar, shows or hides the search bar, focuses its box
  // now and once more after the pending messages; FALSE without a search bar.
  virtual BOOL ShowSearchBar(bool bShow);
  virtual void GetSearchText(CString& strText) const;
  virtual void FocusSearchBox();
  // An equal entry (case ignored, as the list compares) moves to the end.
  virtual void AddSearchMRU(const CString& strText);
  virtual void CreateFilterBar();
  virtual CXTPToolBar* GetFilterBar() const;
  virtual BOOL ShowFilterBar(bool bShow);
  virtual void GetFilterText(CString& strText) const;
  virtual void ClearFilterBox();
  virtual void AddFilterMRU(const CString& strText);
  // Deletes the filter list's setting and empties the list.
  virtual void ClearFilterMRU();
  virtual void FocusFilterBox();
  // ----

  const CString& GetPageKey() const { return m_strPageKey; }
  bool IsActive() const { return m_bActive; }
  // The owner, else the parent window, as the panel; null when that is no panel.
  CGroupWnd* GetPanel() const;
  HBRUSH GetBackgroundBrush() const { return static_cast<HBRUSH>(m_brBackground.GetSafeHandle()); }
  VXRMHotKeyManager& GetHotKeyManager() const { return *m_pHotKeys; }
  CXTPControlComboBox* GetSearchCombo() const;
  CXTPControlComboBox* GetFilterCombo() const;
  CString SearchMRUKey() const;
  CString FilterMRUKey() const;

  // The page's hot keys first (commands to the page), then the site's.
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  // Subclasses that handle WM_CREATE call this first.
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  LRESULT OnFocusBar(WPARAM wParam, LPARAM lParam);
  BOOL OnEraseBkgnd(CDC* pDC);
  void StoreSearchMRU();
  void StoreFilterMRU();
  // Every entry of the combo in list order; an empty list deletes the setting.
  static void StoreComboMRU(CXTPControlComboBox* pCombo, const CString& strKey);
  DECLARE_MESSAGE_MAP()

 private:
  // Steps 1 to 3 of a bar: added, hidden, its id, icons, docking and theme.
  CXTPToolBar* AddBar(LPCWSTR pszTitle, UINT nBarId);
  CXTPControlComboBox* AddCombo(CXTPToolBar* pBar, UINT nId, const CString& strKey);
  void AddButton(CXTPToolBar* pBar, UINT nId);
  CXTPToolBar* FindBar(UINT nBarId) const;
  CXTPControlComboBox* ComboOf(CXTPToolBar* pBar, UINT nId) const;
  BOOL ShowBar(CXTPToolBar* pShown, CXTPToolBar* pHidden, bool bShow, WPARAM nFocus);
  static void AddMRU(CXTPControlComboBox* pCombo, const CString& strText);
  void FocusBox(CXTPToolBar* pBar);

  CString m_strPageKey;
  CBrush m_brBackground;
  bool m_bActive = false;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
};
