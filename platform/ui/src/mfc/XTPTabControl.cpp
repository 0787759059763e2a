// The toolkit's tab control over the "SysTabControl32" window (ui/XTPTabControl.h).
#include "ui/XTPTabControl.h"

#include <algorithm>

void CXTPTabManagerItem::SetCaption(LPCWSTR lpszCaption) {
  m_caption = lpszCaption ? lpszCaption : u"";
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(m_caption));
  ::SendMessageW(m_manager->TabWindow(), TCM_SETITEMW, static_cast<WPARAM>(GetIndex()), reinterpret_cast<LPARAM>(&item));
}

int CXTPTabManagerItem::GetIndex() const {
  for (int i = 0; i < m_manager->GetItemCount(); ++i)
    if (m_manager->GetItem(i) == this) return i;
  return -1;
}

BOOL CXTPTabManagerItem::IsSelected() const { return m_manager->GetCurSel() == GetIndex() ? TRUE : FALSE; }
void CXTPTabManagerItem::Select() { m_manager->SetCurSel(GetIndex()); }

void CXTPTabPaintManager::SetPosition(XTPTabPosition tabPosition) {
  m_position = tabPosition;
  HWND tabs = m_manager->TabWindow();
  if (!tabs) return;
  // Qt's tab bar sits above or below its page.
  const LONG_PTR style = ::GetWindowLongPtrW(tabs, GWL_STYLE);
  const LONG_PTR changed = tabPosition == xtpTabPositionBottom ? (style | TCS_BOTTOM) : (style & ~LONG_PTR(TCS_BOTTOM));
  if (changed == style) return;
  ::SetWindowLongPtrW(tabs, GWL_STYLE, changed);
  m_manager->ShowCurrentPage();
}

CXTPTabManager::CXTPTabManager() = default;
CXTPTabManager::~CXTPTabManager() = default;

CXTPTabManagerItem* CXTPTabManager::InsertItem(int nItem, LPCWSTR lpszItem, HWND hwndChild, int nImage) {
  HWND tabs = TabWindow();
  if (!tabs) return nullptr;
  const int at = std::clamp(nItem, 0, GetItemCount());
  TCITEMW tab{};
  tab.mask = TCIF_TEXT | TCIF_IMAGE;
  tab.pszText = const_cast<LPWSTR>(lpszItem ? lpszItem : u"");
  tab.iImage = nImage;
  if (::SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&tab)) < 0)
    return nullptr;
  auto item = std::make_unique<CXTPTabManagerItem>();
  item->m_manager = this;
  item->m_caption = lpszItem ? lpszItem : u"";
  item->m_page = hwndChild;
  CXTPTabManagerItem* made = item.get();
  m_items.insert(m_items.begin() + at, std::move(item));
  ShowCurrentPage();
  return made;
}

CXTPTabManagerItem* CXTPTabManager::GetItem(int nIndex) const {
  return nIndex >= 0 && nIndex < GetItemCount() ? m_items[static_cast<size_t>(nIndex)].get() : nullptr;
}

void CXTPTabManager::DeleteItem(int nItem) {
  if (!GetItem(nItem)) return;
  ::SendMessageW(TabWindow(), TCM_DELETEITEM, static_cast<WPARAM>(nItem), 0);
  m_items.erase(m_items.begin() + nItem);
  ShowCurrentPage();
}

void CXTPTabManager::DeleteAllItems() {
  ::SendMessageW(TabWindow(), TCM_DELETEALLITEMS, 0, 0);
  m_items.clear();
}

int CXTPTabManager::GetCurSel() const { return static_cast<int>(::SendMessageW(TabWindow(), TCM_GETCURSEL, 0, 0)); }

void CXTPTabManager::SetCurSel(int nIndex) {
  if (!GetItem(nIndex)) return;
  ::SendMessageW(TabWindow(), TCM_SETCURSEL, static_cast<WPARAM>(nIndex), 0);
  ShowCurrentPage();
}

void CXTPTabManager::ShowCurrentPage() {
  HWND tabs = TabWindow();
  if (!tabs) return;
  RECT page{};
  ::GetClientRect(tabs, &page);
  ::SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
  const int current = GetCurSel();
  for (int i = 0; i < GetItemCount(); ++i) {
    HWND window = m_items[static_cast<size_t>(i)]->m_page;
    if (!window || !::IsWindow(window)) continue;
    if (i == current)
      ::SetWindowPos(window, nullptr, page.left, page.top, page.right - page.left, page.bottom - page.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    else
      ::ShowWindow(window, SW_HIDE);
  }
}

BOOL CXTPTabControl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_TABCONTROLW, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CXTPTabControl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_NOTIFY && lParam && reinterpret_cast<NMHDR*>(lParam)->code == TCN_SELCHANGE) ShowCurrentPage();
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

LRESULT CXTPTabControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
  // The page follows the control's size.
  if (message == WM_SIZE) ShowCurrentPage();
  return result;
}
