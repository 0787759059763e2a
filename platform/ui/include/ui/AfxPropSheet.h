#pragma once
// MFC's property sheets: CPropertySheet is a dialog of ours (ui/AfxDialog.h)
// made from a template it builds itself: a tab control ("SysTabControl32")
// with one tab per page, and the OK, Cancel, Apply and Help buttons below
// it. Each CPropertyPage is a child dialog of the sheet made from its own
// template (forced to WS_CHILD | DS_CONTROL) on its first activation, as on
// Windows: a page never shown gets no OnInitDialog and no other callback.
// The sheet owns neither its pages (the caller does) nor their templates.
//
// The sheet talks to its pages as Windows does, by WM_NOTIFY with a
// PSHNOTIFY from the sheet's window; the pages answer through their
// overridables:
//   switching pages  PSN_KILLACTIVE to the page left (a refusal keeps it),
//                    then PSN_SETACTIVE to the page shown;
//   OK               PSN_KILLACTIVE to the active page; if it lets go,
//                    PSN_APPLY (lParam TRUE) to every created page in order
//                    (a page refusing it is made active and the sheet
//                    stays), then the sheet ends with IDOK;
//   Apply            the same with lParam FALSE, the sheet stays, the
//                    active page hears PSN_SETACTIVE again and every page
//                    counts as unchanged;
//   Cancel           PSN_QUERYCANCEL to the active page (a refusal keeps
//                    the sheet), then PSN_RESET to every created page, then
//                    the sheet ends with IDCANCEL.
// A page's PSN_APPLY reaches OnApply, whose default calls OnOK; PSN_RESET
// reaches OnReset, whose default calls OnCancel, as in MFC. The Apply
// button is enabled while any page is changed (PSM_CHANGED, PSM_UNCHANGED:
// SetModified); CancelToClose greys Cancel and the sheet ends with OK only.
//
// A modeless sheet (Create) leaves its owner enabled; OK and Cancel destroy
// its window once the pages agreed.
//
// Error rule: members that make windows answer FALSE (DoModal -1) when a
// template cannot be found or read; members taking a page or an index
// answer FALSE (or -1, or null) for one the sheet does not hold.
#include <vector>

#include "ui/AfxCmn.h"
#include "ui/AfxDialog.h"
#include "ui/Export.h"
#include "ui/WinCtrls.h"
#include "win32/WinString.h"

// ---- the sheet's messages and the pages' notifications
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_PRESSBUTTON (WM_USER + 112)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_SETTITLEW (WM_USER + 120)

#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)

#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

// The header's and the pages' flags the program sets.
#define PSH_PROPTITLE 0x00000001
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400
#define PSP_USETITLE 0x00000008
#define PSP_HASHELP 0x00000020

// The ids of the sheet's own controls.
#define AFX_IDC_TAB_CONTROL 0x3020
#define ID_APPLY_NOW 0x3021

typedef struct _PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;
} PSHNOTIFY, *LPPSHNOTIFY;

// What the program sets of a page: its flags and its caption.
struct PROPSHEETPAGEW {
  DWORD dwSize = sizeof(PROPSHEETPAGEW);
  DWORD dwFlags = 0;
  LPCWSTR pszTitle = nullptr;
};
// What the program sets of a sheet: its flags, caption and first page.
struct PROPSHEETHEADERW {
  DWORD dwSize = sizeof(PROPSHEETHEADERW);
  DWORD dwFlags = 0;
  LPCWSTR pszCaption = nullptr;
  UINT nStartPage = 0;
};
// ----

class CPropertySheet;

class UIP_API CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)

 public:
  CPropertyPage();
  // nIDCaption: a string resource for the tab's caption (0: the template's).
  explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
  explicit CPropertyPage(LPCWSTR lpszTemplateName, UINT nIDCaption = 0);
  ~CPropertyPage() override;

  // ---- overridables (see the top of the file)
  // TRUE lets the page show; the default exchanges the data into the
  // controls on every activation but the first (OnInitDialog did).
  virtual BOOL OnSetActive();
  // FALSE keeps the page; the default validates and exchanges the data.
  virtual BOOL OnKillActive();
  // FALSE keeps the sheet open on this page; the default calls OnOK.
  virtual BOOL OnApply();
  void OnOK() override;
  void OnCancel() override;
  // The default calls OnCancel.
  virtual void OnReset();
  // FALSE keeps the sheet open.
  virtual BOOL OnQueryCancel();
  // ----

  // The sheet's Apply button follows the pages' changed state.
  void SetModified(BOOL bChanged = TRUE);
  // Cancel cannot undo any more: it is greyed and OK reads "Close".
  void CancelToClose();
  // PSM_QUERYSIBLINGS through the sheet to every page made, this one too,
  // in order, as Windows forwards it: the first nonzero answer, or 0.
  LRESULT QuerySiblings(WPARAM wParam, LPARAM lParam);

  // The caption the tab shows: the title with PSP_USETITLE, else the
  // template's caption.
  CString GetPageCaption() const;
  // The sheet holding the page, or null.
  CPropertySheet* GetParentSheet() const { return m_pSheet; }

  PROPSHEETPAGEW m_psp;

 protected:
  DECLARE_MESSAGE_MAP()
  // The sheet's notifications reach the overridables here.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  // OK and Cancel inside the page are the sheet's buttons.
  void OnPageOK();
  void OnPageCancel();

 private:
  friend class CPropertySheet;
  void InitCaption(UINT nIDCaption);
  // Makes the page's window as a child of the sheet from its template.
  BOOL CreatePage(CPropertySheet* sheet);
  CString m_strCaption;
  CPropertySheet* m_pSheet = nullptr;
  bool m_bFirstSetActive = true;
};

