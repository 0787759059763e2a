// VXFileWndDropTarget: drops on the file window (see VXFileWndDropTarget.h).
#include "src/app/filewnd/VXFileWndDropTarget.h"

#include <algorithm>
#include <set>

#include "base/RKException.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKURI.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/core/RKEngine5.h"
#include "gdi/AfxGdi.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndGroup.h"
#include "src/app/filewnd/VXFileWndGuard.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/WinUser.h"
#include "win32/Shell.h"

namespace {

// Takes drags over the file window and turns them either into files copied or moved to a folder on
// disk, or into a new custom order within one group. OnDragEnter settles the kind of payload in
// m_data, and the later drag and drop calls branch on that kind, so setting it to none switches
// off the rest of the drag. Reordering goes through TargetAt both while dragging and at the drop,
// so the same conditions hold at both moments. The methods of VXFileWnd at the end supply the hit
// test, folder, spacing and sort state this needs.
constexpr const char16_t* kDropTargetSource = u"VXFileWnd";

COrvidaApp* DropTargetApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKEngine5* DropTargetEngine() {
  COrvidaApp* app = DropTargetApp();
  return app ? app->GetEngine() : nullptr;
}

void DropTargetLog(const CString& text, int line) { COrvidaApp::LogToProgram(true, text, line, kDropTargetSource); }

// The trailing backslash matters to CopyOrMove, which appends the bare file name directly to the
// folder.
CString DropTargetFolderForm(CString path) {
  VXFileSystem::AppendBackslash(path);
  return path;
}

}  // namespace

// The window is remembered even when the registration fails; a null window gives false without
// trying to register.
bool VXFileWndDropTarget::RegisterFor(VXFileWnd* pWnd) {
  m_pWnd = pWnd;
  return pWnd && Register(pWnd) != FALSE;
}

// Ctrl is the only key that counts: a state of MK_LBUTTON | MK_CONTROL gives copy, MK_LBUTTON
// alone gives move.
DROPEFFECT VXFileWndDropTarget::EffectOf(DWORD dwKeyState) {
  return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

// The kind test also protects TargetFolder, which uses a group's key as a folder id; that holds
// only while the window shows folders.
bool VXFileWndDropTarget::RefusesDrops() const {
  const CRKEngine5* engine = DropTargetEngine();
  return !m_pWnd || !engine || engine->IsReadOnly() || m_pWnd->GetKind() != VXFileWnd::eKindFolder;
}

// Ends the drag's effect after an error: with the kind at none, OnDragOver and OnDrop do nothing
// until another OnDragEnter reads a payload.
void VXFileWndDropTarget::Failed(int line) {
  (void)line;
  m_data.Clear();
  m_data.m_nKind = VXDragDropData::eKindNone;
  m_pTarget = nullptr;
}

DROPEFFECT VXFileWndDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  // The base goes first because the checks below depend on the m_data it fills.
  VXDropTarget::OnDragEnter(pWnd, pDataObject, dwKeyState, point);
  m_pTarget = nullptr;
  m_bAfter = false;
  if (RefusesDrops()) {
    m_data.m_nKind = VXDragDropData::eKindNone;
    return DROPEFFECT_NONE;
  }
  if (m_data.m_nKind == VXDragDropData::eKindShellFiles) return EffectOf(dwKeyState);
  return AcceptPrivate(dwKeyState);
}

// Only files of this window's database: the base has read the payload and
// refused one of another database while one is open; with none open there
// is nothing to compare with, so nothing is accepted.
DROPEFFECT VXFileWndDropTarget::AcceptPrivate(DWORD dwKeyState) {
  GUID open{};
  const bool sameDatabase = RKOpenDatabaseId(open) && open == m_data.m_guidDatabase;
  if (m_data.m_nKind != VXDragDropData::eKindFileWindowFiles || !sameDatabase) {
    m_data.m_nKind = VXDragDropData::eKindNone;
    return DROPEFFECT_NONE;
  }
  return EffectOf(dwKeyState);
}

