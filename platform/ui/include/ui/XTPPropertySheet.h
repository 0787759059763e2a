#pragma once
// The toolkit's property sheet and pages over MFC's (ui/AfxPropSheet.h).
//
// CXTPPropertySheet shows its pages beside a navigator instead of the
// sheet's own tab control: the tab navigator (the toolkit's tab control,
// ui/XTPTabControl.h, with its paint manager's position, layout style and
// appearance), the list navigator (a list box of the pages' captions on
// the left) or a control navigator (a control of the caller's on the left,
// such as a tree or a task panel). Without SetNavigator the sheet uses a
// tab navigator. The sheet owns its navigator (made with new) and deletes
// it with itself or when another replaces it.
//
// A resizable sheet (SetResizable) can be made larger than its first size
// and never smaller; the navigator and the active page follow its size
// (RecalcLayout), the buttons keep to its lower right corner. The page
// area is the largest page template's size unless SetPageSize gave one
// (in pixels).
//
// A choice the user makes in the navigator asks the active page to let go
// first (a refusal leaves the navigator on that page), then shows the page
// and calls the navigator's OnPageSelected.
//
// CXTPPropertyPage is a page with the resize layer (ui/XTPResize.h): its
// controls keep their anchors (SetResize) as the sheet resizes it, and it
// paints its background in the navigator's page colour (OnCtlColor).
//
// Error rule: as the sheet's (ui/AfxPropSheet.h); a navigator that cannot
// make its window leaves the sheet without pages shown.
#include <vector>

#include "gdi/AfxGdi.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxPropSheet.h"
#include "ui/Export.h"
#include "ui/XTPResize.h"
#include "ui/XTPTabControl.h"

class CXTPPropertySheet;

class UIP_API CXTPPropertyPage : public CPropertyPage, public CXTPResize {
  DECLARE_DYNAMIC(CXTPPropertyPage)

 public:
  CXTPPropertyPage();
  explicit CXTPPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
  explicit CXTPPropertyPage(LPCWSTR lpszTemplateName, UINT nIDCaption = 0);

  // The navigator's caption of the page (PSP_USETITLE).
  void SetCaption(LPCWSTR lpszCaption);
  // Starts the resize layer (the page's template size is where its
  // anchors count from; a page has no size grip).
  BOOL OnInitDialog() override;
  // The dialog and its statics on the navigator's page colour.
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

 protected:
  void OnSize(UINT nType, int cx, int cy);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CString m_strTitle;
  CBrush m_brushBack;
  COLORREF m_clrBack = COLORREF(0xFFFFFFFFu);
};

// What a sheet asks of its navigator.
class UIP_API CXTPPropertyPageNavigator {
 public:
  CXTPPropertyPageNavigator() = default;
  virtual ~CXTPPropertyPageNavigator() = default;
  CXTPPropertyPageNavigator(const CXTPPropertyPageNavigator&) = delete;
  CXTPPropertyPageNavigator& operator=(const CXTPPropertyPageNavigator&) = delete;

  CXTPPropertySheet* GetSheet() const { return m_pSheet; }

  // ---- for the sheet
  // Makes the navigator's window as the sheet's child and shows the pages.
  virtual BOOL Create() = 0;
  // The pages were added or removed: the navigator shows them again.
  virtual void OnPagesChanged() = 0;
  // The sheet shows another page: the navigator shows it chosen.
  virtual void OnPageChanged() = 0;
  // The size the navigator and a page of that size take together.
  virtual CSize GetAreaSize(CSize szPage) = 0;
  // Places the navigator in the area (the sheet's client coordinates):
  // where the pages go.
  virtual CRect PlaceInArea(const CRect& rcArea) = 0;
  // ----

  // ---- overridables
  // The user chose the page and it is shown.
  virtual void OnPageSelected(CXTPPropertyPage* pPage);
  // The colour the pages' background is painted in.
  virtual COLORREF GetPageBackColor();
  // ----

 protected:
  // The user chose the page: the active one is asked to let go first.
  // TRUE when the page is shown.
  BOOL SelectPageByUser(int nPage);
  // The same in two steps, for a control that asks before it changes.
  BOOL AskActivePageToLetGo();
  void ShowChosenPage(int nPage);
  // The pages' captions, in order.
  int GetPageCount() const;
  CString GetPageCaption(int nPage) const;
  int GetActiveIndex() const;

