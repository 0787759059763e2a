// The toolkit's tab control over the "SysTabControl32" window (ui/XTPTabControl.h).
#include "ui/XTPTabControl.h"

#include <algorithm>

#include "controls/ControlViews.h"
#include "gdi/XTPMarkup.h"
#include "ui/XTPToolTip.h"

namespace {

// The window core sends no WM_STYLECHANGED: the tabs' view is told.
void XTPTabControlRestyled(HWND tabs, LONG_PTR style) {
  ::SetWindowLongPtrW(tabs, GWL_STYLE, style);
  plat::ui::controls::ControlViewChanged(tabs);
}

}  // namespace

// The raw caption is stored and ShownCaption's version goes to the window, so EnableMarkup can
// later derive the shown text again from the same source. A null caption counts as empty.
void CXTPTabManagerItem::SetCaption(LPCWSTR lpszCaption) {
  m_caption = lpszCaption ? lpszCaption : u"";
  // Has to outlive the TCM_SETITEMW call below: pszText points into its buffer.
  const CString shown = m_manager->ShownCaption(m_caption);
  TCITEMW item{};
  // With TCIF_TEXT alone in the mask the tab keeps its image.
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(shown));
  ::SendMessageW(m_manager->TabWindow(), TCM_SETITEMW, static_cast<WPARAM>(GetIndex()), reinterpret_cast<LPARAM>(&item));
}

void CXTPTabManagerItem::SetColor(COLORREF color) {
  m_color = color;
  plat::ui::controls::SetTabColor(m_manager->TabWindow(), GetIndex(), color);
}

void CXTPTabManagerItem::SetClosable(BOOL bClosable) {
  m_closable = bClosable != FALSE;
  plat::ui::controls::SetTabClosable(m_manager->TabWindow(), GetIndex(), m_closable);
}

// The position is searched for by pointer instead of being stored, so inserting or deleting a tab
// needs no renumbering of the others. The cost is a linear walk. An item that is not in the
// manager's list gives -1.
int CXTPTabManagerItem::GetIndex() const {
  for (int i = 0; i < m_manager->GetItemCount(); ++i)
    if (m_manager->GetItem(i) == this) return i;
  return -1;
}

BOOL CXTPTabManagerItem::IsSelected() const { return m_manager->GetCurSel() == GetIndex() ? TRUE : FALSE; }
// An index of -1 is harmless here, since SetCurSel ignores what GetItem does not find.
void CXTPTabManagerItem::Select() { m_manager->SetCurSel(GetIndex()); }

void CXTPTabPaintManager::SetPosition(XTPTabPosition tabPosition) {
  // Stored before the window test, so the position is kept even while there is no window to
  // restyle.
  m_position = tabPosition;
  HWND tabs = m_manager->TabWindow();
  if (!tabs) return;
  // The window's style says where the tab bar sits beside its page.
  static constexpr LONG_PTR kSide[] = {0, TCS_VERTICAL, TCS_BOTTOM, TCS_VERTICAL | TCS_RIGHT};
  // TCS_RIGHT has the same bit value as TCS_BOTTOM, so these two bits cover all four sides. Going
  // from right to top, for instance, clears both and sets neither.
  const LONG_PTR mask = TCS_BOTTOM | TCS_VERTICAL;
  const LONG_PTR style = ::GetWindowLongPtrW(tabs, GWL_STYLE);
  // The "& 3" keeps the index inside the four-entry table whatever value the enum carries.
  const LONG_PTR changed = (style & ~mask) | kSide[static_cast<int>(tabPosition) & 3];
  if (changed != style) XTPTabControlRestyled(tabs, changed);
  // Moving the bar to another side changes the area left for the page.
  m_manager->ShowCurrentPage();
}

void CXTPTabPaintManager::SetButtonMargin(const CRect& rcMargin) {
  m_buttonMargin = rcMargin;
  ApplyButtonMargin();
}

void CXTPTabPaintManager::ApplyButtonMargin() {
  HWND tabs = m_manager->TabWindow();
  if (!tabs) return;
  // The window pads both sides alike: half the margin across on each.
  static constexpr int kStartWidth = 6, kStartHeight = 3;
  // Margins of 4 and 6 give 6 + 5 = 11; margins of -20 and -20 would give -14 and are held at 0.
  // The floor matters because MAKELPARAM packs each value into 16 bits, where a negative one would
  // turn into a huge padding.
  const int cx = std::max(0, kStartWidth + (m_buttonMargin.left + m_buttonMargin.right) / 2);
  const int cy = std::max(0, kStartHeight + (m_buttonMargin.top + m_buttonMargin.bottom) / 2);
  ::SendMessageW(tabs, TCM_SETPADDING, 0, MAKELPARAM(cx, cy));
  // Padding changes the height of the tabs and with it the page's rectangle.
  m_manager->ShowCurrentPage();
}

