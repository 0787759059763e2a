// CPropertySheet: its own template (the tab control and the buttons), the
// pages shown in its page area as they are chosen, and the order in which
// the buttons ask the pages (ui/AfxPropSheet.h). The pages' side is in
// PropertyPage.cpp.
#include <algorithm>

#include "mfc/PropertySheetTemplate.h"
#include "ui/AfxPropSheet.h"
#include "win32/Afx.h"
#include "win32/ScopeExit.h"

// Runs a tabbed dialog whose pages are child dialogs, made when they are first shown. DoModal and
// Create build a template in memory; OnInitDialog then fills the tabs, lays out the window and
// shows the start page. m_nActive indexes both m_pages and the tab control, so the two must stay
// in step. A tab click or SetActivePage first goes through LeaveActivePage, where the old page may
// refuse, and then ShowPage. OK and Apply also make the active page leave before PSN_APPLY goes
// through the pages in order, and m_changed, a list of page windows, decides whether Apply is
// enabled.
IMPLEMENT_DYNAMIC(CPropertySheet, CDialog)

BEGIN_MESSAGE_MAP(CPropertySheet, CDialog)
ON_COMMAND(ID_APPLY_NOW, OnApplyNow)
ON_COMMAND(IDHELP, OnHelpButton)
ON_MESSAGE(PSM_CHANGED, OnPageChanged)
ON_MESSAGE(PSM_UNCHANGED, OnPageUnchanged)
ON_MESSAGE(PSM_CANCELTOCLOSE, OnCancelToClose)
ON_MESSAGE(PSM_QUERYSIBLINGS, OnQuerySiblingsMessage)
ON_MESSAGE(PSM_PRESSBUTTON, OnPressButtonMessage)
ON_MESSAGE(PSM_SETCURSEL, OnSetCurSelMessage)
ON_MESSAGE(PSM_GETCURRENTPAGEHWND, OnCurrentPageMessage)
ON_MESSAGE(PSM_GETTABCONTROL, OnTabControlMessage)
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
constexpr int kPropertySheetButtonWidth = 75;
constexpr int kPropertySheetButtonGap = 6;
}  // namespace

CPropertySheet::CPropertySheet() { InitSheet(nullptr, 0); }

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
  InitSheet(pParentWnd, iSelectPage);
  WCHAR text[256] = {};
  if (nIDCaption && ::LoadStringW(AfxGetResourceHandle(), nIDCaption, text, 256) > 0) SetTitle(text);
}

CPropertySheet::CPropertySheet(LPCWSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
  InitSheet(pParentWnd, iSelectPage);
  if (pszCaption) SetTitle(pszCaption);
}

// The window goes first, while the members that OnDestroy works on are still alive.
CPropertySheet::~CPropertySheet() {
  if (m_hWnd) DestroyWindow();
  ::GlobalFree(m_hSheetTemplate);
}

void CPropertySheet::InitSheet(CWnd* pParentWnd, UINT iSelectPage) {
  m_pParentWnd = pParentWnd;
  m_psh.nStartPage = iSelectPage;
}

// ---- the pages

void CPropertySheet::AddPage(CPropertyPage* pPage) {
  // A page already in the sheet is ignored, so a page has one index and GetPageIndex is
  // unambiguous.
  if (!pPage || GetPageIndex(pPage) >= 0) return;
  m_pages.push_back(pPage);
  pPage->m_pSheet = this;
  // Before the window exists the list is enough: FillTabs makes the tabs from it in OnInitDialog.
  if (!m_hWnd) return;
  m_tab.InsertItem(GetPageCount() - 1, pPage->GetPageCaption());
  PagesChanged();
  if (m_nActive < 0) ShowPage(0);
}

void CPropertySheet::RemovePage(CPropertyPage* pPage) { RemovePage(GetPageIndex(pPage)); }

