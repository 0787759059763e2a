// CViewPaneGroupTreeCtrlDropTarget: what may be dropped where on the
// category tree, its highlight and insert mark, and the drop handed to the
// tree (see ViewPaneGroupTreeCtrlDropTarget.h).
#include "src/app/dbview/ViewPaneGroupTreeCtrlDropTarget.h"

#include <set>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"
#include "ui/WinUser.h"

namespace {

constexpr const char16_t* kGroupDropTargetSource = u"ViewPaneGroupTreeCtrlDropTarget.cpp";
// A file window that shows categories names itself so in the payload.
constexpr int kGroupDropTargetCategoriesSource = 5;

CRKEngine5* GroupDropTargetEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

bool GroupDropTargetIsFiles(int kind) {
  return kind == VXDragDropData::eKindFileList || kind == VXDragDropData::eKindFileWindowFiles;
}

}  // namespace

CViewPaneGroupTreeCtrlDropTarget::CViewPaneGroupTreeCtrlDropTarget(CViewPaneGroupTreeCtrl* pTree)
    : CRKTreeDropTarget(pTree), m_pGroups(pTree) {}

// Clearing the kind is what stops the drag after a failure: with eKindNone OnDragOver goes to its
// default case, which removes the marks, and OnDrop hands nothing to the tree.
void CViewPaneGroupTreeCtrlDropTarget::LogCurrentException(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kGroupDropTargetSource);
  m_data.m_nKind = VXDragDropData::eKindNone;
}

HTREEITEM CViewPaneGroupTreeCtrlDropTarget::ItemAt(CPoint point) const {
  if (!m_pGroups || !m_pGroups->m_hWnd) return nullptr;
  UINT flags = 0;
  const HTREEITEM item = m_pGroups->HitTest(point, &flags);
  // A hit on the indent, on the expand button or on the empty space right of the label gives null,
  // although HitTest may return an item there. Callers treat that like a point outside the tree.
  return item && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) ? item : nullptr;
}

// ---- enter

DROPEFFECT CViewPaneGroupTreeCtrlDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState,
                                                         CPoint point) {
  // The base class goes first: everything below works from the payload in m_data. The members set
  // next are reset at each enter because the same target object serves one drag after another.
  const DROPEFFECT effect = CRKTreeDropTarget::OnDragEnter(pWnd, pDataObject, dwKeyState, point);
  m_hFocusedAtEnter = m_pGroups && m_pGroups->m_hWnd ? m_pGroups->GetFocusedItem() : nullptr;
  m_bAccept = true;
  m_bKeywordChild = false;
  m_bInsertBefore = true;
  // Taken here as well as in OnDragOver, so that IsReordering does not answer from an Alt key held
  // during an earlier drag.
  m_dwKeyState = dwKeyState;
  m_filesEffect = DROPEFFECT_NONE;
  try {
    if (m_data.m_nKind == VXDragDropData::eKindCategories) CheckCategories();
    if (GroupDropTargetIsFiles(m_data.m_nKind)) m_filesEffect = FilesEffect();
  } catch (...) {
    LogCurrentException(__LINE__);
    m_bAccept = false;
  }
  return m_bAccept ? effect : DROPEFFECT_NONE;
}

void CViewPaneGroupTreeCtrlDropTarget::CheckCategories() {
  CRKEngine5* engine = GroupDropTargetEngine();
  if (!engine) {
    m_bAccept = false;
    return;
  }
  // One bad id refuses the whole drag. m_bAccept then stays false until the next enter, and
  // OnDragOver and OnDrop both stop at it before asking the tree.
  for (UINT id : m_data.m_arrIds) {
    CRKGroup5 record;
    if (engine->GetGroup(id, &record) != 10001u || id == engine->GetAllGroupOid() || record.IsKeywordRoot()) {
      m_bAccept = false;
      return;
    }
    if (record.IsKeywordChild()) m_bKeywordChild = true;
  }
}

DROPEFFECT CViewPaneGroupTreeCtrlDropTarget::FilesEffect() {
  if (m_data.m_nSource != kGroupDropTargetCategoriesSource) return DROPEFFECT_COPY;
  CRKEngine5* engine = GroupDropTargetEngine();
  if (!engine || m_data.m_arrPairs.empty()) return DROPEFFECT_COPY;
  ++m_nFileChecks;
  std::set<UINT> sources, dragged;
  for (const auto& [parent, file] : m_data.m_arrPairs) {
    sources.insert(parent);
    dragged.insert(file);
  }
  // The union of what all source categories hold, so a file counts as held if it is in one of
  // them, not necessarily the one it is paired with. For the pairs (7,100) and (0,101) only
  // category 7 is read; if it lacks 101 the result is copy. A category that can't be read adds
  // nothing, which also leads to copy.
  CBitVector held;
  for (UINT category : sources) {
    CBitVector files;
    if (category != 0 && engine->GetGroupFiles(category, files) == 10001u) held |= files;
  }
  for (UINT file : dragged)
    if (!held.Test(file)) return DROPEFFECT_COPY;
  return DROPEFFECT_MOVE;
}

// ---- over