class UIP_API CPropertySheet : public CDialog {
  DECLARE_DYNAMIC(CPropertySheet)

 public:
  CPropertySheet();
  explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CPropertySheet(LPCWSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~CPropertySheet() override;

  // ---- the pages
  void AddPage(CPropertyPage* pPage);
  // The page's window goes with it; the active page's neighbour (the next,
  // else the previous) becomes active.
  void RemovePage(CPropertyPage* pPage);
  void RemovePage(int nPage);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CPropertyPage* GetPage(int nPage) const;
  int GetPageIndex(CPropertyPage* pPage) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  // FALSE when the active page refuses to be left or there is no such page;
  // before the sheet's window exists it chooses the first page shown.
  BOOL SetActivePage(int nPage);
  BOOL SetActivePage(CPropertyPage* pPage);
  CTabCtrl* GetTabControl() const;
  // ----

  // ---- running
  INT_PTR DoModal() override;
  // Modeless, owned by the parent (else the main window).
  virtual BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = static_cast<DWORD>(-1), DWORD dwExStyle = 0);
  // Modal: ends the run with the result; modeless: destroys the window.
  void EndDialog(int nEndID);
  // As if the user pressed the button (PSBTN_OK ...).
  void PressButton(int nButton);
  // nStyle PSH_PROPTITLE: "Properties for " the text.
  void SetTitle(LPCWSTR lpszText, UINT nStyle = 0);
  // ----

  PROPSHEETHEADERW m_psh;

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnOK() override;
  void OnCancel() override;
  void OnApplyNow();
  void OnHelpButton();
  LRESULT OnPageChanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnPageUnchanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnCancelToClose(WPARAM wParam, LPARAM lParam);
  LRESULT OnQuerySiblingsMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnPressButtonMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetCurSelMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnCurrentPageMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnTabControlMessage(WPARAM wParam, LPARAM lParam);
  void OnDestroy();

  // ---- for the toolkit's sheet
  // Places the tab control, the pages and the buttons in the window; the
  // sheet's size follows from its largest page.
  virtual void LayoutSheet();
  // The largest page template's size in pixels.
  CSize LargestPageSize() const;
  // The rectangle (sheet's client coordinates) pages are shown in.
  virtual CRect PageArea() const;
  // Shows the page (making it on first use) and tells it PSN_SETACTIVE;
  // hides the page shown before. No PSN_KILLACTIVE is sent here.
  void ShowPage(int nPage);
  // Asks the active page PSN_KILLACTIVE: TRUE when it lets go.
  BOOL LeaveActivePage();
  // A tab chosen by the user; the toolkit's sheet hears it from its navigator.
  BOOL SelectPageByUser(int nPage);
  // Whether the tab control shows the pages (the toolkit's sheet may hide it).
  virtual bool ShowsTabControl() const { return true; }
  // The page is shown (the tab control shows it chosen); the pages were
  // added or removed while the window exists.
  virtual void PageShown(int nPage);
  virtual void PagesChanged() {}
  // Sends a PSN_ notification to the page: its answer.
  LRESULT NotifyPage(CPropertyPage* page, UINT code, LPARAM lParam = 0) const;
  // The buttons' row below the page area, right-aligned.
  void LayoutButtons(const CRect& above);
  // The sheet's layout in pixels: the margin around the pages and the
  // buttons, the buttons' height.
  static constexpr int kSheetMargin = 7;
  static constexpr int kSheetButtonHeight = 23;
  int m_nActive = -1;
  // ----

 private:
  void InitSheet(CWnd* pParentWnd, UINT iSelectPage);
  // The template of the sheet's window: the tab control and the buttons.
  HGLOBAL BuildSheetTemplate(DWORD style);
  BOOL ApplyPages(bool closing);
  void CancelPages();
  void UpdateApplyButton();
  void FillTabs();
  void PressOK();
  std::vector<CPropertyPage*> m_pages;
  std::vector<HWND> m_changed;
  CString m_strCaption;
  CTabCtrl m_tab;
  HGLOBAL m_hSheetTemplate = nullptr;
  bool m_bModeless = false;
  bool m_bCancelToClose = false;
};
