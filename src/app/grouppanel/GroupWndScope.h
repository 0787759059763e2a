#pragma once
// CGroupWndScope: the category panel's scope page. It lists every category
// that at least one of the panel's files carries, as a row of a check list
// (child 100): the category's full path, checked when every file of the
// panel carries it, grey (indeterminate) when only some do. A click on a
// row's check marks the category for assignment (checked) or removal
// (unchecked) to all of the panel's files; the panel commits the marks.
//
// "Every file" counts the panel's distinct files that the catalogue still
// holds (CGroupWnd::ExistingFiles), so a file listed twice or one removed
// meanwhile never makes a category every real file carries look partial.
//
// Keyword child categories are listed only with "show keywords", the other
// data-driven ones only with "show data-driven"; both flags are stored per
// user and machine under one workspace key each ("grouppanel.st.showdd.%s",
// "grouppanel.st.showkw.%s", the "%s" part of the key), so every scope page
// of the workspace shares them. Data-driven roots and system categories
// that are no keyword children are listed disabled.
//
// The page fills when it becomes active while stale, at once on Refresh
// when active; timer 1 (250 ms) searches after the search text changed,
// timer 2 refills (500 ms after a change of the category model, 100 ms
// after a show flag changed), timer 3 (200 ms after a double click) shows
// the row's category in the database view.
//
// GUI thread only. Error rule: categories whose record or path the engine
// does not give are left out; without an engine the list stays empty;
// nothing throws.
#include <string>
#include <unordered_map>
#include <vector>

#include "src/app/grouppanel/GroupWndBase.h"
#include "src/app/mdpanel/RKCheckListBoxBase.h"

class CBitVector;
class CCmdUI;
class CRKEngine5;
class CRKGroup5;

class CGroupWndScope : public CGroupWndBase {
 public:
  // The check list: each row's item data is its category id.
  class CCheckLB : public CRKCheckListBoxBase {
   public:
    COLORREF GetBackColor() override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

   protected:
    // A click on an enabled row's check (its width plus 2 pixels) toggles
    // it (grey and unchecked become checked), selects the row and tells
    // the page; other clicks go to the list.
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

   private:
    CGroupWndScope* Page() const;
    int RowAt(CPoint point) const;
  };

  static constexpr UINT kListId = 100;
  static constexpr UINT kToolBarId = 0xE800;
  static constexpr LONG kMenuToolBar = 40050;            // VXR_MENU_GROUP_PANEL_TB_SCOPE
  static constexpr LONG kMenuToolBarStandalone = 40051;  // VXR_MENU_GROUP_PANEL_TB_SCOPE_STANDALONE
  static constexpr UINT kCmdGoto = 45180;                // ID_CMD_GROUP_PANEL_GOTO
  static constexpr UINT kCmdSelect = 45181;              // ID_CMD_GROUP_PANEL_SELECT
  static constexpr UINT kCmdToggleDD = 45184;            // ID_CMD_GROUP_PANEL_TOGGLE_DD
  static constexpr UINT kCmdToggleKeywords = 45185;      // ID_CMD_GROUP_PANEL_TOGGLE_KEYWORDS
  static constexpr UINT kCmdSearchBarToggle = 45188;     // ID_CMD_SEARCHBAR_TOGGLE
  static constexpr UINT_PTR kTimerSearch = 1, kTimerFill = 2, kTimerGoto = 3;
  static constexpr UINT kSearchDelay = 250, kModelFillDelay = 500, kFlagFillDelay = 100, kGotoDelay = 200;
  static constexpr const char16_t* kKeyShowDD = u"grouppanel.st.showdd.%s";
  static constexpr const char16_t* kKeyShowKeywords = u"grouppanel.st.showkw.%s";
  // Check states of a row.
  enum ECheck : int { eUnchecked = 0, eChecked = 1, eSome = 2 };

  CGroupWndScope(const CString& strPageKey, bool bSecondary);
  ~CGroupWndScope() override;

  // ---- the page base's operations
  // Type 3 renews the brush and repaints; a change of the category model
  // (types 27, 28, 30, 31, 32) refills 500 ms later.
  void OnAppEvent(const SAppEvent& event) override;
  void SetActive(bool bActive) override;
  void Refresh() override;
  void StoreLayout() override;
  // ----

  void FillList();
  // The next row (backward: the one before) whose path holds the search
  // text, case ignored, wrapping round once; a beep when none does.
  void FindInList(bool bForward);

  CCheckLB& GetList() { return m_list; }
  bool IsStale() const { return m_bStale; }
  bool ShowsDataDriven() const { return m_bShowDD; }
  bool ShowsKeywords() const { return m_bShowKeywords; }
  int GetSearchPos() const { return m_nSearchPos; }
  // The widest row's text plus 32 pixels, as of the last fill.
  int GetListExtent() const { return m_nListExtent; }
  // The next fill measures every row's text width.
  void ForgetPathWidthsForTesting() { m_pathWidths.clear(); }
  // The two flags' keys in the live workspace.
  static CString ShowDDKey();
  static CString ShowKeywordsKey();

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  void OnTimer(UINT_PTR nIDEvent);
  void OnCheckChange();
  void OnSearchTextChange();
  void OnGoto();
  void OnSelect();
  void OnToggleDD();
  void OnToggleKeywords();
  void OnSearchBarToggle();
  void OnSearchBarClose();
  void OnSearchPrevious();
  void OnSearchNext();
  void OnUpdateRowSelected(CCmdUI* pCmdUI);
  void OnUpdateToggleDD(CCmdUI* pCmdUI);
  void OnUpdateToggleKeywords(CCmdUI* pCmdUI);
  void OnUpdateSearchBarToggle(CCmdUI* pCmdUI);
  void OnUpdateAlways(CCmdUI* pCmdUI);
  void OnUpdateHasRows(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  void CreateToolBar();
  void RecalcLayout();
  // The category of the selected row; 0 when none is selected.
  UINT SelectedCategory() const;
  void ArmTimer(UINT_PTR nTimer, UINT nDelay);
  // The categories of the files in the order of the shared category tree.
  std::vector<UINT> SortedCategories(CRKEngine5& engine, const std::vector<UINT>& files) const;
  bool IsListed(const CRKGroup5& group) const;
  struct SRow {
    CString strPath;
    UINT nCategoryId = 0;
    int nCheck = eSome;
    bool bEnabled = true;
  };
  SRow MakeRow(CRKEngine5& engine, CRKGroup5& group, const CString& path, const CBitVector& files, UINT fileCount);
  // Every text first, then the ids, checks and states: appended texts reach
  // the list's view in one batch, which a check set between them would end.
  void AddRows(const std::vector<SRow>& rows);
  // The path's text width in the list's font. The page fills again on every
  // change of the chosen files, mostly with the same categories: widths
  // measured once are kept while the font stays the same.
  int PathWidth(const CString& path);
  // Forgets the kept widths when the font has changed since they were measured.
  void CheckPathWidthsFont();
  // One pass of the search from the row on (backward: down to row 0); the
  // hit or -1.
  int FindFrom(int nFrom, bool bForward, const CString& strUpper) const;

  bool m_bSecondary;
  CCheckLB m_list;
  int m_nSearchPos = -1;
  bool m_bStale = true;
  bool m_bShowDD = false;
  bool m_bShowKeywords = false;
  int m_nListExtent = 0;
  std::unordered_map<std::u16string, int> m_pathWidths;
  std::vector<BYTE> m_pathWidthsFont;
};
