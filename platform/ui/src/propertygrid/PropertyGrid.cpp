// The property grid (ui/XTPPropertyGrid.h): its categories, the rows the
// view shows in the sort order, selection, the help pane, the updates kept
// for EndUpdate, the look and the notifications. The rows are in
// PropertyGridItems.cpp, the view in PropertyGridView.cpp, in-place editing
// in PropertyGridEdit.cpp.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ui/WindowPartsTesting.h"
#include "ui/XTPPropertyGrid.h"

namespace {

// The room around the help pane's texts and the splitter above it.
constexpr int kPropertyGridHelpPadding = 4;
constexpr int kPropertyGridSplitter = 3;
constexpr int kPropertyGridRowPadding = 4;

// A grid's row and its children, depth first, in their order.
void PropertyGridCollect(CXTPPropertyGridItem* pItem, bool self, std::vector<CXTPPropertyGridItem*>& out) {
  if (!pItem->IsVisible()) return;
  if (self) out.push_back(pItem);
  if (!pItem->IsExpanded() && self) return;
  for (int i = 0; i < pItem->GetChilds()->GetCount(); ++i) PropertyGridCollect(pItem->GetChilds()->GetAt(i), true, out);
}

bool PropertyGridHolds(const CXTPPropertyGridItem* pRow, const CXTPPropertyGridItem* pAncestor) {
  for (const CXTPPropertyGridItem* p = pRow; p; p = p->GetParentItem())
    if (p == pAncestor) return true;
  return false;
}

bool PropertyGridContains(const CXTPPropertyGridItems& items, const CXTPPropertyGridItem* pItem) {
  for (int i = 0; i < items.GetCount(); ++i) {
    CXTPPropertyGridItem* row = items.GetAt(i);
    if (row == pItem || PropertyGridContains(*row->GetChilds(), pItem)) return true;
  }
  return false;
}

}  // namespace

CXTPPropertyGrid::CXTPPropertyGrid()
    : m_pPaintManager(std::make_unique<CXTPPropertyGridPaintManager>(this)),
      m_pInplaceEdit(std::make_unique<CXTPPropertyGridInplaceEdit>()) {}

CXTPPropertyGrid::~CXTPPropertyGrid() {
  if (m_hWnd) DestroyWindow();
  if (m_hMeasureDC) ::DeleteDC(m_hMeasureDC);
  if (m_pMarkupContext) XTPMarkupReleaseContext(m_pMarkupContext);
}

BOOL CXTPPropertyGrid::PreCreateWindow(CREATESTRUCTW& cs) { return CWnd::PreCreateWindow(cs); }

BOOL CXTPPropertyGrid::PreTranslateMessage(MSG* pMsg) { return CWnd::PreTranslateMessage(pMsg); }

CXTPPropertyGridView* CXTPPropertyGrid::CreateView() const { return new CXTPPropertyGridView(); }

BOOL CXTPPropertyGrid::Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwListStyle) {
  if (!CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, pParentWnd, nID)) return FALSE;
  m_pView.reset(CreateView());
  m_pView->m_pGrid = this;
  const CRect none(0, 0, 0, 0);
  if (!m_pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | dwListStyle, none, this,
                       0)) {
    m_pView.reset();
    DestroyWindow();
    return FALSE;
  }
  // The rows the view shows, for the map of shown windows: "gridrow" with
  // the caption as the text and the value as shown beside it.
  CXTPPropertyGridView* view = m_pView.get();
  plat::ui::SetWindowMapParts(view->m_hWnd, [view] {
    std::vector<plat::ui::WindowMapPart> rows;
    if (view->m_pGrid->IsUpdating()) return rows;
    CRect client;
    view->GetClientRect(&client);
    int y = 0;
    for (int i = view->m_nTopRow; i < view->GetCount() && y < client.bottom; ++i) {
      CXTPPropertyGridItem* item = view->m_rows[static_cast<size_t>(i)];
      const int bottom = y + view->RowHeight(item);
      rows.push_back({item->IsCategory() ? "gridcategory" : "gridrow", std::u16string(item->GetCaption().view()),
                      item->IsCategory() ? std::u16string() : std::u16string(item->GetViewValue().view()),
                      item == view->m_pGrid->GetSelectedItem() ? "selected" : "",
                      RECT{client.left, y, client.right, bottom}});
      y = bottom;
    }
    return rows;
  });
  // Every place in the view follows from the line height: measured once
  // here, not in the middle of the first fill.
  LineHeight();
  CRect client;
  GetClientRect(&client);
  Reposition(client.Width(), client.Height());
  return TRUE;
}

