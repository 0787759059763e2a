// The toolkit's task panel (ui/XTPTaskPanel.h): its groups and items, their
// layout, drawing, and the clicks that open groups and follow links.
#include "ui/XTPTaskPanel.h"

#include "gdi/XTPMarkup.h"
#include "ui/Mouse.h"
#include "ui/XTPDrawHelpers.h"

namespace {

constexpr int kTaskPanelMargin = 8;
constexpr int kTaskPanelCaptionHeight = 25;
constexpr int kTaskPanelLinkHeight = 20;
constexpr int kTaskPanelIconSize = 16;
constexpr COLORREF kTaskPanelBackground = RGB(214, 223, 247);
constexpr COLORREF kTaskPanelCaption = RGB(33, 93, 198);
constexpr COLORREF kTaskPanelCaptionText = RGB(255, 255, 255);
constexpr COLORREF kTaskPanelItems = RGB(239, 243, 255);
constexpr COLORREF kTaskPanelLinkText = RGB(33, 93, 198);

}  // namespace

// ---- items and groups
void CXTPTaskPanelItem::SetCaption(LPCWSTR lpszCaption) {
  m_caption = lpszCaption ? lpszCaption : u"";
  if (m_panel->m_hWnd) m_panel->Invalidate(FALSE);
}

void CXTPTaskPanelItem::SetIconIndex(int nIndex) {
  m_icon = nIndex;
  if (m_panel->m_hWnd) m_panel->Invalidate(FALSE);
}

CXTPTaskPanelGroupItem* CXTPTaskPanelGroup::AddLinkItem(UINT nID, int nImage) {
  m_items.push_back(std::unique_ptr<CXTPTaskPanelGroupItem>(
      new CXTPTaskPanelGroupItem(m_panel, this, xtpTaskItemTypeLink, nID, nImage)));
  m_panel->Reposition();
  return m_items.back().get();
}

CXTPTaskPanelGroupItem* CXTPTaskPanelGroup::AddControlItem(HWND hWnd) {
  if (!::IsWindow(hWnd)) return nullptr;
  auto item = std::unique_ptr<CXTPTaskPanelGroupItem>(
      new CXTPTaskPanelGroupItem(m_panel, this, xtpTaskItemTypeControl, 0, -1));
  item->m_control = hWnd;
  RECT own{};
  ::GetWindowRect(hWnd, &own);
  item->m_height = own.bottom - own.top;
  m_items.push_back(std::move(item));
  m_panel->Reposition();
  return m_items.back().get();
}

CXTPTaskPanelGroupItem* CXTPTaskPanelGroup::GetAt(int nIndex) const {
  return nIndex >= 0 && nIndex < GetItemCount() ? m_items[static_cast<size_t>(nIndex)].get() : nullptr;
}

BOOL CXTPTaskPanelGroup::SetExpanded(BOOL bExpanded) { return m_panel->ExpandGroup(this, bExpanded != FALSE); }

void CXTPTaskPanelGroup::ShowCaption(BOOL bShow) {
  m_showCaption = bShow != FALSE;
  m_panel->Reposition();
}

void CXTPTaskPanelGroup::SetItemsMargins(int left, int top, int right, int bottom) {
  m_margins = CRect(left, top, right, bottom);
  m_panel->Reposition();
}

CXTPTaskPanelGroup* CXTPTaskPanelGroups::GetAt(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_groups[static_cast<size_t>(nIndex)].get() : nullptr;
}
// ----

CXTPTaskPanel::CXTPTaskPanel()
    : m_images(std::make_unique<CXTPImageManager>()), m_iconMarkup(std::make_unique<CXTPMarkupContext>()) {
  m_iconMarkup->SetImageManager(m_images.get());
}

CXTPTaskPanel::~CXTPTaskPanel() = default;