DROPEFFECT CViewPaneGroupTreeCtrlDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState,
                                                        CPoint point) {
  m_dwKeyState = dwKeyState;
  if (!m_bAccept) return DROPEFFECT_NONE;
  try {
    CRKTreeDropTarget::OnDragOver(pWnd, pDataObject, dwKeyState, point);
    if (!m_pGroups || !m_pGroups->m_hWnd) return DROPEFFECT_NONE;
    switch (m_data.m_nKind) {
      case VXDragDropData::eKindFileList:
      case VXDragDropData::eKindFolders:
      case VXDragDropData::eKindFileWindowFiles:
      case VXDragDropData::eKindCollections: return OverFiles(point, dwKeyState);
      case VXDragDropData::eKindCategories: return OverCategories(point, dwKeyState);
      default: RemoveMarks(); return DROPEFFECT_NONE;
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return DROPEFFECT_NONE;
}

// A refused point takes the highlight away too: what stays highlighted is
// where a drop would go.
DROPEFFECT CViewPaneGroupTreeCtrlDropTarget::OverFiles(CPoint point, DWORD dwKeyState) {
  ShowInsertMark(nullptr, true);
  const HTREEITEM item = ItemAt(point);
  if (!item || !m_pGroups->CanDropOn(item, this)) {
    m_pGroups->SelectDropTarget(nullptr);
    return DROPEFFECT_NONE;
  }
  m_pGroups->SelectDropTarget(item);
  if (dwKeyState & MK_CONTROL) return DROPEFFECT_COPY;
  return GroupDropTargetIsFiles(m_data.m_nKind) ? m_filesEffect : DROPEFFECT_COPY;
}

DROPEFFECT CViewPaneGroupTreeCtrlDropTarget::OverCategories(CPoint point, DWORD dwKeyState) {
  const HTREEITEM item = ItemAt(point);
  if (!item || !m_pGroups->CanDropOn(item, this)) {
    RemoveMarks();
    return DROPEFFECT_NONE;
  }
  if (dwKeyState & kKeyAlt) return OverReorder(item, point);
  // Alt may have been released since the last move, so the insert mark OverReorder left is taken
  // away before the item is highlighted.
  ShowInsertMark(nullptr, true);
  m_pGroups->SelectDropTarget(item);
  if ((dwKeyState & MK_CONTROL) && (dwKeyState & MK_SHIFT)) return DROPEFFECT_LINK;
  return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

// Only among the focused category's siblings, or onto its parent (to the
// top of them), and only where the user orders the categories himself.
DROPEFFECT CViewPaneGroupTreeCtrlDropTarget::OverReorder(HTREEITEM hItem, CPoint point) {
  const HTREEITEM focused = m_hFocusedAtEnter;
  const HTREEITEM parent = focused ? m_pGroups->GetParentItem(focused) : nullptr;
  // Uses the item focused when the drag entered. With focused item B below P, the places allowed
  // are the other children of P and P itself; a child of B or of another parent is refused.
  const bool placeable = focused && (m_pGroups->GetParentItem(hItem) == parent || hItem == parent);
  if (!m_pGroups->IsManualSortOrder() || !placeable) {
    RemoveMarks();
    return DROPEFFECT_NONE;
  }
  CRect row;
  m_pGroups->GetItemRect(hItem, &row, FALSE);
  if (row.bottom < 1) row.bottom = 1;
  m_bInsertBefore = row.PtInRect(point) != FALSE;
  ShowInsertMark(hItem, m_bInsertBefore);
  // Insert mark and highlight exclude each other: a reordering shows only the mark, the other
  // drops only the highlight, and OnDrop reads the one that fits the Alt state.
  m_pGroups->SelectDropTarget(nullptr);
  return DROPEFFECT_MOVE;
}

void CViewPaneGroupTreeCtrlDropTarget::ShowInsertMark(HTREEITEM hItem, bool bBefore) {
  m_hInsertMark = hItem;
  m_pGroups->SetInsertMark(hItem, bBefore ? FALSE : TRUE);
}

void CViewPaneGroupTreeCtrlDropTarget::RemoveMarks() {
  // OnDragLeave calls this without a check of its own, so the window is tested here.
  // ShowInsertMark has no such test and relies on its callers.
  if (!m_pGroups || !m_pGroups->m_hWnd) return;
  ShowInsertMark(nullptr, true);
  m_pGroups->SelectDropTarget(nullptr);
}

// ---- drop and leave

BOOL CViewPaneGroupTreeCtrlDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect,
                                              CPoint point) {
  CRKTreeDropTarget::OnDrop(pWnd, pDataObject, dropEffect, point);
  if (!m_bAccept || !m_pGroups || !m_pGroups->m_hWnd) return FALSE;
  try {
    // Must be read before RemoveMarks, which clears both the mark and the highlight.
    // m_bInsertBefore survives that call, so the tree can still ask IsInsertBefore during the
    // drop.
    const HTREEITEM target = IsReordering() ? m_hInsertMark : m_pGroups->GetDropHilightItem();
    RemoveMarks();
    if (m_data.m_nKind != VXDragDropData::eKindNone && target) {
      // The target above only tells that the last move offered a drop. The item handed over is the
      // one under the final point, and the tree's check is asked again for it.
      const HTREEITEM item = ItemAt(point);
      if (item && m_pGroups->CanDropOn(item, this)) {
        m_pGroups->OnDrop(item, this, dropEffect);
        if (const HTREEITEM caret = m_pGroups->GetSelectedItem()) m_pGroups->EnsureVisible(caret);
      }
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  // The tree's handler can open dialogs, which run a message loop, so the window is tested once
  // more before it is repainted.
  if (m_pGroups->m_hWnd) m_pGroups->Invalidate();
  return FALSE;
}

void CViewPaneGroupTreeCtrlDropTarget::OnDragLeave(CWnd* pWnd) {
  CRKTreeDropTarget::OnDragLeave(pWnd);
  RemoveMarks();
}