// Removing the active page shows a neighbour first, the next one if there is one. With three pages
// and page 1 active, page 2 is shown and m_nActive becomes 2; after the erase it is lowered to 1,
// which is the same page's new index. The removed page isn't asked with PSN_KILLACTIVE, so it
// cannot refuse.
void CPropertySheet::RemovePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return;
  CPropertyPage* page = m_pages[static_cast<size_t>(nPage)];
  if (m_hWnd && nPage == m_nActive) {
    const int neighbour = nPage + 1 < GetPageCount() ? nPage + 1 : nPage - 1;
    if (neighbour >= 0) ShowPage(neighbour);
    // Still unchanged when there was no neighbour or its window could not be made; the index is
    // about to mean another page, so no page is active.
    if (m_nActive == nPage) m_nActive = -1;
  }
  if (page->m_hWnd) {
    // Done while the handle is still known; a dead handle left in m_changed would keep Apply
    // enabled.
    std::erase(m_changed, page->m_hWnd);
    page->DestroyWindow();
  }
  page->m_pSheet = nullptr;
  m_pages.erase(m_pages.begin() + nPage);
  if (m_nActive > nPage) --m_nActive;
  if (!m_hWnd) {
    // Keeps the start page inside the shorter list: start page 2 of three becomes 1 once two are
    // left, and an empty list gives 0.
    m_psh.nStartPage = std::min<UINT>(m_psh.nStartPage, static_cast<UINT>(std::max(0, GetPageCount() - 1)));
    return;
  }
  m_tab.DeleteItem(nPage);
  PagesChanged();
  // Deleting a tab shifts the ones after it, so the selection is set again from the corrected
  // index.
  if (m_nActive >= 0) PageShown(m_nActive);
  UpdateApplyButton();
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const {
  return nPage >= 0 && nPage < GetPageCount() ? m_pages[static_cast<size_t>(nPage)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const {
  const auto at = std::find(m_pages.begin(), m_pages.end(), pPage);
  return at == m_pages.end() ? -1 : static_cast<int>(at - m_pages.begin());
}

// Without a window this answers the page the next run will open on, which OnDestroy sets to the
// last active one; with no pages it is -1.
int CPropertySheet::GetActiveIndex() const {
  if (!m_hWnd) return GetPageCount() ? static_cast<int>(m_psh.nStartPage) : -1;
  return m_nActive;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

BOOL CPropertySheet::SetActivePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return FALSE;
  if (!m_hWnd) {
    m_psh.nStartPage = static_cast<UINT>(nPage);
    return TRUE;
  }
  if (nPage == m_nActive) return TRUE;
  // A refusal, such as failed validation in OnKillActive, leaves the sheet on the old page and the
  // caller gets FALSE.
  if (!LeaveActivePage()) return FALSE;
  ShowPage(nPage);
  return TRUE;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }

CTabCtrl* CPropertySheet::GetTabControl() const { return m_hWnd ? const_cast<CTabCtrl*>(&m_tab) : nullptr; }

// Sends synchronously, so the notification can live on the stack. A page whose window was never
// made answers 0, which reads as consent to leaving, as PSNRET_NOERROR to an apply and as no
// objection to a cancel; pages the user never visited therefore don't block OK.
LRESULT CPropertySheet::NotifyPage(CPropertyPage* page, UINT code, LPARAM lParam) const {
  if (!page || !page->m_hWnd) return 0;
  PSHNOTIFY notify{};
  notify.hdr.hwndFrom = m_hWnd;
  notify.hdr.idFrom = 0;
  notify.hdr.code = code;
  notify.lParam = lParam;
  return ::SendMessageW(page->m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
}

BOOL CPropertySheet::LeaveActivePage() { return NotifyPage(GetPage(m_nActive), PSN_KILLACTIVE) == 0; }

// Switches without asking the old page; callers that must ask do so through LeaveActivePage
// beforehand. If the new page's window can't be made, the method returns before touching
// m_nActive, so the old page stays active.
void CPropertySheet::ShowPage(int nPage) {
  CPropertyPage* page = GetPage(nPage);
  if (!page || !m_hWnd) return;
  if (!page->m_hWnd && !page->CreatePage(this)) return;
  const CRect area = PageArea();
  ::SetWindowPos(page->m_hWnd, HWND_TOP, area.left, area.top, area.Width(), area.Height(), SWP_NOACTIVATE);
  CPropertyPage* before = GetPage(m_nActive);
  // Set before PSN_SETACTIVE goes out, so a page that asks the sheet for the active page in
  // OnSetActive gets itself.
  m_nActive = nPage;
  PageShown(nPage);
  NotifyPage(page, PSN_SETACTIVE);
  page->ShowWindow(SW_SHOW);
  // The old page is hidden last, after the new one covers the area, so the bare tab control
  // doesn't show between them. Showing the active page again must not hide it.
  if (before && before != page && before->m_hWnd) before->ShowWindow(SW_HIDE);
}

// Setting the selection by message doesn't raise TCN_SELCHANGING or TCN_SELCHANGE, so this doesn't
// lead back into ShowPage.
void CPropertySheet::PageShown(int nPage) { m_tab.SetCurSel(nPage); }

// ---- the window

HGLOBAL CPropertySheet::BuildSheetTemplate(DWORD style) {
  using plat::ui::DialogName;
  // The sizes here are placeholders; LayoutSheet gives the window and its controls their real
  // places once they exist.
  plat::ui::DialogTemplate sheet(style, 0, 0, 200, 150, m_strCaption.GetString());
  sheet.Font(8, u"MS Shell Dlg");
  sheet.Control(DialogName::Text(WC_TABCONTROLW), DialogName::Text(u""), AFX_IDC_TAB_CONTROL, 0, 0, 10, 10,
                WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS);
  const DWORD button = WS_VISIBLE | WS_TABSTOP;
  const DialogName atom = DialogName::Ordinal(plat::ui::kDialogButtonAtom);
  sheet.Control(atom, DialogName::Text(u"OK"), IDOK, 0, 0, 10, 10, button | BS_DEFPUSHBUTTON);
  sheet.Control(atom, DialogName::Text(u"Cancel"), IDCANCEL, 0, 0, 10, 10, button);
  // Apply starts disabled, as no page has reported a change yet. When it is left out, the code
  // that looks it up with GetDlgItem finds null and skips it.
  if (!(m_psh.dwFlags & PSH_NOAPPLYNOW))
    sheet.Control(atom, DialogName::Text(u"&Apply"), ID_APPLY_NOW, 0, 0, 10, 10, button | WS_DISABLED);
  if (m_psh.dwFlags & PSH_HASHELP) sheet.Control(atom, DialogName::Text(u"Help"), IDHELP, 0, 0, 10, 10, button);
  return plat::ui::detail::PropertySheetTemplateBlock(sheet.Bytes());
}

INT_PTR CPropertySheet::DoModal() {
  if (m_hWnd) return -1;
  HGLOBAL block = BuildSheetTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
  const auto free = plat::MakeScopeExit([&] { ::GlobalFree(block); });
  if (!block || !InitModalIndirect(block, m_pParentWnd)) return -1;
  m_bModeless = false;
  const INT_PTR result = CDialog::DoModal();
  // Cleared while the block still exists; the scope guard frees the block as the function returns.
  m_hDialogTemplate = nullptr;
  return result;
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle) {
  if (m_hWnd) return FALSE;
  // A style of -1 stands for the default, a visible popup with a caption. Any other value is used
  // as given, so the caller has to include WS_VISIBLE to see the sheet.
  if (dwStyle == static_cast<DWORD>(-1)) dwStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
  HGLOBAL block = BuildSheetTemplate(dwStyle);
  const auto free = plat::MakeScopeExit([&] { ::GlobalFree(block); });
  if (!block) return FALSE;
  // Set before creation because EndDialog depends on it and could already be called while
  // OnInitDialog runs.
  m_bModeless = true;
  if (!CreateIndirect(block, pParentWnd)) return FALSE;
  if (dwExStyle) ModifyStyleEx(0, dwExStyle);
  return TRUE;
}

BOOL CPropertySheet::OnInitDialog() {
  CDialog::OnInitDialog();
  m_tab.Attach(::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL));
  if (!ShowsTabControl()) m_tab.ShowWindow(SW_HIDE);
  // The order matters: LayoutSheet measures the tab row, so the tabs must be there, and ShowPage
  // places the page by the tab control's final rectangle. A start page past the end opens the last
  // one, so 5 with three pages opens page 2.
  FillTabs();
  LayoutSheet();
  if (GetPageCount()) ShowPage(std::min(static_cast<int>(m_psh.nStartPage), GetPageCount() - 1));
  return TRUE;
}

void CPropertySheet::FillTabs() {
  m_tab.DeleteAllItems();
  for (int i = 0; i < GetPageCount(); ++i) m_tab.InsertItem(i, m_pages[static_cast<size_t>(i)]->GetPageCaption());
}

// Measures the templates, not windows, since most pages may not have been created yet. Width and
// height are taken separately: pages of 300x100 and 200x250 give 300x250. Pages whose template
// doesn't load are passed over.
CSize CPropertySheet::LargestPageSize() const {
  CSize largest(0, 0);
  for (CPropertyPage* page : m_pages) {
    CDialogTemplate pageTemplate;
    if (!page->m_lpszTemplateName || !pageTemplate.Load(page->m_lpszTemplateName)) continue;
    SIZE size{};
    pageTemplate.GetSizeInPixels(&size);
    largest.cx = std::max(largest.cx, size.cx);
    largest.cy = std::max(largest.cy, size.cy);
  }
  return largest;
}

void CPropertySheet::LayoutSheet() {
  const CSize page = LargestPageSize();
  CRect tabs;
  // The tab bar's row is measured at the size the control has: the second
  // pass measures it at the size the pages need.
  for (int pass = 0; pass < 2; ++pass) {
    tabs = CRect(0, 0, page.cx, page.cy);
    // With TRUE the rectangle goes from the page area to the control's outer bounds, which pushes
    // left and top below zero; the offset then brings that corner to the margin.
    m_tab.AdjustRect(TRUE, &tabs);
    tabs.OffsetRect(kSheetMargin - tabs.left, kSheetMargin - tabs.top);
    m_tab.MoveWindow(&tabs);
  }
  LayoutButtons(tabs);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, tabs.right + kSheetMargin,
               tabs.bottom + 2 * kSheetMargin + kSheetButtonHeight, SWP_NOMOVE | SWP_NOZORDER);
}

// Places buttons from the right edge inwards, so a missing one leaves no hole. With a right edge
// of 400, Help sits at 325 and each further button 81 to the left: 244, 163, 82. Without Help,
// Apply takes 325.
void CPropertySheet::LayoutButtons(const CRect& above) {
  int right = above.right;
  const int top = above.bottom + kSheetMargin;
  for (int id : {IDHELP, ID_APPLY_NOW, IDCANCEL, IDOK}) {
    HWND button = ::GetDlgItem(m_hWnd, id);
    if (!button) continue;
    ::MoveWindow(button, right - kPropertySheetButtonWidth, top, kPropertySheetButtonWidth,
                 kSheetButtonHeight, TRUE);
    right -= kPropertySheetButtonWidth + kPropertySheetButtonGap;
  }
}

CRect CPropertySheet::PageArea() const {
  CRect area;
  ::GetWindowRect(m_tab.m_hWnd, &area);
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&area.left));
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&area.right));
  // FALSE goes the other way from LayoutSheet's call: from the control's outer bounds to the area
  // left for a page.
  const_cast<CTabCtrl&>(m_tab).AdjustRect(FALSE, &area);
  return area;
}