BOOL CXTPTaskPanel::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!CWnd::Create(nullptr, nullptr, dwStyle, rect, pParentWnd, nID)) return FALSE;
  Reposition();
  return TRUE;
}

CXTPTaskPanelGroup* CXTPTaskPanel::AddGroup(UINT nID, int nImage) {
  m_groups.m_groups.push_back(std::unique_ptr<CXTPTaskPanelGroup>(new CXTPTaskPanelGroup(this, nID, nImage)));
  Reposition();
  return m_groups.m_groups.back().get();
}

CXTPTaskPanelGroup* CXTPTaskPanel::FindGroup(UINT nID) const {
  for (const auto& group : m_groups.m_groups)
    if (group->GetID() == nID) return group.get();
  return nullptr;
}

void CXTPTaskPanel::RemoveAllGroups() {
  m_pressed = nullptr;
  m_groups.m_groups.clear();
  Reposition();
}

CXTPTaskPanelItem* CXTPTaskPanel::HitTestItem(CPoint point) const {
  for (const auto& group : m_groups.m_groups) {
    if (group->m_rect.PtInRect(point)) return group.get();
    for (const auto& item : group->m_items)
      if (item->m_rect.PtInRect(point)) return item.get();
  }
  return nullptr;
}

LRESULT CXTPTaskPanel::Notify(WPARAM code, LPARAM lParam) {
  CWnd* owner = GetOwner();
  HWND to = owner ? owner->m_hWnd : ::GetParent(m_hWnd);
  return to ? ::SendMessageW(to, XTPWM_TASKPANEL_NOTIFY, code, lParam) : 0;
}

BOOL CXTPTaskPanel::ExpandGroup(CXTPTaskPanelGroup* group, bool expand) {
  if (!group || group->m_expanded == expand) return TRUE;
  XTP_TPNGROUPEXPANDING note{expand ? TRUE : FALSE, group};
  if (Notify(XTP_TPN_GROUPEXPANDING, reinterpret_cast<LPARAM>(&note))) return FALSE;
  group->m_expanded = expand;
  if (expand && m_behaviour == xtpTaskPanelBehaviourToolbox)
    for (const auto& other : m_groups.m_groups)
      if (other.get() != group) ExpandGroup(other.get(), false);
  Reposition();
  return TRUE;
}

void CXTPTaskPanel::OnClickItem(CXTPTaskPanelItem* item) {
  if (item->GetType() == xtpTaskItemTypeGroup) {
    auto* group = static_cast<CXTPTaskPanelGroup*>(item);
    // In the toolbox one group stays open: a click on it changes nothing.
    if (group->m_expanded && m_behaviour == xtpTaskPanelBehaviourToolbox) return;
    ExpandGroup(group, !group->m_expanded);
    return;
  }
  if (item->GetType() != xtpTaskItemTypeLink) return;
  const UINT id = item->GetID();
  if (Notify(XTP_TPN_CLICK, reinterpret_cast<LPARAM>(item))) return;
  CWnd* owner = GetOwner();
  if (HWND to = owner ? owner->m_hWnd : ::GetParent(m_hWnd))
    ::SendMessageW(to, WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(m_hWnd));
}