// ---- content
CXTPPropertyGridItem* CXTPPropertyGrid::InsertCategory(int nIndex, LPCWSTR lpszCaption,
                                                       CXTPPropertyGridItem* pCategory) {
  CXTPPropertyGridItem* category = pCategory ? pCategory : new CXTPPropertyGridItemCategory(lpszCaption);
  if (category->m_pGrid || category->m_pParent) return nullptr;
  if (pCategory && lpszCaption && *lpszCaption) category->m_strCaption = lpszCaption;
  auto& items = m_categories.m_items;
  const auto at = items.begin() + std::clamp(nIndex, 0, static_cast<int>(items.size()));
  items.emplace(at, category);
  category->Attach(this, nullptr);
  OnItemAdded(category);
  return category;
}

CXTPPropertyGridItem* CXTPPropertyGrid::AddCategory(LPCWSTR lpszCaption, CXTPPropertyGridItem* pCategory) {
  return InsertCategory(m_categories.GetCount(), lpszCaption, pCategory);
}

CXTPPropertyGridItem* CXTPPropertyGrid::AddCategory(UINT nID, CXTPPropertyGridItem* pCategory) {
  CXTPPropertyGridItem* category = pCategory ? pCategory : new CXTPPropertyGridItemCategory(nID);
  category->SetID(nID);
  return AddCategory(nullptr, category);
}

bool CXTPPropertyGrid::Owns(const CXTPPropertyGridItem* pItem) const {
  // By address only: the row asked about may be one freed already.
  return pItem && PropertyGridContains(m_categories, pItem);
}

void CXTPPropertyGrid::OnItemAdded(CXTPPropertyGridItem*) { OnLayoutChanged(); }

void CXTPPropertyGrid::OnItemRemoving(CXTPPropertyGridItem* pItem) {
  // The editor closes without committing: its text belongs to a row that
  // is gone.
  if (m_pEditing && PropertyGridHolds(m_pEditing, pItem)) EndEditItem(FALSE);
  if (m_pSelected && PropertyGridHolds(m_pSelected, pItem)) {
    m_pSelected->PlaceInplaceControls(false);
    m_pSelected = nullptr;
  }
  pItem->Attach(nullptr, nullptr);
  // While an update is open the view keeps no row that may go away.
  if (m_nUpdateCount > 0 && m_pView) m_pView->m_rows.clear();
  OnLayoutChanged();
}

void CXTPPropertyGrid::Dispose(std::unique_ptr<CXTPPropertyGridItem> pItem) {
  if (m_nNotifyDepth > 0) m_removed.push_back(std::move(pItem));
}

void CXTPPropertyGrid::ResetContent() {
  if (m_pEditing) EndEditItem(FALSE);
  if (m_pSelected) m_pSelected->PlaceInplaceControls(false);
  m_pSelected = nullptr;
  std::vector<std::unique_ptr<CXTPPropertyGridItem>> gone = std::move(m_categories.m_items);
  m_categories.m_items.clear();
  for (auto& item : gone) {
    item->Attach(nullptr, nullptr);
    Dispose(std::move(item));
  }
  if (m_pView) {
    m_pView->m_rows.clear();
    m_pView->m_nTopRow = 0;
  }
  OnLayoutChanged();
}

void CXTPPropertyGrid::BeginUpdate(UpdateContext& context) {
  if (m_nUpdateCount++ > 0) return;
  context.strSelected = m_pSelected ? m_pSelected->GetCaption() : CString();
  context.nTopRow = m_pView ? m_pView->m_nTopRow : 0;
}

void CXTPPropertyGrid::EndUpdate(UpdateContext& context) {
  if (m_nUpdateCount == 0 || --m_nUpdateCount > 0) return;
  RebuildRows();
  if (!m_pSelected && !context.strSelected.IsEmpty())
    if (CXTPPropertyGridItem* again = FindItem(context.strSelected)) m_pSelected = again;
  if (m_pView) m_pView->SetTopIndex(context.nTopRow);
  PlaceSelectedControls();
  Refresh();
}

