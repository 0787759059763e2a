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
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/filewnd/RelationsThumbWnd.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/filewnd/ViewPaneFileWndContainerPreviewDX.h"
#include "src/app/filewnd/ViewPaneFileWndContainerStacks.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/XTPDockingPane.h"

namespace {

const UINT kVersionsThumbWndMessage = OrvidaRegisteredMessage(EOrvidaMessage::eVXThumbWndMsg);

CString VersionsString(LPCWSTR id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString(id);
}

CRKEngine5* VersionsEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CViewPaneFileWndContainerVersions, CViewPaneFileWndContainerBase)
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_DESTROY()
ON_REGISTERED_MESSAGE(kVersionsThumbWndMessage, OnThumbWndMessage)
END_MESSAGE_MAP()

CViewPaneFileWndContainerVersions::CViewPaneFileWndContainerVersions()
    : CViewPaneFileWndContainerBase(kPaneID),
      m_pStrip(std::make_unique<CRelationsThumbWnd>(CRelationsThumbWnd::eModeVersions)) {}

CViewPaneFileWndContainerVersions::~CViewPaneFileWndContainerVersions() = default;

// The strip reads its stored options while it is created; the overlay, the
// first item's frame and the proxies are the pane's own choice.
void CViewPaneFileWndContainerVersions::CreateHosted() {
  CRect client;
  GetClientRect(&client);
  if (!m_pStrip->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kIDStrip)) return;
  CRelationsThumbWnd::CProperties& properties = m_pStrip->GetProperties();
  const struct {
    int id;
    bool on;
  } forced[] = {{VXThumbWnd::ePropNumberOverlay, false},
                {VXThumbWnd::ePropFirstCellFrame, true},
                {VXThumbWnd::ePropCacheFlag, false}};
  for (const auto& entry : forced)
    if (VXProperty* property = properties.VXPGetProperty(entry.id)) property->SetBool(entry.on);
  if (VXProperty* text = properties.VXPGetProperty(VXThumbWnd::ePropEmptyText))
    text->SetString(VersionsString(kNoSetTextID));
  m_pStrip->MoveWindow(client);
}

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
  if (links.size() == 1) return links.front().Oid;
  CBitVector shown;
  if (auto* container = dynamic_cast<VXFileWndContainer*>(GetFileWndContainer()))
    container->GetVisibleFiles(shown, false);
  UINT master = 0;
  for (const SRelationLink& link : links) {
    if (link.Type != eRelationVersion || !shown.Test(link.Oid) || link.Oid == master) continue;
    if (master != 0) {
      if (VXProperty* text = m_pStrip->GetProperties().VXPGetProperty(VXThumbWnd::ePropEmptyText))
        text->SetString(VersionsString(kMultiMasterTextID));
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
  if (VXProperty* text = m_pStrip->GetProperties().VXPGetProperty(VXThumbWnd::ePropEmptyText))
    text->SetString(VersionsString(kNoSetTextID));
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
  if (engine->RelationManager().GetRelationInfo(m_nMasterFileId, links, false, eRelationVersion))
    for (const SRelationLink& link : links)
      if (link.Oid != 0 && link.Oid != m_nMasterFileId &&
          std::find(versions.begin(), versions.end(), link.Oid) == versions.end())
        versions.push_back(link.Oid);
  if (auto* container = dynamic_cast<VXFileWndContainer*>(GetFileWndContainer()))
    if (VXFileWnd* window = container->GetFileWnd()) window->SortFileIds(versions, 0);
  std::vector<UINT> list{m_nMasterFileId};
  list.insert(list.end(), versions.begin(), versions.end());
  SetTitle(CViewPaneFileWndContainerStacks::TitleFor(PlainTitle(), list.size()));
  m_pStrip->SetReferenceFile(m_nMasterFileId);
  m_pStrip->SetItems(list, false);
}

void CViewPaneFileWndContainerVersions::SetFile(const CRKCatFile5* file, int) { SetFileId(file ? file->Oid() : 0); }

void CViewPaneFileWndContainerVersions::OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) {
  if (!pAction) return;
  CViewPaneFileWndContainerBase::OnPaneAction(pAction);
  if (pAction->action == xtpPaneActionActivated) {
    if (const UINT focused = FocusedFileId(); focused != m_nCurrentFileId) SetFileId(focused);
  } else if (pAction->action == xtpPaneActionExpanding) {
    SetFileId(FocusedFileId());
  }
}

void CViewPaneFileWndContainerVersions::OnPaneShown() {
  if (m_nCurrentFileId || !GetFileWndContainer()) return;
  m_nCurrentFileId = FocusedFileId();
  StartTimer(kTimer2, kShownDelay);
}

void CViewPaneFileWndContainerVersions::SetState(int nState) {
  CViewPaneFileWndContainerBase::SetState(nState);
  if (nState) SetFileId(FocusedFileId());
}

void CViewPaneFileWndContainerVersions::StoreLayout() {
  if (m_pStrip->GetSafeHwnd()) m_pStrip->StoreSettings();
}

void CViewPaneFileWndContainerVersions::Reload() {
  RedrawNow();
}

int CViewPaneFileWndContainerVersions::OnAppEvent(const SAppEvent& event) {
  CViewPaneFileWndContainerBase::OnAppEvent(event);
  if (m_pStrip->GetSafeHwnd()) m_pStrip->OnAppEvent(event);
  return 0;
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
    CViewPaneFileWndContainerBase::OnTimer(nIDEvent);
  }
}

void CViewPaneFileWndContainerVersions::OnSize(UINT nType, int cx, int cy) {
  CViewPaneFileWndContainerBase::OnSize(nType, cx, cy);
  if (m_pStrip->GetSafeHwnd()) m_pStrip->MoveWindow(0, 0, cx, cy, TRUE);
}

void CViewPaneFileWndContainerVersions::OnSetFocus(CWnd* pOldWnd) {
  CViewPaneFileWndContainerBase::OnSetFocus(pOldWnd);
  if (m_pStrip->GetSafeHwnd()) m_pStrip->SetFocus();
}

void CViewPaneFileWndContainerVersions::OnDestroy() {
  StoreLayout();
  CViewPaneFileWndContainerBase::OnDestroy();
}

// The strip's current file changed: the preview shows it as chosen.
LRESULT CViewPaneFileWndContainerVersions::OnThumbWndMessage(WPARAM wParam, LPARAM) {
  VXFileWndContainerBase* container = GetFileWndContainer();
  VXFileWndDatabaseView* view = container ? container->GetDatabaseView() : nullptr;
  if (wParam != 0 || !view) return 0;
  if (auto* preview = dynamic_cast<CViewPaneFileWndContainerPreviewDX*>(view->GetPane(VXFileWndPane::ePanePreview)))
    preview->ShowFile(m_pStrip->GetCurrentKey(), true);
  return 0;
}

UINT CViewPaneFileWndContainerVersions::FocusedFileId() const {
  VXFileWndContainerBase* container = GetFileWndContainer();
  return container ? container->GetFocusedFileId() : 0;
}

void CViewPaneFileWndContainerVersions::EmptyStrip() {
  if (!m_pStrip->GetSafeHwnd()) return;
  m_pStrip->SetReferenceFile(0);
  m_pStrip->SetItems({}, false);
  m_pStrip->RecalcLayout(false);
}

void CViewPaneFileWndContainerVersions::SetTitle(const CString& strTitle) {
  if (CXTPDockingPane* pane = GetPane()) pane->SetTitle(strTitle);
}

CString CViewPaneFileWndContainerVersions::PlainTitle() const { return VersionsString(kTitleID); }