void CXTPTaskPanel::Reposition() {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  const int left = kTaskPanelMargin, right = client.right - kTaskPanelMargin;
  int y = kTaskPanelMargin;
  for (const auto& group : m_groups.m_groups) {
    group->m_rect = group->m_showCaption ? CRect(left, y, right, y + kTaskPanelCaptionHeight) : CRect();
    if (group->m_showCaption) y += kTaskPanelCaptionHeight;
    if (group->m_expanded) y += group->m_margins.top;
    for (const auto& item : group->m_items) {
      const int height = item->m_type == xtpTaskItemTypeControl ? item->m_height : kTaskPanelLinkHeight;
      item->m_rect = group->m_expanded
                         ? CRect(left + group->m_margins.left, y, right - group->m_margins.right, y + height)
                         : CRect();
      if (group->m_expanded) y += height;
      if (item->m_control && ::IsWindow(item->m_control)) {
        if (group->m_expanded)
          ::SetWindowPos(item->m_control, nullptr, item->m_rect.left, item->m_rect.top, item->m_rect.Width(), height,
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        else
          ::ShowWindow(item->m_control, SW_HIDE);
      }
    }
    if (group->m_expanded) y += group->m_margins.bottom;
    y += kTaskPanelMargin;
  }
  Invalidate(FALSE);
}

void CXTPTaskPanel::Paint(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  pDC->FillSolidRect(&client, kTaskPanelBackground);
  HGDIOBJ oldFont = ::SelectObject(*pDC, ::GetStockObject(DEFAULT_GUI_FONT));
  ::SetBkMode(*pDC, TRANSPARENT);
  for (const auto& group : m_groups.m_groups) {
    if (group->m_showCaption) {
      CRect caption = group->m_rect;
      pDC->FillSolidRect(&caption, kTaskPanelCaption);
      // The arrow points down while the group is open, right while closed.
      const int x = caption.right - 16, middle = caption.CenterPoint().y;
      if (group->m_expanded)
        CXTPDrawHelpers::Triangle(pDC, CPoint(x, middle - 2), CPoint(x + 8, middle - 2), CPoint(x + 4, middle + 2),
                                  kTaskPanelCaptionText);
      else
        CXTPDrawHelpers::Triangle(pDC, CPoint(x + 2, middle - 4), CPoint(x + 6, middle), CPoint(x + 2, middle + 4),
                                  kTaskPanelCaptionText);
      caption.left += 8;
      caption.right = x - 4;
      pDC->SetTextColor(kTaskPanelCaptionText);
      ::DrawTextW(*pDC, group->m_caption, group->m_caption.GetLength(), &caption,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    if (!group->m_expanded || group->m_items.empty()) continue;
    CRect items(group->m_rect.left, group->m_items.front()->m_rect.top - group->m_margins.top, group->m_rect.right,
                group->m_items.back()->m_rect.bottom + group->m_margins.bottom);
    if (!group->m_showCaption) items.left = kTaskPanelMargin, items.right = client.right - kTaskPanelMargin;
    pDC->FillSolidRect(&items, kTaskPanelItems);
    pDC->SetTextColor(kTaskPanelLinkText);
    for (const auto& item : group->m_items) {
      if (item->m_type != xtpTaskItemTypeLink) continue;
      CRect text = item->m_rect;
      if (item->m_icon >= 0 && m_images->IsImage(static_cast<UINT>(item->m_icon))) {
        const int top = text.top + (text.Height() - kTaskPanelIconSize) / 2;
        const CRect icon(text.left, top, text.left + kTaskPanelIconSize, top + kTaskPanelIconSize);
        CString image;
        image.Format(u"<Image Source='%d'/>", item->m_icon);
        XTPMarkupRenderText(m_iconMarkup.get(), *pDC, &icon, image);
      }
      text.left += kTaskPanelIconSize + 4;
      ::DrawTextW(*pDC, item->m_caption, item->m_caption.GetLength(), &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
  }
  ::SelectObject(*pDC, oldFont);
}

LRESULT CXTPTaskPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  switch (message) {
    case WM_PAINT: {
      CPaintDC dc(this);
      Paint(&dc);
      return 0;
    }
    case WM_ERASEBKGND: return TRUE;
    case WM_SIZE: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      Reposition();
      return result;
    }
    case WM_LBUTTONDOWN:
      m_pressed = HitTestItem(point);
      return 0;
    case WM_LBUTTONUP: {
      // A click is a press and a release on the same item.
      CXTPTaskPanelItem* pressed = m_pressed;
      m_pressed = nullptr;
      if (pressed && pressed == HitTestItem(point)) OnClickItem(pressed);
      return 0;
    }
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