DROPEFFECT VXFileWndDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  (void)pDataObject;
  // Scrolling comes before the hit test: SendMessage returns after the window has handled the
  // scroll, so the target is looked up among the rows as they then stand.
  OnDragScroll(pWnd, dwKeyState, point);
  switch (m_data.m_nKind) {
    case VXDragDropData::eKindShellFiles: {
      // Without a window the rectangle stays empty, and an empty rectangle contains no point, so
      // the answer is none.
      CRect client;
      if (m_pWnd && m_pWnd->m_hWnd) m_pWnd->GetClientRect(&client);
      return client.PtInRect(point) ? EffectOf(dwKeyState) : DROPEFFECT_NONE;
    }
    case VXDragDropData::eKindFileWindowFiles: {
      DROPEFFECT effect = DROPEFFECT_NONE;
      if (!FileWndGuardedStep(__LINE__, [&] { effect = OverProgramFiles(point); })) {
        Failed(__LINE__);
        return DROPEFFECT_NONE;
      }
      return effect;
    }
    default: return DROPEFFECT_NONE;
  }
}

DROPEFFECT VXFileWndDropTarget::OverProgramFiles(CPoint point) {
  VXFileWndItem* target = nullptr;
  bool after = false;
  CRect marker;
  if (!TargetAt(point, target, after, marker)) {
    m_pTarget = nullptr;
    HideMarker();
    return DROPEFFECT_NONE;
  }
  m_pTarget = target;
  m_bAfter = after;
  // Drag messages repeat while the mouse rests; an unchanged marker is not drawn again, which
  // avoids flicker.
  if (marker != m_rcMarker) ShowMarker(marker);
  return DROPEFFECT_MOVE;
}

bool VXFileWndDropTarget::TargetAt(CPoint point, VXFileWndItem*& target, bool& after, CRect& marker) const {
  if (!m_pWnd) return false;
  CRect itemRect;
  target = m_pWnd->DropItemAt(point, &itemRect);
  // Dropping between items has a meaning only while a custom order is shown, and only inside the
  // payload's own group.
  if (!target || !m_pWnd->IsCustomOrderShown() || !PayloadFromGroupOf(target)) return false;
  marker = MarkerFor(itemRect, point, after);
  return true;
}

// Files of one group only, and that group the target's: a custom order
// is kept per group.
bool VXFileWndDropTarget::PayloadFromGroupOf(const VXFileWndItem* item) const {
  // The set reduces the pairs to their distinct groups: keys 7, 7 give one entry and may pass, 7,
  // 9 give two and are refused, and an empty payload gives none and is refused too.
  std::set<UINT> sources;
  for (const auto& pair : m_data.m_arrPairs) sources.insert(pair.first);
  const VXFileWndGroup* group = m_pWnd->GetItemGroup(item);
  return group && sources.size() == 1 && *sources.begin() == group->m_nKeyOid;
}

// The grid marks above the item's row; the thumbnails fill the gap to the
// cell's left or right.
CRect VXFileWndDropTarget::MarkerFor(const CRect& itemRect, CPoint point, bool& after) const {
  if (m_pWnd->GetLayout().IsGrid()) {
    // The exact middle counts as after: for a row with top 100 and height 20, y = 109 is before
    // and y = 110 is after.
    after = point.y >= itemRect.top + itemRect.Height() / 2;
    if (after) return CRect(itemRect.left, itemRect.bottom - kMarkerHeight / 2, itemRect.right,
                            itemRect.bottom + kMarkerHeight / 2);
    return CRect(itemRect.left, itemRect.top - kMarkerHeight, itemRect.right, itemRect.top);
  }
  // With a spacing of 8 and a cell from x = 200 to 300, the marker runs from 301 to 308 after the
  // cell, or from 193 to 199 before it.
  const int spacing = m_pWnd->DropCellSpacing();
  after = point.x >= itemRect.left + itemRect.Width() / 2;
  if (after) return CRect(itemRect.right + 1, itemRect.top, itemRect.right + spacing, itemRect.bottom);
  return CRect(itemRect.left - spacing + 1, itemRect.top, itemRect.left - 1, itemRect.bottom);
}

