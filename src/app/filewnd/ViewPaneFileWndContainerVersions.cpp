// CViewPaneFileWndContainerVersions: the versions pane's hand-overs,
// timers and the loading of a version set (see its header).
#include "src/app/filewnd/ViewPaneFileWndContainerVersions.h"

#include <algorithm>
#include <vector>

#include "base/BitVector.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/filewnd/RelationsThumbWnd.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "ui/XTPDockingPane.h"

namespace {

// Finds the master of the focused file and shows it in the strip with its versions behind it.
// Hand-overs go through SetFileId, which stores the file id and starts timer 1; LoadVersions then
// asks FindMaster, gathers and sorts the versions and fills the strip. The current id is the file
// asked for, the master id the head of the set loaded, and a load that finds no set leaves both at
// 0. A hidden pane keeps neither and marks itself pending.
CRKEngine5* VersionsEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CViewPaneFileWndContainerVersions, CViewPaneFileWndContainerRelations)
ON_WM_TIMER()
END_MESSAGE_MAP()

// The overlay and the proxies off, the first item's frame on.
CViewPaneFileWndContainerVersions::CViewPaneFileWndContainerVersions()
    : CViewPaneFileWndContainerRelations(kPaneID, CRelationsThumbWnd::eModeVersions, kTitleID, kNoSetTextID,
                                         {{VXThumbWnd::ePropNumberOverlay, false},
                                          {VXThumbWnd::ePropFirstCellFrame, true},
                                          {VXThumbWnd::ePropCacheFlag, false}}) {}

CViewPaneFileWndContainerVersions::~CViewPaneFileWndContainerVersions() = default;

// The master belongs to the set loaded before, so it is cleared on each path. For a file the old
// items stay in the strip until timer 1 fires; only file 0 empties it here.
void CViewPaneFileWndContainerVersions::SetFileId(UINT nFileId) {
  m_nMasterFileId = 0;
  if (!IsPaneVisible()) {
    m_nCurrentFileId = 0;
    SetPending(true);
    SetTitle(PlainTitle());
    return;
  }
  m_nCurrentFileId = nFileId;
  SetPending(false);
  if (nFileId) {
    StartTimer(kTimer1, kLoadDelay);
    return;
  }
  EmptyStrip();
  SetTitle(PlainTitle());
}

UINT CViewPaneFileWndContainerVersions::FindMaster(UINT nFileId) {
  CRKEngine5* engine = VersionsEngine();
  if (!engine) return 0;
  CRKRelationManager& relations = engine->RelationManager();
  UINT status = 0;
  if (!relations.GetFileStatus(nFileId, status)) return 0;
  if (status & CRKRelationManager::eStatusMaster) return nFileId;
  if (!(status & CRKRelationManager::eStatusVersion)) return 0;
  std::vector<SRelationLink> links;
  relations.GetLinkMasters(nFileId, links, 0, eRelationVersion);
  // A single link is taken as it is, whether or not the window shows that master. Visibility
  // decides only between several.
  if (links.size() == 1) return links.front().Oid;
  CBitVector shown;
  if (auto* container = dynamic_cast<VXFileWndContainer*>(GetFileWndContainer()))
    container->GetVisibleFiles(shown, false);
  UINT master = 0;
  for (const SRelationLink& link : links) {
    // A repeat of the master already found is no conflict. Links to 10, 12 and 10 give 10 when
    // only 10 is visible; with 10 and 12 both visible the answer is 0 with the multi-master text.
    if (link.Type != eRelationVersion || !shown.Test(link.Oid) || link.Oid == master) continue;
    if (master != 0) {
      SetEmptyText(kMultiMasterTextID);
      return 0;
    }
    master = link.Oid;
  }
  return master;
}

void CViewPaneFileWndContainerVersions::LoadVersions(UINT nFileId) {
  CRKBusyScope busy(true, true, false);
  ++m_nLoads;
  m_nCurrentFileId = nFileId;
  m_nMasterFileId = 0;
  // This text goes in before FindMaster runs, because FindMaster may replace it with the
  // multi-master text; set later, it would overwrite that one.
  SetEmptyText(kNoSetTextID);
  CRKEngine5* engine = VersionsEngine();
  m_nMasterFileId = nFileId && engine ? FindMaster(nFileId) : 0;
  if (m_nMasterFileId == 0) {
    m_nCurrentFileId = 0;
    EmptyStrip();
    SetTitle(PlainTitle());
    return;
  }
  std::vector<SRelationLink> links;
  std::vector<UINT> versions;
  // The master is left out here because it is put in front below and would stand twice. For master
  // 3, links to 3, 8, 8, 0 and 6 leave 8 and 6, so the title counts 3 files.
  if (engine->RelationManager().GetRelationInfo(m_nMasterFileId, links, false, eRelationVersion))
    for (const SRelationLink& link : links)
      if (link.Oid != 0 && link.Oid != m_nMasterFileId &&
          std::find(versions.begin(), versions.end(), link.Oid) == versions.end())
        versions.push_back(link.Oid);
  if (auto* container = dynamic_cast<VXFileWndContainer*>(GetFileWndContainer()))
    if (VXFileWnd* window = container->GetFileWnd()) window->SortFileIds(versions, 0);
  std::vector<UINT> list{m_nMasterFileId};
  list.insert(list.end(), versions.begin(), versions.end());
  SetTitle(TitleFor(PlainTitle(), list.size()));
  ShowSet(list, m_nMasterFileId);
}

void CViewPaneFileWndContainerVersions::SetFile(const CRKCatFile5* file, int) { SetFileId(file ? file->Oid() : 0); }

void CViewPaneFileWndContainerVersions::OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) {
  if (!pAction) return;
  CViewPaneFileWndContainerRelations::OnPaneAction(pAction);
  if (pAction->action == xtpPaneActionActivated) {
    // Activating the pane with the same file focused keeps the set it has, while expanding asks
    // anew in any case.
    if (const UINT focused = FocusedFileId(); focused != m_nCurrentFileId) SetFileId(focused);
  } else if (pAction->action == xtpPaneActionExpanding) {
    SetFileId(FocusedFileId());
  }
}

// Storing the id now makes a second show return early while timer 2 runs. The load follows 2000 +
// 200 ms after the show, since SetFileId starts timer 1 in turn.
void CViewPaneFileWndContainerVersions::OnPaneShown() {
  if (m_nCurrentFileId || !GetFileWndContainer()) return;
  m_nCurrentFileId = FocusedFileId();
  StartTimer(kTimer2, kShownDelay);
}

void CViewPaneFileWndContainerVersions::SetState(int nState) {
  CViewPaneFileWndContainerRelations::SetState(nState);
  if (nState) SetFileId(FocusedFileId());
}

void CViewPaneFileWndContainerVersions::OnFocusPending() { SetFileId(FocusedFileId()); }

void CViewPaneFileWndContainerVersions::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kTimer1) {
    StopTimer(kTimer1);
    LoadVersions(m_nCurrentFileId);
  } else if (nIDEvent == kTimer2) {
    StopTimer(kTimer2);
    SetFileId(m_nCurrentFileId);
  } else {
    // This handler gets the timer message before the base does, so other ids have to be handed on
    // or the base's timers would be lost.
    CViewPaneFileWndContainerRelations::OnTimer(nIDEvent);
  }
}
