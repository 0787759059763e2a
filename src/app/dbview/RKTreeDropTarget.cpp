// CRKTreeDropTarget: edge scrolling, hover expansion and the drop highlight
// of a tree during a drag.
#include "src/app/dbview/RKTreeDropTarget.h"

#include "ui/WinUser.h"

// The drag's picture travels with the pointer drawn by the toolkit itself
// (the source gave it to the drag, VXDataSource::SetDragImage), over this
// tree as over any window: the base's effect is all there is to hand on.
DROPEFFECT CRKTreeDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  return VXDropTarget::OnDragEnter(pWnd, pDataObject, dwKeyState, point);
}

DROPEFFECT CRKTreeDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  OnDragScroll(pWnd, dwKeyState, point);
  VXDropTarget::OnDragOver(pWnd, pDataObject, dwKeyState, point);
  return DROPEFFECT_NONE;
}

BOOL CRKTreeDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) {
  (void)pWnd, (void)pDataObject, (void)dropEffect, (void)point;
  ClearHover();
  return FALSE;
}

void CRKTreeDropTarget::OnDragLeave(CWnd* pWnd) {
  VXDropTarget::OnDragLeave(pWnd);
  if (m_pTree && m_pTree->m_hWnd && m_pTree->GetDropHilightItem()) m_pTree->SelectDropTarget(nullptr);
}

DROPEFFECT CRKTreeDropTarget::OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point) {
  (void)pWnd;
  if (m_data.m_nKind == VXDragDropData::eKindNone || !m_pTree || !m_pTree->m_hWnd) return DROPEFFECT_NONE;
  ScrollAtEdge(point);
  ExpandOnHover(point);
  return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

// A negative y lies above the tree and does not scroll it.
void CRKTreeDropTarget::ScrollAtEdge(CPoint point) {
  CRect client;
  m_pTree->GetClientRect(&client);
  if (point.y >= 0 && point.y <= kScrollZone)
    m_pTree->SendMessage(WM_VSCROLL, SB_LINEUP, 0);
  else if (point.y >= client.Height() - kScrollZone && point.y <= client.Height())
    m_pTree->SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
}

void CRKTreeDropTarget::ExpandOnHover(CPoint point) {
  UINT flags = 0;
  const HTREEITEM hit = m_pTree->HitTest(point, &flags);
  if (hit != m_hHoverItem) ClearHover();
  if (!hit || (flags & TVHT_ONITEM) == 0 || !m_pTree->ItemHasChildren(hit) ||
      (m_pTree->GetItemState(hit, TVIS_EXPANDED) & TVIS_EXPANDED) != 0)
    return;
  const ULONGLONG now = ::GetTickCount64();
  if (hit == m_hHoverItem && now - m_tHoverStart > kHoverExpandDelay) {
    m_pTree->Expand(hit, TVE_EXPAND);
    ClearHover();
  } else if (m_tHoverStart == 0) {
    m_hHoverItem = hit;
    m_tHoverStart = now;
  }
}
