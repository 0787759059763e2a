// VXFileWndContainer: the operations the clients and the rest of the
// program call, in their slot order; each one is a no-op with the empty
// answer while there is no file window. Creation, layout and routing are
// in VXFileWndContainer.cpp.
#include <utility>

#include "engine/catalog/RKFileGroup.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKSortDefinition.h"
#include "src/app/application/AppEvent.h"
#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/VXFileWndPane.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "ui/MessageBox.h"
#include "ui/XTPDockingPane.h"

void VXFileWndContainer::OnAppEvent(SAppEvent& event) {
  CViewWndBase::OnAppEvent(event);
  if (HasFileWndWindow()) m_pFileWnd->OnAppEvent(event);
}

void VXFileWndContainer::OnSettingsChanged() {
  if (!m_hWnd) return;
  Invalidate(TRUE);
  UpdateWindow();
}

CString VXFileWndContainer::GetCaption() { return m_pFileWnd ? m_pFileWnd->GetCaptionText() : CString(); }

void VXFileWndContainer::Clear() {
  if (m_pFileWnd) m_pFileWnd->Clear(false);
}

// The file window takes the group over when it shows it; a group it does
// not take (the window paused or locked) goes when the call ends, so that
// none is left behind once per selection change.
void VXFileWndContainer::LoadGroup(std::unique_ptr<CRKFileGroup> pGroup, int nContentKind, bool bFlat,
                                   UINT nObjectId, CBitVector* pFiles) {
  if (!m_pFileWnd || m_bLocked) return;
  const bool sameObject = nObjectId == m_pFileWnd->GetRefId();
  m_pFileWnd->LoadGroup(std::move(pGroup), nContentKind, bFlat, nObjectId, false, sameObject, pFiles);
}

void VXFileWndContainer::LoadQuery(const CRKQuery& query, UINT nId) {
  if (!m_pFileWnd || m_bLocked) return;
  m_pFileWnd->LoadQuery(query, static_cast<int>(nId));
}

UINT VXFileWndContainer::GetFocusedFileId() { return m_pFileWnd ? m_pFileWnd->GetFocusedFileId() : 0; }

bool VXFileWndContainer::GetFocusedFileRelatives(std::vector<UINT>& fileIds) {
  return m_pFileWnd && m_pFileWnd->GetFocusedSetFiles(fileIds);
}

int VXFileWndContainer::GetFocusedRelationKind() {
  const VXFileWndItem* item = m_pFileWnd ? m_pFileWnd->GetFocusedItem() : nullptr;
  if (!item) return 0;
  if (item->m_nRelationFlags & VXFileWndItem::eRelFlagStackTop) return 1;
  if (item->m_nRelationFlags & VXFileWndItem::eRelFlagMaster) return 2;
  return 0;
}

UINT VXFileWndContainer::GetPreviousFocusedFileId() { return m_pFileWnd ? m_pFileWnd->GetLastFocusFile() : 0; }

void VXFileWndContainer::SelectFile(UINT nFileId, bool bSelect, bool bClearSelection, bool bSpare,
                                    bool bReloadFirst) {
  (void)bSpare;
  if (!m_pFileWnd) return;
  if (bReloadFirst)
    if (CViewWndClientBase* client = GetParentClient()) client->ReloadFileWnd(false);
  std::vector<UINT> ids;
  if (bClearSelection) {
    m_pFileWnd->ClearSelection();
  } else {
    // The selection as it is, the focused file included when it is
    // selected: the file is added to it.
    m_pFileWnd->GetSelectedFileIds(ids, false);
  }
  if (bSelect) ids.push_back(nFileId);
  m_pFileWnd->SelectFileIds(ids, nFileId);
  if (m_pFileWnd->GetFocusedFileId() != nFileId) FocusUnselected(nFileId);
}

// The file window focuses only a file it was asked to select; a file the
// caller wants focused without selecting it gets the focus here.
void VXFileWndContainer::FocusUnselected(UINT nFileId) {
  std::vector<VXFileWndItem*> items;
  m_pFileWnd->FindItemsOfFile(nFileId, items);
  if (items.empty()) return;
  m_pFileWnd->SetFocusItem(m_pFileWnd->GetItemIndex(items.front()), true, false);
  m_pFileWnd->EnsureRowVisible(items.front()->m_nRow);
}

void VXFileWndContainer::MoveFocus(bool bForward, bool bSelect, bool bClearSelection, bool bShowGroup) {
  if (m_pFileWnd) m_pFileWnd->MoveFocus(bForward, bSelect, !bClearSelection, bShowGroup);
}

