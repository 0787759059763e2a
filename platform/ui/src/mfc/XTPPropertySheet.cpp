// The toolkit's property sheet, its pages and its tab, list and control
// navigators (ui/XTPPropertySheet.h).
#include "ui/XTPPropertySheet.h"

#include <algorithm>
#include <map>
#include <utility>

#include "controls/ControlViews.h"

namespace {
// The navigators' own control ids, beside the sheet's tab control.
constexpr UINT kXTPPropertySheetNavigatorId = AFX_IDC_TAB_CONTROL + 2;
// Between a navigator on the left and the pages.
constexpr int kXTPPropertySheetNavigatorGap = 7;
}  // namespace

// ---- CXTPPropertyPage

IMPLEMENT_DYNAMIC(CXTPPropertyPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CXTPPropertyPage, CPropertyPage)
ON_WM_SIZE()
ON_WM_DESTROY()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CXTPPropertyPage::CXTPPropertyPage() : CXTPResize(this, xtpResizeNoSizeIcon) {}

CXTPPropertyPage::CXTPPropertyPage(UINT nIDTemplate, UINT nIDCaption)
    : CPropertyPage(nIDTemplate, nIDCaption), CXTPResize(this, xtpResizeNoSizeIcon) {}

CXTPPropertyPage::CXTPPropertyPage(LPCWSTR lpszTemplateName, UINT nIDCaption)
    : CPropertyPage(lpszTemplateName, nIDCaption), CXTPResize(this, xtpResizeNoSizeIcon) {}

void CXTPPropertyPage::SetCaption(LPCWSTR lpszCaption) {
  m_strTitle = lpszCaption ? lpszCaption : u"";
  m_psp.pszTitle = m_strTitle.GetString();
  m_psp.dwFlags |= PSP_USETITLE;
}

BOOL CXTPPropertyPage::OnInitDialog() {
  const BOOL result = CPropertyPage::OnInitDialog();
  Init();
  return result;
}

void CXTPPropertyPage::OnSize(UINT nType, int cx, int cy) {
  CPropertyPage::OnSize(nType, cx, cy);
  Size();
}

void CXTPPropertyPage::OnDestroy() {
  Reset();
  CPropertyPage::OnDestroy();
}

HBRUSH CXTPPropertyPage::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (nCtlColor != CTLCOLOR_DLG && nCtlColor != CTLCOLOR_STATIC) return CPropertyPage::OnCtlColor(pDC, pWnd, nCtlColor);
  auto* sheet = dynamic_cast<CXTPPropertySheet*>(GetParentSheet());
  CXTPPropertyPageNavigator* navigator = sheet ? sheet->GetNavigator() : nullptr;
  const COLORREF colour = navigator ? navigator->GetPageBackColor() : ::GetSysColor(COLOR_BTNFACE);
  if (colour != m_clrBack || !m_brushBack.GetSafeHandle()) {
    m_brushBack.DeleteObject();
    m_brushBack.CreateSolidBrush(colour);
    m_clrBack = colour;
  }
  if (pDC) pDC->SetBkColor(colour);
  return m_brushBack;
}

// ---- CXTPPropertyPageNavigator

void CXTPPropertyPageNavigator::OnPageSelected(CXTPPropertyPage*) {}

COLORREF CXTPPropertyPageNavigator::GetPageBackColor() { return ::GetSysColor(COLOR_BTNFACE); }

BOOL CXTPPropertyPageNavigator::AskActivePageToLetGo() { return m_pSheet && m_pSheet->LeaveActivePage(); }

void CXTPPropertyPageNavigator::ShowChosenPage(int nPage) {
  if (!m_pSheet || !m_pSheet->GetPage(nPage)) return;
  m_pSheet->ShowPage(nPage);
  OnPageSelected(dynamic_cast<CXTPPropertyPage*>(m_pSheet->GetActivePage()));
}

BOOL CXTPPropertyPageNavigator::SelectPageByUser(int nPage) {
  if (!m_pSheet || !m_pSheet->GetPage(nPage)) return FALSE;
  if (nPage == GetActiveIndex()) return TRUE;
  if (!AskActivePageToLetGo()) return FALSE;
  ShowChosenPage(nPage);
  return TRUE;
}

int CXTPPropertyPageNavigator::GetPageCount() const { return m_pSheet ? m_pSheet->GetPageCount() : 0; }

CString CXTPPropertyPageNavigator::GetPageCaption(int nPage) const {
  CPropertyPage* page = m_pSheet ? m_pSheet->GetPage(nPage) : nullptr;
  return page ? page->GetPageCaption() : CString();
}

int CXTPPropertyPageNavigator::GetActiveIndex() const { return m_pSheet ? m_pSheet->GetActiveIndex() : -1; }

// ---- CXTPPropertyPageTabNavigator