void CPropertySheet::OnDestroy() {
  // What GetActiveIndex answers after the run, and where the next run opens.
  if (m_nActive >= 0) m_psh.nStartPage = static_cast<UINT>(m_nActive);
  // The rest of the per-window state is reset too, so the same object can run again with no stale
  // page handles and a working Cancel.
  m_nActive = -1;
  m_changed.clear();
  m_bCancelToClose = false;
  m_tab.Detach();
  CDialog::OnDestroy();
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (!header || !m_tab.m_hWnd || header->hwndFrom != m_tab.m_hWnd) return CDialog::OnNotify(wParam, lParam, pResult);
  if (header->code == TCN_SELCHANGING) {
    // The tab control takes TRUE as a refusal, so the selection stays where it is when the active
    // page won't leave.
    if (pResult) *pResult = LeaveActivePage() ? FALSE : TRUE;
    return TRUE;
  }
  if (header->code == TCN_SELCHANGE) {
    ShowPage(m_tab.GetCurSel());
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

// ---- the buttons

BOOL CPropertySheet::ApplyPages(bool closing) {
  for (int i = 0; i < GetPageCount(); ++i) {
    const LRESULT answer = NotifyPage(m_pages[static_cast<size_t>(i)], PSN_APPLY, closing ? TRUE : FALSE);
    if (answer == PSNRET_INVALID) {
      ShowPage(i);
      return FALSE;
    }
    if (answer == PSNRET_INVALID_NOCHANGEPAGE) {
      NotifyPage(GetPage(m_nActive), PSN_SETACTIVE);
      return FALSE;
    }
  }
  m_changed.clear();
  UpdateApplyButton();
  return TRUE;
}

void CPropertySheet::PressOK() {
  // Validation of the visible page comes first; if it or a page's apply refuses, the sheet stays
  // open.
  if (!LeaveActivePage() || !ApplyPages(true)) return;
  EndDialog(IDOK);
}

void CPropertySheet::OnOK() { PressOK(); }

void CPropertySheet::OnApplyNow() {
  if (!LeaveActivePage()) return;
  // The page left for the apply is the active one again.
  if (ApplyPages(false)) NotifyPage(GetPage(m_nActive), PSN_SETACTIVE);
}

void CPropertySheet::CancelPages() {
  for (CPropertyPage* page : m_pages) NotifyPage(page, PSN_RESET);
}

void CPropertySheet::OnCancel() {
  // After CancelToClose nothing can be undone: Close is the way out.
  if (m_bCancelToClose) return;
  // Just the active page is asked whether the cancel may go on; PSN_RESET then goes to all pages
  // that have a window.
  if (NotifyPage(GetPage(m_nActive), PSN_QUERYCANCEL)) return;
  CancelPages();
  EndDialog(IDCANCEL);
}

void CPropertySheet::OnHelpButton() { NotifyPage(GetPage(m_nActive), PSN_HELP); }

void CPropertySheet::PressButton(int nButton) {
  switch (nButton) {
    case PSBTN_OK: PressOK(); break;
    case PSBTN_APPLYNOW: OnApplyNow(); break;
    case PSBTN_CANCEL: OnCancel(); break;
    case PSBTN_HELP: OnHelpButton(); break;
    default: break;
  }
}

// A modeless sheet has no modal loop to end, so its window is destroyed and nEndID is dropped.
void CPropertySheet::EndDialog(int nEndID) {
  if (m_bModeless)
    DestroyWindow();
  else
    CDialog::EndDialog(nEndID);
}

// The header's caption points into m_strCaption's buffer and is renewed whenever the string
// changes. With PSH_PROPTITLE, "Disk" becomes "Properties for Disk".
void CPropertySheet::SetTitle(LPCWSTR lpszText, UINT nStyle) {
  m_strCaption = (nStyle & PSH_PROPTITLE) ? CString(u"Properties for ") + lpszText : CString(lpszText);
  m_psh.pszCaption = m_strCaption.GetString();
  if (m_hWnd) SetWindowText(m_strCaption);
}

void CPropertySheet::UpdateApplyButton() {
  if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW)) ::EnableWindow(apply, m_changed.empty() ? FALSE : TRUE);
}