void CXTPTabManager::SetImageList(HIMAGELIST hImageList) {
  // The handle is kept here and passed on; the list it replaces is not destroyed by this call.
  m_images = hImageList;
  if (HWND tabs = TabWindow()) ::SendMessageW(tabs, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(hImageList));
}

CXTPTabManager::CXTPTabManager() = default;
CXTPTabManager::~CXTPTabManager() = default;

// ---- the toolkit's styles
void CXTPTabManager::SetLayoutStyle(XTPTabLayoutStyle tabLayout) {
  m_layout = tabLayout;
  HWND tabs = TabWindow();
  if (!tabs) return;
  const LONG_PTR style = ::GetWindowLongPtrW(tabs, GWL_STYLE);
  // Just the multi-row layout sets the bit; any other value clears it. The cast comes before the
  // complement so that the mask is as wide as the style and leaves the remaining bits alone.
  const LONG_PTR changed = tabLayout == xtpTabLayoutMultiRow ? (style | TCS_MULTILINE) : (style & ~LONG_PTR(TCS_MULTILINE));
  if (changed != style) XTPTabControlRestyled(tabs, changed);
  ShowCurrentPage();
}

void CXTPTabManager::EnableMarkup(BOOL bEnable) {
  // The context pointer doubles as the on/off flag. Asking for the state already in force returns
  // here, so a live context is not thrown away and rebuilt.
  if ((bEnable != FALSE) == (m_markup != nullptr)) return;
  m_markup = bEnable ? std::make_unique<CXTPMarkupContext>() : nullptr;
  // Setting each caption to itself looks idle, but it sends the text through ShownCaption again
  // under the new mode.
  for (int i = 0; i < GetItemCount(); ++i) GetItem(i)->SetCaption(GetItem(i)->GetCaption());
}

// Turns a stored caption into the window's text: markup is reduced to its plain text first, then
// ampersands are doubled. If parsing fails, or the root is not a text block, the caption is shown
// as written.
CString CXTPTabManager::ShownCaption(const CString& caption) {
  CString shown = caption;
  // Only a caption that opens with a tag is markup; any other is text.
  if (m_markup && !caption.IsEmpty() && caption[0] == u'<') {
    if (CXTPMarkupUIElement* root = m_markup->Parse(caption)) {
      if (auto* text = dynamic_cast<CXTPMarkupTextBlock*>(root)) {
        XTPMarkupMeasureElement(text);
        shown = text->GetText();
      }
      // The text block is this same element, so its text must be copied out before the reference
      // is given up.
      root->Release();
    }
  }
  // The tab window reads "&" as a mnemonic, as Windows' tab control does;
  // these tabs have none ("Media & Folders" shows its ampersand).
  shown.Replace(u"&", u"&&");
  return shown;
}
// ----

CXTPTabManagerItem* CXTPTabManager::InsertItem(int nItem, LPCWSTR lpszItem, HWND hwndChild, int nImage) {
  HWND tabs = TabWindow();
  if (!tabs) return nullptr;
  // Positions outside the list are pulled in: with three tabs, -1 inserts at 0 and 10 appends at
  // 3.
  const int at = std::clamp(nItem, 0, GetItemCount());
  const CString shown = ShownCaption(lpszItem ? lpszItem : u"");
  TCITEMW tab{};
  tab.mask = TCIF_TEXT | TCIF_IMAGE;
  tab.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(shown));
  tab.iImage = nImage;
  // The window goes first. If it refuses the tab, the list is still untouched, and tab indices and
  // m_items stay in step.
  if (::SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&tab)) < 0)
    return nullptr;
  auto item = std::make_unique<CXTPTabManagerItem>();
  item->m_manager = this;
  item->m_caption = lpszItem ? lpszItem : u"";
  item->m_page = hwndChild;
  // Taken before the move below. The list holds pointers, so this address stays valid when the
  // vector grows or shifts.
  CXTPTabManagerItem* made = item.get();
  m_items.insert(m_items.begin() + at, std::move(item));
  ShowCurrentPage();
  return made;
}

// Gives null for an index out of range, which DeleteItem, SetCurSel, the tooltip hit test and the
// close message use as their bounds check.
CXTPTabManagerItem* CXTPTabManager::GetItem(int nIndex) const {
  return nIndex >= 0 && nIndex < GetItemCount() ? m_items[static_cast<size_t>(nIndex)].get() : nullptr;
}