// ---- the shown rows
void CXTPPropertyGrid::RebuildRows() {
  if (!m_pView) return;
  std::vector<CXTPPropertyGridItem*> rows;
  for (const auto& category : m_categories.m_items) {
    if (m_sort == xtpGridSortCategorized)
      PropertyGridCollect(category.get(), true, rows);
    else if (category->IsExpanded() || !category->IsCategory())
      PropertyGridCollect(category.get(), !category->IsCategory(), rows);
  }
  if (m_sort == xtpGridSortAlphabetical) {
    // Only the categories' own rows are ordered; children stay under theirs.
    std::vector<CXTPPropertyGridItem*> tops;
    for (CXTPPropertyGridItem* row : rows)
      if (!row->m_pParent || row->m_pParent->IsCategory()) tops.push_back(row);
    std::stable_sort(tops.begin(), tops.end(), [](CXTPPropertyGridItem* a, CXTPPropertyGridItem* b) {
      return a->GetCaption().CompareNoCase(b->GetCaption()) < 0;
    });
    rows.clear();
    for (CXTPPropertyGridItem* top : tops) PropertyGridCollect(top, true, rows);
  }
  m_pView->m_rows = std::move(rows);
  m_pView->UpdateScrollBar();
}

void CXTPPropertyGrid::OnLayoutChanged() {
  if (m_nUpdateCount > 0) return;
  RebuildRows();
  PlaceSelectedControls();
  Refresh();
}

void CXTPPropertyGrid::Refresh() {
  if (m_nUpdateCount > 0 || !m_hWnd) return;
  ++m_nRefreshCount;
  Invalidate(FALSE);
  if (m_pView && m_pView->m_hWnd) m_pView->Invalidate(FALSE);
}

void CXTPPropertyGrid::SetPropertySort(XTPPropertyGridSortOrder sort) {
  if (sort == m_sort) return;
  if (m_pEditing) EndEditItem(TRUE);
  m_sort = sort;
  OnLayoutChanged();
  SendNotifyMessage(XTP_PGN_SORTORDER_CHANGED);
}

// ---- selection
void CXTPPropertyGrid::SelectItem(CXTPPropertyGridItem* pItem) {
  if (pItem == m_pSelected || (pItem && !Owns(pItem))) return;
  if (m_pEditing) EndEditItem(TRUE);
  // The commit's owner may have reloaded the grid.
  if (pItem && !Owns(pItem)) return;
  CXTPPropertyGridItem* old = m_pSelected;
  m_pSelected = pItem;
  if (old && Owns(old)) {
    old->PlaceInplaceControls(false);
    old->OnDeselect();
  }
  if (pItem && m_pSelected == pItem) pItem->PlaceInplaceControls(true);
  if (pItem && m_pSelected == pItem) {
    pItem->EnsureVisible();
    pItem->OnSelect();
  }
  Refresh();
  if (m_pSelected == pItem) SendNotifyMessage(XTP_PGN_SELECTION_CHANGED, reinterpret_cast<LPARAM>(pItem));
}

// ---- the help pane and the view's place
void CXTPPropertyGrid::ShowHelp(BOOL bShow) {
  m_bHelpVisible = bShow;
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  Reposition(client.Width(), client.Height());
}

void CXTPPropertyGrid::SetHelpHeight(int nHeight) {
  m_nHelpHeight = std::max(nHeight, 0);
  ShowHelp(m_bHelpVisible);
}

void CXTPPropertyGrid::SetViewDivider(double dDivider) {
  m_dDivider = std::clamp(dDivider, 0.05, 0.95);
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  Reposition(client.Width(), client.Height());
}

void CXTPPropertyGrid::SetVariableItemsHeight(BOOL bVariable) {
  m_bVariableHeight = bVariable;
  OnLayoutChanged();
}

CRect CXTPPropertyGrid::HelpRect() const {
  if (!m_bHelpVisible || !m_hWnd) return CRect();
  CRect client;
  GetClientRect(&client);
  return CRect(client.left, std::max(client.bottom - m_nHelpHeight, client.top), client.right, client.bottom);
}

void CXTPPropertyGrid::Reposition(int cx, int cy) {
  if (!m_pView || !m_pView->m_hWnd) return;
  const int help = m_bHelpVisible ? std::min(m_nHelpHeight + kPropertyGridSplitter, cy) : 0;
  m_pView->MoveWindow(0, 0, cx, std::max(cy - help, 0));
  m_pView->m_nDivider = static_cast<int>(cx * m_dDivider);
  m_pView->UpdateScrollBar();
  if (m_pEditing) EndEditItem(TRUE);
  PlaceSelectedControls();
  Refresh();
}