void VXFileWndContainer::GetAllFiles(CBitVector& files, bool bExcludeHidden) {
  if (m_pFileWnd) m_pFileWnd->GetAllFileIds(files, bExcludeHidden);
}

void VXFileWndContainer::GetVisibleFiles(CBitVector& files, bool bExcludeHidden) {
  if (m_pFileWnd) m_pFileWnd->GetShownFileIds(files, bExcludeHidden);
}

void VXFileWndContainer::GetSelectedFileIds(std::vector<UINT>& fileIds, bool bAddFocused) {
  if (m_pFileWnd) m_pFileWnd->GetSelectedFileIds(fileIds, bAddFocused);
}

void VXFileWndContainer::SelectFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) {
  if (m_pFileWnd) m_pFileWnd->SelectFileIds(fileIds, nFocusFileId);
}

void VXFileWndContainer::ClearSelection() {
  if (m_pFileWnd) m_pFileWnd->ClearSelection();
}

bool VXFileWndContainer::GetSortDefinition(CRKSortDefinition& definition) {
  return m_pFileWnd && m_pFileWnd->GetSortDefinition(definition);
}

// The state is kept with or without a file window: the caption bar and
// the file window read it.
void VXFileWndContainer::SetLocked(bool bLocked) {
  m_bLocked = bLocked;
  if (!m_pPaneManager) return;
  for (CXTPDockingPane* pane : m_pPaneManager->GetPaneList())
    if (CWnd* child = pane->GetChild(); child && child->m_hWnd) child->EnableWindow(bLocked ? FALSE : TRUE);
}

int VXFileWndContainer::GetAutoPauseThreshold() {
  if (!m_pFileWnd) return 0;
  const __int64 count = m_pFileWnd->GetSettings().GetInt(VXFileWnd::CProperties::ePropPauseCount, 0);
  return count < 0 ? 0 : static_cast<int>(count);
}

bool VXFileWndContainer::IsPauseOverridden(bool bConsiderFilterAndFind) {
  if (!m_pFileWnd) return false;
  if (m_pFileWnd->IsResumed()) return true;
  return bConsiderFilterAndFind && (m_pFileWnd->IsFilterActive() || !m_pFileWnd->GetFindPattern().IsEmpty());
}

int VXFileWndContainer::GetGroupLevels() {
  return m_pFileWnd ? static_cast<int>(m_pFileWnd->GetSettings().GetInt(VXFileWnd::CProperties::ePropGroupLevels, 0))
                    : 0;
}

bool VXFileWndContainer::GetShowGroups() {
  return m_pFileWnd && m_pFileWnd->GetSettings().GetBool(VXFileWnd::CProperties::ePropShowGroups, false);
}

// The database view keeps the viewer and the slide show.
void VXFileWndContainer::OpenInViewer(const std::vector<UINT>& fileIds, UINT nFocusFileId, const int* pSortContext,
                                      int nActivation) {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (CViewWndDatabase* view = frame ? frame->GetDatabaseView() : nullptr)
    view->OpenInViewer(fileIds, nFocusFileId, pSortContext, nActivation);
}

void VXFileWndContainer::RunSlideShow(const std::vector<UINT>& fileIds, UINT nStartFileId, int nOption) {
  if (fileIds.empty()) return (void)::MessageBeep(MB_OK);
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (CViewWndDatabase* view = frame ? frame->GetDatabaseView() : nullptr)
    view->RunSlideShow(fileIds, nStartFileId, nOption);
}

void VXFileWndContainer::RefreshItems(bool bSelectedOnly) {
  if (m_pFileWnd) m_pFileWnd->RefreshItems(bSelectedOnly);
}

void VXFileWndContainer::OnActivated(bool bActive, bool bReload) {
  if (m_pFileWnd) m_pFileWnd->SetActive(bActive, bReload);
}

// ---- what the file window asks

void VXFileWndContainer::ReloadFileWnd(bool bDeferred) {
  if (CViewWndClientBase* client = GetParentClient()) client->ReloadFileWnd(bDeferred);
}

// The database view whose side panes follow this window, once the view
// offers them to file windows.
VXFileWndDatabaseView* VXFileWndContainer::GetDatabaseView() {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  return frame ? dynamic_cast<VXFileWndDatabaseView*>(frame->GetDatabaseView()) : nullptr;
}