void CXTPTabManager::DeleteItem(int nItem) {
  if (!GetItem(nItem)) return;
  ::SendMessageW(TabWindow(), TCM_DELETEITEM, static_cast<WPARAM>(nItem), 0);
  // Destroys the item object, so pointers handed out for it by InsertItem or GetItem end here.
  m_items.erase(m_items.begin() + nItem);
  ShowCurrentPage();
}

void CXTPTabManager::DeleteAllItems() {
  ::SendMessageW(TabWindow(), TCM_DELETEALLITEMS, 0, 0);
  m_items.clear();
}

// The window is the sole keeper of the selection; -1 means that no tab is selected.
int CXTPTabManager::GetCurSel() const { return static_cast<int>(::SendMessageW(TabWindow(), TCM_GETCURSEL, 0, 0)); }

void CXTPTabManager::SetCurSel(int nIndex) {
  if (!GetItem(nIndex)) return;
  ::SendMessageW(TabWindow(), TCM_SETCURSEL, static_cast<WPARAM>(nIndex), 0);
  // TCM_SETCURSEL sends no TCN_SELCHANGE, so the page has to be switched here.
  ShowCurrentPage();
}

// Brings the page windows in line with the selection and the size: the selected tab's page fills
// the display area, the others are hidden. With no selection (-1) they are all hidden. It can be
// called repeatedly, and does nothing without a window.
void CXTPTabManager::ShowCurrentPage() {
  HWND tabs = TabWindow();
  if (!tabs) return;
  RECT page{};
  ::GetClientRect(tabs, &page);
  ::SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
  const int current = GetCurSel();
  for (int i = 0; i < GetItemCount(); ++i) {
    HWND window = m_items[static_cast<size_t>(i)]->m_page;
    // A tab may have no page, or one that was destroyed elsewhere.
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

CXTPToolTipContext* CXTPTabManager::GetToolTipContext() {
  if (!m_toolTips) m_toolTips = std::make_unique<CXTPToolTipContext>();
  return m_toolTips.get();
}

void CXTPTabControl::EnableToolTips(XTPTabToolTipBehaviour behaviour) {
  m_toolTipBehaviour = behaviour;
  // Hides a tip that may be up now. Without a context there has been no tip, so none is made just
  // to cancel it.
  if (behaviour == xtpTabToolTipNever && m_toolTips) m_toolTips->CancelToolTips();
}

BOOL CXTPTabControl::PreTranslateMessage(MSG* pMsg) {
  // The first message seen with tips enabled creates the context.
  if (m_toolTipBehaviour != xtpTabToolTipNever) GetToolTipContext()->FilterToolTipMessage(this, pMsg);
  return CWnd::PreTranslateMessage(pMsg);
}

INT_PTR CXTPTabControl::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  if (m_toolTipBehaviour == xtpTabToolTipNever || !m_hWnd) return -1;
  TCHITTESTINFO hit{};
  hit.pt = point;
  const int index = static_cast<int>(::SendMessageW(m_hWnd, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  // Off the tabs the hit test gives -1, which GetItem turns into null.
  const CXTPTabManagerItem* item = GetItem(index);
  if (!item || item->GetTooltip().IsEmpty()) return -1;
  CRect rect;
  if (!::SendMessageW(m_hWnd, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect))) return -1;
  CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, rect, index, item->GetTooltip());
  return index;
}

BOOL CXTPTabControl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_NOTIFY && lParam && reinterpret_cast<NMHDR*>(lParam)->code == TCN_SELCHANGE) ShowCurrentPage();
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

LRESULT CXTPTabControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == TCM_TOOLKIT_CLOSEITEM) {
    // The index comes in wParam. The tab is not removed here: that is left to OnItemClose.
    if (CXTPTabManagerItem* item = GetItem(static_cast<int>(wParam))) OnItemClose(item);
    return 0;
  }
  // A click or a key that changes the selection shows its page whatever
  // the parent does with the notice (a parent that answers TCN_SELCHANGE
  // itself reflects nothing back).
  const bool selects = message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_KEYDOWN;
  // GetCurSel sends TCM_GETCURSEL back to this same window. Asking on every message would recurse
  // without end, so it is asked just for those that can change the selection.
  const int before = selects ? GetCurSel() : -1;
  // Handlers run inside this call may destroy the window, hence the IsWindow test before the
  // selection is read again.
  const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
  // The page follows the control's size.
  if (message == WM_SIZE || (selects && ::IsWindow(m_hWnd) && GetCurSel() != before)) ShowCurrentPage();
  return result;
}