int CXTPPropertyGrid::LineHeight() const {
  if (m_nLineHeight > 0) return m_nLineHeight;
  if (!m_hMeasureDC) m_hMeasureDC = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(m_hMeasureDC, m_pPaintManager->GetTextFont());
  TEXTMETRICW tm{};
  ::GetTextMetricsW(m_hMeasureDC, &tm);
  ::SelectObject(m_hMeasureDC, old);
  m_nLineHeight = std::max(static_cast<int>(tm.tmHeight), 1);
  return m_nLineHeight;
}

int CXTPPropertyGrid::GetItemHeight() const { return LineHeight() + kPropertyGridRowPadding; }

int CXTPPropertyGrid::GetCount() const { return m_pView ? m_pView->GetCount() : 0; }

void CXTPPropertyGrid::PaintHelp(CDC* pDC) {
  const CRect help = HelpRect();
  if (help.IsRectEmpty()) return;
  CXTPPropertyGridItem* item = m_pSelected && Owns(m_pSelected) ? m_pSelected : nullptr;
  CRect splitter(help.left, help.top - kPropertyGridSplitter, help.right, help.top);
  pDC->FillSolidRect(splitter, m_pPaintManager->m_clrFace);
  m_pPaintManager->DrawHelpPane(pDC, help, item);
}

// ---- look
void CXTPPropertyGrid::EnableMarkup(BOOL bEnable) {
  if (bEnable && !m_pMarkupContext) m_pMarkupContext = XTPMarkupCreateContext(m_hWnd);
  if (!bEnable && m_pMarkupContext) XTPMarkupReleaseContext(m_pMarkupContext);
  Refresh();
}

void CXTPPropertyGrid::SetTheme(XTPPropertyGridPaintTheme paintTheme) {
  if (paintTheme == xtpGridThemeOfficeXP)
    SetCustomTheme(new CXTPPropertyGridOfficeXPTheme(this));
  else
    SetCustomTheme(new CXTPPropertyGridPaintManager(this));
}

void CXTPPropertyGrid::SetCustomTheme(CXTPPropertyGridPaintManager* pPaintManager) {
  if (!pPaintManager) return;
  m_pPaintManager.reset(pPaintManager);
  m_pPaintManager->RefreshMetrics();
  m_nLineHeight = 0;
  OnLayoutChanged();
}

void CXTPPropertyGrid::SetCustomColors(COLORREF clrHelpBack, COLORREF clrHelpFore, COLORREF clrViewLine,
                                       COLORREF clrViewBack, COLORREF clrViewFore, COLORREF clrCategoryFore) {
  CXTPPropertyGridPaintManager* paint = m_pPaintManager.get();
  paint->m_clrHelpBack = clrHelpBack;
  paint->m_clrHelpFore = clrHelpFore;
  paint->m_clrLine = clrViewLine;
  paint->m_clrBack = clrViewBack;
  paint->m_clrFore = clrViewFore;
  paint->m_clrCategoryFore = clrCategoryFore;
  Refresh();
}

// ---- notifications
LRESULT CXTPPropertyGrid::SendNotifyMessage(WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return 0;
  CWnd* owner = GetOwner();
  HWND to = owner ? owner->m_hWnd : ::GetParent(m_hWnd);
  if (!to) return 0;
  ++m_nNotifyDepth;
  const LRESULT result = ::SendMessageW(to, XTPWM_PROPERTYGRID_NOTIFY, wParam, lParam);
  // Rows the owner removed meanwhile live until the outermost call is over.
  if (--m_nNotifyDepth == 0) m_removed.clear();
  return result;
}

LRESULT CXTPPropertyGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      CPaintDC dc(this);
      PaintHelp(&dc);
      return 0;
    }
    case WM_ERASEBKGND:
      return TRUE;
    case WM_SIZE: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      Reposition(LOWORD(lParam), HIWORD(lParam));
      return result;
    }
    case WM_SETFOCUS:
      if (m_pView && m_pView->m_hWnd) m_pView->SetFocus();
      return 0;
    case WM_DESTROY:
      EndEditItem(FALSE);
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