BEGIN_MESSAGE_MAP(CXTPPropertyPageTabNavigator, CXTPTabControl)
ON_NOTIFY_REFLECT(TCN_SELCHANGING, OnSelChanging)
ON_NOTIFY_REFLECT(TCN_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()

BOOL CXTPPropertyPageTabNavigator::Create() {
  if (!GetSheet() || !CXTPTabControl::Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, CRect(0, 0, 10, 10),
                                             GetSheet(), kXTPPropertySheetNavigatorId))
    return FALSE;
  // What the program set before the window existed now reaches it.
  GetPaintManager()->SetPosition(GetPaintManager()->GetPosition());
  SetLayoutStyle(GetLayoutStyle());
  OnPagesChanged();
  return TRUE;
}

void CXTPPropertyPageTabNavigator::OnPagesChanged() {
  DeleteAllItems();
  for (int i = 0; i < GetPageCount(); ++i) InsertItem(i, GetPageCaption(i));
  OnPageChanged();
}

void CXTPPropertyPageTabNavigator::OnPageChanged() { CXTPTabManager::SetCurSel(GetActiveIndex()); }

CSize CXTPPropertyPageTabNavigator::GetAreaSize(CSize szPage) {
  CRect area(0, 0, szPage.cx, szPage.cy);
  ::SendMessageW(m_hWnd, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(static_cast<RECT*>(&area)));
  return area.Size();
}

CRect CXTPPropertyPageTabNavigator::PlaceInArea(const CRect& rcArea) {
  MoveWindow(&rcArea);
  CRect page = rcArea;
  ::SendMessageW(m_hWnd, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(static_cast<RECT*>(&page)));
  return page;
}

void CXTPPropertyPageTabNavigator::OnSelChanging(NMHDR*, LRESULT* pResult) {
  *pResult = AskActivePageToLetGo() ? FALSE : TRUE;
}

void CXTPPropertyPageTabNavigator::OnSelChange(NMHDR*, LRESULT* pResult) {
  ShowChosenPage(CXTPTabManager::GetCurSel());
  *pResult = 0;
}

// ---- CXTPPropertyPageControlNavigator

CSize CXTPPropertyPageControlNavigator::GetAreaSize(CSize szPage) {
  return CSize(m_nNavigatorWidth + kXTPPropertySheetNavigatorGap + szPage.cx, szPage.cy);
}

CRect CXTPPropertyPageControlNavigator::PlaceInArea(const CRect& rcArea) {
  const int width = std::min<int>(m_nNavigatorWidth, rcArea.Width());
  if (HWND control = GetNavigatorHandle()) ::MoveWindow(control, rcArea.left, rcArea.top, width, rcArea.Height(), TRUE);
  return CRect(std::min<int>(rcArea.left + width + kXTPPropertySheetNavigatorGap, rcArea.right), rcArea.top, rcArea.right,
               rcArea.bottom);
}

// ---- CXTPPropertyPageListNavigator

BEGIN_MESSAGE_MAP(CXTPPropertyPageListNavigator, CListBox)
ON_CONTROL_REFLECT(LBN_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()

BOOL CXTPPropertyPageListNavigator::Create() {
  if (!GetSheet() || !CListBox::Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY, CRect(0, 0, 10, 10),
                                       GetSheet(), kXTPPropertySheetNavigatorId))
    return FALSE;
  OnPagesChanged();
  return TRUE;
}

void CXTPPropertyPageListNavigator::OnPagesChanged() {
  ResetContent();
  for (int i = 0; i < GetPageCount(); ++i) AddString(GetPageCaption(i));
  OnPageChanged();
}

void CXTPPropertyPageListNavigator::OnPageChanged() { SetCurSel(GetActiveIndex()); }

void CXTPPropertyPageListNavigator::OnSelChange() {
  // A page that refuses to be left keeps its row chosen.
  if (!SelectPageByUser(GetCurSel())) SetCurSel(GetActiveIndex());
}

// ---- CXTPPropertyPageTreeNavigator

BEGIN_MESSAGE_MAP(CXTPPropertyPageTreeNavigator, CWnd)
ON_MESSAGE(plat::ui::controls::kPageTreeChoose, OnChooseNode)
END_MESSAGE_MAP()

BOOL CXTPPropertyPageTreeNavigator::Create() {
  if (!GetSheet() || !CWnd::Create(plat::ui::controls::kPageTreeClass, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                   CRect(0, 0, 10, 10), GetSheet(), kXTPPropertySheetNavigatorId))
    return FALSE;
  return CreateTree();
}