// ---- the sheet's messages

LRESULT CPropertySheet::OnPageChanged(WPARAM wParam, LPARAM) {
  const auto page = reinterpret_cast<HWND>(wParam);
  // A page may report changes repeatedly but is listed once, so a single PSM_UNCHANGED takes it
  // off. With two changed pages, Apply stays enabled until both are off the list.
  if (page && std::find(m_changed.begin(), m_changed.end(), page) == m_changed.end()) m_changed.push_back(page);
  UpdateApplyButton();
  return 0;
}

LRESULT CPropertySheet::OnPageUnchanged(WPARAM wParam, LPARAM) {
  std::erase(m_changed, reinterpret_cast<HWND>(wParam));
  UpdateApplyButton();
  return 0;
}

// Used once a page has done something Cancel can't take back: the flag makes OnCancel return at
// once, and OK remains as the button that closes.
LRESULT CPropertySheet::OnCancelToClose(WPARAM, LPARAM) {
  m_bCancelToClose = true;
  if (HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL)) ::EnableWindow(cancel, FALSE);
  if (HWND ok = ::GetDlgItem(m_hWnd, IDOK)) ::SetWindowTextW(ok, u"Close");
  return 0;
}

// Passes the query along in page order and stops at the first nonzero answer. The page that asked
// is not left out, so it can receive its own query.
LRESULT CPropertySheet::OnQuerySiblingsMessage(WPARAM wParam, LPARAM lParam) {
  for (CPropertyPage* page : m_pages)
    if (page->m_hWnd)
      if (const LRESULT answer = ::SendMessageW(page->m_hWnd, PSM_QUERYSIBLINGS, wParam, lParam)) return answer;
  return 0;
}

LRESULT CPropertySheet::OnPressButtonMessage(WPARAM wParam, LPARAM) {
  PressButton(static_cast<int>(wParam));
  return 0;
}

// Takes the same path as a direct call, so the active page can refuse and the sender gets FALSE.
LRESULT CPropertySheet::OnSetCurSelMessage(WPARAM wParam, LPARAM) { return SetActivePage(static_cast<int>(wParam)); }

LRESULT CPropertySheet::OnCurrentPageMessage(WPARAM, LPARAM) {
  CPropertyPage* page = GetPage(m_nActive);
  return page ? reinterpret_cast<LRESULT>(page->m_hWnd) : 0;
}

LRESULT CPropertySheet::OnTabControlMessage(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_tab.m_hWnd); }