void VXFileWndDropTarget::ShowMarker(const CRect& marker) {
  // Must precede the assignment, because HideMarker repaints the place that m_rcMarker still
  // holds.
  HideMarker();
  m_rcMarker = marker;
  if (!m_pWnd || !m_pWnd->m_hWnd) return;
  CClientDC dc(m_pWnd);
  dc.FillSolidRect(&m_rcMarker, kMarkerColor);
  dc.Draw3dRect(&m_rcMarker, RGB(255, 255, 255), RGB(0, 0, 0));
}

// The grid's marker may cross rows the window draws as one: all of it again.
void VXFileWndDropTarget::HideMarker() {
  // An empty rectangle means no marker is shown, so callers may hide it at any time without
  // causing a repaint.
  if (m_rcMarker.IsRectEmpty()) return;
  if (m_pWnd && m_pWnd->m_hWnd) {
    if (m_pWnd->GetLayout().IsGrid())
      m_pWnd->Invalidate(FALSE);
    else
      m_pWnd->InvalidateRect(&m_rcMarker, FALSE);
  }
  m_rcMarker.SetRectEmpty();
}

void VXFileWndDropTarget::OnDragLeave(CWnd* pWnd) {
  VXDropTarget::OnDragLeave(pWnd);
  HideMarker();
  m_pTarget = nullptr;
}

DROPEFFECT VXFileWndDropTarget::OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point) {
  (void)pWnd;
  if (m_data.m_nKind == VXDragDropData::eKindNone || !m_pWnd || !m_pWnd->m_hWnd) return DROPEFFECT_NONE;
  const CRect area = m_pWnd->GetContentRect();
  // Each drag message inside a zone scrolls one line. If the content is so low that the two zones
  // overlap, the upper one wins.
  if (point.y >= area.top && point.y <= area.top + kScrollZone)
    m_pWnd->SendMessage(WM_VSCROLL, SB_LINEUP, 0);
  else if (point.y >= area.bottom - kScrollZone && point.y <= area.bottom)
    m_pWnd->SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  return EffectOf(dwKeyState);
}

BOOL VXFileWndDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) {
  (void)pWnd;
  (void)pDataObject;
  // Done before the drop itself, which may put up a question or reorder the items under the
  // marker.
  HideMarker();
  BOOL result = FALSE;
  switch (m_data.m_nKind) {
    case VXDragDropData::eKindShellFiles: result = DropShellFiles(dropEffect); break;
    case VXDragDropData::eKindFileWindowFiles: result = DropProgramFiles(point); break;
    default: break;
  }
  m_pTarget = nullptr;
  return result;
}

// The effect decides between move and copy: anything other than DROPEFFECT_MOVE copies. The result
// is TRUE only if every file was placed.
BOOL VXFileWndDropTarget::DropShellFiles(DROPEFFECT dropEffect) {
  if (RefusesDrops() || m_data.m_arrPaths.empty()) return FALSE;
  // Only a Yes moves files: a question that could not be shown answers
  // Cancel, and that must not count as consent.
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || resources->ShowTaskDialog(kDropQuestion, m_pWnd, kDropQuestionButtons) != IDYES) return FALSE;
  const CString folder = TargetFolder();
  if (folder.IsEmpty()) return FALSE;
  const bool done = CopyOrMove(folder, dropEffect == DROPEFFECT_MOVE);
  // What did arrive enters the database, also after a partial failure.
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->ScanFolders({folder}, 0);
  return done ? TRUE : FALSE;
}