BOOL CXTPPropertyPageTreeNavigator::CreateTree() {
  using plat::ui::controls::PageTreeNode;
  std::vector<PageTreeNode> nodes;
  // A node by the node above it and its text.
  std::map<std::pair<int, std::u16string>, int> made;
  m_nodeOfPage.assign(static_cast<size_t>(GetPageCount()), -1);
  m_pageOfNode.clear();
  for (int page = 0; page < GetPageCount(); ++page) {
    const std::u16string caption = GetPageCaption(page).GetString();
    int above = -1;
    for (size_t from = 0; from <= caption.size();) {
      const size_t to = std::min(caption.find(u'\\', from), caption.size());
      const auto key = std::make_pair(above, caption.substr(from, to - from));
      auto at = made.find(key);
      if (at == made.end()) {
        at = made.emplace(key, static_cast<int>(nodes.size())).first;
        nodes.push_back(PageTreeNode{key.second, above, page});
        m_pageOfNode.push_back(page);
      }
      above = at->second;
      from = to + 1;
    }
    m_nodeOfPage[static_cast<size_t>(page)] = above;
  }
  plat::ui::controls::SetPageTreeNodes(m_hWnd, std::move(nodes));
  OnPageChanged();
  return TRUE;
}

void CXTPPropertyPageTreeNavigator::OnPagesChanged() {
  if (m_hWnd) CreateTree();
}

void CXTPPropertyPageTreeNavigator::OnPageChanged() {
  const int page = GetActiveIndex();
  if (m_hWnd && page >= 0 && static_cast<size_t>(page) < m_nodeOfPage.size())
    plat::ui::controls::SetPageTreeCurrent(m_hWnd, m_nodeOfPage[static_cast<size_t>(page)]);
}

LRESULT CXTPPropertyPageTreeNavigator::OnChooseNode(WPARAM wParam, LPARAM) {
  if (wParam >= m_pageOfNode.size() || !SelectPageByUser(m_pageOfNode[wParam])) return FALSE;
  OnPageChanged();
  return TRUE;
}

// ---- CXTPPropertySheet

IMPLEMENT_DYNAMIC(CXTPPropertySheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CXTPPropertySheet, CPropertySheet)
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

CXTPPropertySheet::CXTPPropertySheet() = default;

CXTPPropertySheet::CXTPPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(nIDCaption, pParentWnd, iSelectPage) {}

CXTPPropertySheet::CXTPPropertySheet(LPCWSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage) {}

CXTPPropertySheet::~CXTPPropertySheet() {
  // The navigator's window goes with the sheet's before the navigator.
  if (m_hWnd) DestroyWindow();
  delete m_pNavigator;
}

void CXTPPropertySheet::SetNavigator(CXTPPropertyPageNavigator* pNavigator) {
  if (pNavigator == m_pNavigator) return;
  delete m_pNavigator;
  m_pNavigator = pNavigator;
  if (m_pNavigator) m_pNavigator->m_pSheet = this;
}

BOOL CXTPPropertySheet::OnInitDialog() {
  // The window layer keeps a top-level window within its bounds only when
  // it is resizable.
  if (m_bResizable) ModifyStyle(0, WS_THICKFRAME);
  return CPropertySheet::OnInitDialog();
}

void CXTPPropertySheet::LayoutSheet() {
  if (!m_pNavigator) SetNavigator(new CXTPPropertyPageTabNavigator);
  if (!m_pNavigator->Create()) return;
  const CSize page = (m_szPage.cx > 0 && m_szPage.cy > 0) ? m_szPage : LargestPageSize();
  const CSize area = m_pNavigator->GetAreaSize(page);
  m_szMin = CSize(area.cx + 2 * kSheetMargin, area.cy + 3 * kSheetMargin + kSheetButtonHeight);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, m_szMin.cx, m_szMin.cy, SWP_NOMOVE | SWP_NOZORDER);
  RecalcLayout();
}

void CXTPPropertySheet::RecalcLayout() {
  if (!m_hWnd || !m_pNavigator) return;
  CRect client;
  GetClientRect(&client);
  const CRect area(kSheetMargin, kSheetMargin, client.right - kSheetMargin,
                   client.bottom - 2 * kSheetMargin - kSheetButtonHeight);
  m_rcPage = m_pNavigator->PlaceInArea(area);
  LayoutButtons(area);
  if (CPropertyPage* page = GetActivePage(); page && page->m_hWnd) page->MoveWindow(&m_rcPage);
}

void CXTPPropertySheet::PageShown(int) {
  if (m_pNavigator) m_pNavigator->OnPageChanged();
}

void CXTPPropertySheet::PagesChanged() {
  if (m_pNavigator) m_pNavigator->OnPagesChanged();
}

void CXTPPropertySheet::OnSize(UINT nType, int cx, int cy) {
  CPropertySheet::OnSize(nType, cx, cy);
  if (m_szMin.cx > 0) RecalcLayout();
}

void CXTPPropertySheet::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CPropertySheet::OnGetMinMaxInfo(lpMMI);
  if (m_bResizable && m_szMin.cx > 0) {
    lpMMI->ptMinTrackSize.x = m_szMin.cx;
    lpMMI->ptMinTrackSize.y = m_szMin.cy;
  }
}