 private:
  friend class CXTPPropertySheet;
  CXTPPropertySheet* m_pSheet = nullptr;
};

// Tabs over the pages.
class UIP_API CXTPPropertyPageTabNavigator : public CXTPTabControl, public CXTPPropertyPageNavigator {
 public:
  BOOL Create() override;
  void OnPagesChanged() override;
  void OnPageChanged() override;
  CSize GetAreaSize(CSize szPage) override;
  CRect PlaceInArea(const CRect& rcArea) override;

 protected:
  void OnSelChanging(NMHDR* pNMHDR, LRESULT* pResult);
  void OnSelChange(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  int m_nLeaving = -1;
};

// A control of the caller's at the left of the pages, of the navigator's
// width; the caller's class makes the control in Create (as the sheet's
// child) and answers its window.
class UIP_API CXTPPropertyPageControlNavigator : public CXTPPropertyPageNavigator {
 public:
  CSize GetAreaSize(CSize szPage) override;
  CRect PlaceInArea(const CRect& rcArea) override;
  void SetNavigatorWidth(int nWidth) { m_nNavigatorWidth = nWidth; }
  int GetNavigatorWidth() const { return m_nNavigatorWidth; }

 protected:
  virtual HWND GetNavigatorHandle() const = 0;
  int m_nNavigatorWidth = 150;
};

// A list of the pages' captions (the list box of ui/AfxCtrls.h).
class UIP_API CXTPPropertyPageListNavigator : public CListBox, public CXTPPropertyPageControlNavigator {
 public:
  BOOL Create() override;
  void OnPagesChanged() override;
  void OnPageChanged() override;
  // The toolkit's look of the list; the rows show Qt's style whatever it is.
  void SetListTheme(int nTheme) { m_nListTheme = nTheme; }
  int GetListTheme() const { return m_nListTheme; }
  void SetListWidth(int nWidth) { SetNavigatorWidth(nWidth); }

 protected:
  HWND GetNavigatorHandle() const override { return m_hWnd; }
  void OnSelChange();
  DECLARE_MESSAGE_MAP()

 private:
  int m_nListTheme = 0;
};

// A tree of the pages by their captions' paths: a caption "Metadata\Panels"
// is the node "Panels" under the node "Metadata"; a node of no page of its
// own shows the first page under it. The tree is Qt's tree view inside the
// navigator's own window.
class UIP_API CXTPPropertyPageTreeNavigator : public CWnd, public CXTPPropertyPageControlNavigator {
 public:
  BOOL Create() override;
  void OnPagesChanged() override;
  void OnPageChanged() override;

 protected:
  // Fills the tree from the pages' captions; a class that builds its nodes
  // itself answers TRUE without.
  virtual BOOL CreateTree();
  HWND GetNavigatorHandle() const override { return m_hWnd; }
  LRESULT OnChooseNode(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // Each page's own node, and each node's page.
  std::vector<int> m_nodeOfPage;
  std::vector<int> m_pageOfNode;
};

class UIP_API CXTPPropertySheet : public CPropertySheet {
  DECLARE_DYNAMIC(CXTPPropertySheet)

 public:
  CXTPPropertySheet();
  explicit CXTPPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CXTPPropertySheet(LPCWSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~CXTPPropertySheet() override;

  // Before the sheet's window is made.
  void SetNavigator(CXTPPropertyPageNavigator* pNavigator);
  CXTPPropertyPageNavigator* GetNavigator() const { return m_pNavigator; }
  void SetResizable(BOOL bResizable = TRUE) { m_bResizable = bResizable != FALSE; }
  void SetPageSize(CSize szPage) { m_szPage = szPage; }
  // The navigator, the active page and the buttons to the window's size.
  void RecalcLayout();

 protected:
  friend class CXTPPropertyPageNavigator;
  BOOL OnInitDialog() override;
  void LayoutSheet() override;
  CRect PageArea() const override { return m_rcPage; }
  bool ShowsTabControl() const override { return false; }
  void PageShown(int nPage) override;
  void PagesChanged() override;
  void OnSize(UINT nType, int cx, int cy);
  void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  DECLARE_MESSAGE_MAP()

 private:
  CXTPPropertyPageNavigator* m_pNavigator = nullptr;
  bool m_bResizable = false;
  CSize m_szPage{0, 0};
  CSize m_szMin{0, 0};
  CRect m_rcPage;
};
