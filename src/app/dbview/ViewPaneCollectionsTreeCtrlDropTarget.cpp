// CViewPaneCollectionsTreeCtrlDropTarget: which collection of the tree a
// drag of files may go to, and the drop handed to the tree.
#include "src/app/dbview/ViewPaneCollectionsTreeCtrlDropTarget.h"

#include "base/TZLLogfile.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewPaneCollectionsTreeCtrl.h"
#include "ui/WinUser.h"

CViewPaneCollectionsTreeCtrlDropTarget::CViewPaneCollectionsTreeCtrlDropTarget(CViewPaneCollectionsTreeCtrl* pTree)
    : CRKTreeDropTarget(pTree), m_pCollections(pTree) {}

HTREEITEM CViewPaneCollectionsTreeCtrlDropTarget::ItemAt(CPoint point) const {
  if (!m_pCollections || !m_pCollections->m_hWnd) return nullptr;
  UINT flags = 0;
  const HTREEITEM item = m_pCollections->HitTest(point, &flags);
  return item && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) ? item : nullptr;
}

void CViewPaneCollectionsTreeCtrlDropTarget::LogCurrentException(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog())
    log->AddCurrentException(line, u"ViewPaneCollectionsTreeCtrlDropTarget");
  m_data.m_nKind = VXDragDropData::eKindNone;
}

DROPEFFECT CViewPaneCollectionsTreeCtrlDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState,
                                                              CPoint point) {
  try {
    CRKTreeDropTarget::OnDragOver(pWnd, pDataObject, dwKeyState, point);
    if (m_data.m_nKind == VXDragDropData::eKindNone || !m_pCollections || !m_pCollections->m_hWnd)
      return DROPEFFECT_NONE;
    const HTREEITEM item = ItemAt(point);
    DROPEFFECT effect = DROPEFFECT_NONE;
    if (item && m_pCollections->CanDropOn(item)) effect = (dwKeyState & MK_CONTROL) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    UINT flags = 0;
    m_pCollections->SelectDropTarget(m_pCollections->HitTest(point, &flags));
    return effect;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return DROPEFFECT_NONE;
}

BOOL CViewPaneCollectionsTreeCtrlDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect,
                                                    CPoint point) {
  try {
    CRKTreeDropTarget::OnDrop(pWnd, pDataObject, dropEffect, point);
    if (!m_pCollections || !m_pCollections->m_hWnd) return FALSE;
    const HTREEITEM highlighted = m_pCollections->GetDropHilightItem();
    m_pCollections->SelectDropTarget(nullptr);
    if (m_data.m_nKind != VXDragDropData::eKindNone && highlighted) {
      const HTREEITEM item = ItemAt(point);
      if (item && m_pCollections->CanDropOn(item)) {
        m_pCollections->OnDrop(item, this, dropEffect);
        if (const HTREEITEM caret = m_pCollections->GetFocusedItem()) m_pCollections->EnsureVisible(caret);
      }
    }
    m_pCollections->Invalidate();
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return FALSE;
}