CString VXFileWndDropTarget::TargetFolder() const {
  CRKEngine5* engine = DropTargetEngine();
  if (!m_pWnd || !engine) return CString();
  // The focused item's folder takes precedence over the first visible group. If its location can't
  // be read, the result is empty and the group is not tried instead.
  if (const VXFileWndItem* focused = m_pWnd->GetFocusedItem()) {
    CRKURI location;
    if (engine->GetFileURI(focused->m_nFileID, location) != 10001) return CString();
    return DropTargetFolderForm(VXFileSystem::GetPathFromFileName(CString(location.WindowsPath().c_str())));
  }
  const UINT folderId = m_pWnd->DropFirstVisibleGroupOid();
  CRKFolder5 record;
  if (folderId == 0 || engine->GetFolder(folderId, &record) != 10001) return CString();
  return DropTargetFolderForm(CString(record.URI().WindowsPath().c_str()));
}

// Each file on its own, so that one that cannot go leaves the others to go.
bool VXFileWndDropTarget::CopyOrMove(const CString& folder, bool move) const {
  bool all = true;
  for (const CString& source : m_data.m_arrPaths) {
    const CString target = folder + VXFileSystem::GetNameExtFromFileName(source);
    const bool done = move ? VXFileSystem::MoveFileW(source, target, true)
                           : VXFileSystem::CopyFileW(source, target, true, true);
    if (!done) DropTargetLog(CString(u"VXFileWndDropTarget: could not place ") + source + u" in " + folder, __LINE__);
    // The file has already been tried by this point, so an earlier failure doesn't stop later
    // ones; it only makes the final result false.
    all = all && done;
  }
  return all;
}

// The point is hit-tested again: the item the last drag message found may
// have gone with an engine event since.
BOOL VXFileWndDropTarget::DropProgramFiles(CPoint point) {
  VXFileWndItem* target = nullptr;
  bool after = false;
  CRect marker;
  BOOL result = FALSE;
  FileWndGuardedStep(__LINE__, [&] {
    if (!TargetAt(point, target, after, marker)) return;
    // The result is set before the focus moves, so it survives if focusing fails; if the resort
    // itself fails, it stays FALSE.
    result = m_pWnd->ResortItems(m_pWnd->GetItemIndex(target), after, m_data) ? TRUE : FALSE;
    // The index is asked for again because the resort may have moved the item.
    m_pWnd->FocusItem(m_pWnd->GetItemIndex(target));
  });
  return result;
}

// ---- what the drop target asks the window

VXFileWndItem* VXFileWnd::DropItemAt(CPoint point, CRect* itemRect) const {
  // Returns null when no row is hit, and itemRect is written only when an item is found.
  int row = -1, index = -1;
  if (!HitTestRow(point, row)) return nullptr;
  HitTestElement(point, row, index);
  VXFileWndItem* item = GetItem(index);
  if (item && itemRect) {
    *itemRect = item->m_rcCell;
    // Turns the cell's stored position into window coordinates. In a grid with content left at 10,
    // no top offset and a horizontal scroll of 30, a cell at x = 50 lands at 50 + 10 - 30 = 30.
    itemRect->OffsetRect(m_rcContent.left - m_ptTopOffset.x - (m_layout.IsGrid() ? m_nHScroll : 0),
                         m_rcContent.top - m_ptTopOffset.y);
  }
  return item;
}

// Searches downwards from the top row, passing over rows that aren't drawable or have no group.
// TargetFolder takes 0 as no folder.
UINT VXFileWnd::DropFirstVisibleGroupOid() const {
  for (int row = m_nTopRow; row < static_cast<int>(m_rows.size()); ++row)
    if (IsRowDrawable(row) && m_rows[row].pGroup) return m_rows[row].pGroup->m_nKeyOid;
  return 0;
}

int VXFileWnd::DropCellSpacing() const { return 2 * RowMetrics().nGapX; }

bool VXFileWnd::IsCustomOrderShown() const {
  CRKSortDefinition definition;
  // A sort definition that can't be obtained counts as no custom order, which makes TargetAt
  // refuse the drop.
  return GetSortDefinition(definition) && (definition.Data().flags & CRKSortDefinition::eFlagCustomOrder) != 0;
}
