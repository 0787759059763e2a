// CViewWndClientTimeline: creation, layout, the docking notification, the
// pane's message, activation, going to a file and the loading of the file
// window (see ViewWndClientTimeline.h).
#include "src/app/dbview/ViewWndClientTimeline.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/TimelineWnd.h"
#include "src/app/dbview/ViewClientParts.h"
#include "src/app/dbview/ViewLayoutStream.h"
#include "src/app/dbview/ViewPaneTimelineCtrl.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPDockingPane.h"

namespace {

constexpr const char16_t* kClientTimelineSource = u"ViewWndClientTimeline";
constexpr DWORD kClientTimelinePaneOptions = 5;  // neither closable nor floatable
constexpr LONG kClientTimelineIconStrip = 73;
constexpr const char16_t* kClientTimelinePaneTitle = u"VXR_PANEL_DBCLIENT_TIMELINE_CTRL";
constexpr const char16_t* kClientTimelineMultiName = u"VXR_PANEL_FILEWNDCONTAINER_MULTISEL_NAME";
constexpr const char16_t* kClientTimelineMultiDesc = u"VXR_PANEL_FILEWNDCONTAINER_MULTISEL_DESC";
constexpr const char16_t* kClientTimelineSeparator = u"\\";
constexpr int kClientTimelineAheadLines = 4;  // of 64 bytes

CRKTimeline* ClientTimelineEngineTimeline() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? engine->Timeline() : nullptr;
}

CRKEngine5* ClientTimelineEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

CString ClientTimelineString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

// A file set whose name and description the client sets.
class ClientTimelineGroup : public CRKFileGroup {
 public:
  void SetTexts(CString name, const CString& desc) {
    m_strName = std::move(name);
    m_strDesc = desc;
  }
};

// What one build reuses from group to group, under the timeline's lock
// held for the whole build: the set a node's sub-tree is or-ed into, grown
// once.
struct SClientTimelineBuild {
  CRKTimeline* timeline = nullptr;
  CBitVector all;
  // The union of the groups' sets: a sub-tree's set or-ed in whole, a
  // node's own files into words first (a set's storage of size bits),
  // or-ed into it at the end.
  CBitVector* gathered = nullptr;
  std::vector<uint32_t> words;
  UINT size = 0;
};

// The node's files (all: its sub-tree's too) into the group, in id order,
// read in place from the engine's node; none when the node (or the
// timeline) is gone. A node's own set goes into the group as a set, whose
// ids need no check of their order.
void ClientTimelineSetFiles(SClientTimelineBuild& build, const CRKTimelineNode* node, bool bAll, CRKFileGroup& group) {
  if (node && bAll && !node->Children().empty()) {
    node->InnerCalculate(build.all);
    group.SetFiles(build.all, CViewWndClientTimeline::kFileValue);
    if (build.gathered) *build.gathered |= build.all;
    build.all.Clear();
    return;
  }
  // The node's own set joins the union as its ids are read.
  if (node && build.gathered)
    group.SetFiles(node->Data().files, CViewWndClientTimeline::kFileValue, build.words, build.size);
  else if (node)
    group.SetFiles(node->Data().files, CViewWndClientTimeline::kFileValue);
  else
    group.SetFiles(CBitVector(), CViewWndClientTimeline::kFileValue);
}

// The name GetQualifiedName gives a child whose parent's qualified name is
// known: built down the walk instead of up from every node.
CString ClientTimelineChildName(const CString& parentQualified, const CString& name) {
  if (name.IsEmpty()) return parentQualified;
  if (parentQualified.IsEmpty()) return name;
  CString qualified;
  qualified.Preallocate(parentQualified.GetLength() + 1 + name.GetLength());
  qualified += parentQualified;
  qualified += kClientTimelineSeparator;
  qualified += name;
  return qualified;
}

// The name of a chosen node's group: its qualified name; the root has none
// and stands for the whole calendar, its level's name.
CString ClientTimelineGroupName(const CTimelineWndNode& node, CString qualified) {
  if (!node.ParentNode() && node.m_pLevel && qualified.IsEmpty()) return node.m_pLevel->m_strName;
  return qualified;
}

// The grouped walk from one node, its engine node (null when gone) and its
// qualified name given: the node's group filled into the parent itself
// (single) or made below it.
void ClientTimelineAddGroups(SClientTimelineBuild& build, const CTimelineWndNode* pNode,
                             const CRKTimelineNode* pEngineNode, CRKFileGroup* pParent, bool bSingle, int nDepth,
                             int nGroupDepth, CString qualified) {
  std::unique_ptr<ClientTimelineGroup> made;
  auto* target = static_cast<ClientTimelineGroup*>(pParent);
  if (!bSingle) {
    made = std::make_unique<ClientTimelineGroup>();
    target = made.get();
  }
  target->ID() = pNode->ID();
  target->Oid() = static_cast<UINT>(pNode->ID());
  const bool whole = pNode->ChildCount() == 0 || (nGroupDepth > 0 && nDepth >= nGroupDepth);
  ClientTimelineSetFiles(build, pEngineNode, whole, *target);
  if (!whole) {
    const size_t count = pNode->ChildCount();
    target->ReserveChildren(target->Children().size() + count);
    // The children's engine nodes looked up first, each lookup independent
    // of the others; the first lines of the next child's set are fetched
    // while a child is filled, as the processor's own fetching ahead starts
    // only a few lines into a set.
    std::vector<const CRKTimelineNode*> engineNodes(count, nullptr);
    for (size_t i = 0; i < count; ++i)
      if (const CTimelineWndNode* child = pNode->ChildAt(i); child && build.timeline)
        engineNodes[i] = build.timeline->GetNode(child->ID());
    for (size_t i = 0; i < count; ++i) {
      if (i + 1 < count && engineNodes[i + 1])
        if (const BYTE* ahead = engineNodes[i + 1]->Data().files.GetList())
          for (int line = 0; line < kClientTimelineAheadLines; ++line) __builtin_prefetch(ahead + 64 * line);
      const CTimelineWndNode* child = pNode->ChildAt(i);
      if (child)
        ClientTimelineAddGroups(build, child, engineNodes[i], target, false, nDepth + 1, nGroupDepth,
                                ClientTimelineChildName(qualified, child->Name()));
    }
  }
  target->SetTexts(ClientTimelineGroupName(*pNode, std::move(qualified)), pNode->Desc());
  if (made) pParent->AddChild(made.release(), true);
}

// The nodes' groups into the parent (single: the one node's group is the
// parent itself), the timeline's lock taken once for all of them.
void ClientTimelineBuildGroups(const std::vector<CTimelineWndNode*>& nodes, CRKFileGroup* pParent, bool bSingle,
                               int nGroupDepth, CBitVector* gathered) {
  SClientTimelineBuild build;
  build.gathered = gathered;
  build.timeline = ClientTimelineEngineTimeline();
  std::optional<VXCriticalSectionLock> lock;
  if (build.timeline) lock.emplace(&build.timeline->Data().lock);
  for (const CTimelineWndNode* node : nodes)
    if (node)
      ClientTimelineAddGroups(build, node, build.timeline ? build.timeline->GetNode(node->ID()) : nullptr, pParent,
                              bSingle, 0, nGroupDepth, node->GetQualifiedName(kClientTimelineSeparator));
  if (gathered && build.size != 0) {
    CBitVector days;
    days.Attach(reinterpret_cast<BYTE*>(build.words.data()), CBitVector::BufferSizeFor(build.size), build.size);
    *gathered |= days;
    days.Detach();
  }
}

// The union of the nodes' sub-trees, or-ed into one set under one lock.
void ClientTimelineUnion(CRKTimeline* timeline, const std::vector<CTimelineWndNode*>& nodes, CBitVector& files) {
  if (!timeline) return;
  VXCriticalSectionLock lock(&timeline->Data().lock);
  for (const CTimelineWndNode* windowNode : nodes)
    if (const CRKTimelineNode* node = timeline->GetNode(windowNode->ID())) node->InnerCalculate(files);
}

}  // namespace

IMPLEMENT_DYNAMIC(CViewWndClientTimeline, CViewWndClientBase)

BEGIN_MESSAGE_MAP(CViewWndClientTimeline, CViewWndClientBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CViewWndClientTimeline::CViewWndClientTimeline(CViewWndDatabaseClient* pOwner)
    : CViewWndClientBase(pOwner), m_pPaneManager(std::make_unique<CRKDPManager>()) {}

// The container, then the pane, then the manager: each still reaches what
// goes after it while it goes.
CViewWndClientTimeline::~CViewWndClientTimeline() {
  if (m_pContainer && m_pContainer->m_hWnd) m_pContainer->DestroyWindow();
  m_pContainer.reset();
  if (m_pTimelinePane && m_pTimelinePane->m_hWnd) m_pTimelinePane->DestroyWindow();
  m_pTimelinePane.reset();
  if (m_hWnd) DestroyWindow();
  m_pPaneManager.reset();
}

std::unique_ptr<VXFileWndContainer> CViewWndClientTimeline::MakeContainer(int nInstanceNumber) {
  return std::make_unique<VXFileWndContainer>(nInstanceNumber);
}

CTimelineWnd* CViewWndClientTimeline::Timeline() const {
  CTimelineWnd* window = m_pTimelinePane ? m_pTimelinePane->GetTimelineWnd() : nullptr;
  return window && window->m_hWnd ? window : nullptr;
}

// The hot keys of the file window send its commands to the main frame,
// whose routing reaches the file window only through here; the client's
// own commands keep their handlers.
BOOL CViewWndClientTimeline::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CViewWndClientBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return viewparts::RouteClientCommand(m_pContainer.get(), m_pTimelinePane.get(), m_pPaneManager.get(), nID, nCode, pExtra,
                                       pHandlerInfo);
}

LRESULT CViewWndClientTimeline::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnPaneNotify(wParam, lParam);
  if (message == CViewPaneTimelineCtrl::NotifyMessage()) return OnTimelineMsg(wParam, lParam);
  return CViewWndClientBase::WindowProc(message, wParam, lParam);
}

// ---- creation and the layout

int CViewWndClientTimeline::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CViewWndClientBase::OnCreate(lpCreateStruct) == -1) return -1;
  CViewWndDatabaseClient* owner = GetOwnerClient();
  m_pContainer = MakeContainer((owner ? owner->GetCellIndex() : 0) + kInstanceOffset);
  if (!m_pContainer->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kIDContainer)) {
    m_pContainer.reset();
    return -1;
  }
  if (viewparts::InstallClientPaneManager(*m_pPaneManager, this, VXFileWndContainer::kPaneTheme))
    viewparts::CreateClientTreePane(*m_pPaneManager, CViewPaneTimelineCtrl::kPaneId);
  OnSettingsChanged();
  CViewLayoutStream::Load(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), GetCommandBars(), m_pPaneManager.get(),
                          kClientTimelineSource);
  return 0;
}

void CViewWndClientTimeline::OnStoreWorkspaceData() {
  CViewLayoutStream::Store(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), GetCommandBars(),
                           m_pPaneManager.get(), kClientTimelineSource);
}

void CViewWndClientTimeline::OnDestroy() {
  if (m_hWnd) ::KillTimer(m_hWnd, kTimerReload);
  CViewWndClientBase::OnDestroy();
}

// ---- painting, layout and focus

BOOL CViewWndClientTimeline::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  return TRUE;
}

void CViewWndClientTimeline::OnPaint() { viewparts::PaintDarkBackground(*this); }

void CViewWndClientTimeline::OnSize(UINT nType, int cx, int cy) {
  CViewWndClientBase::OnSize(nType, cx, cy);
  viewparts::PlaceBelowBars(*this, m_pContainer.get(), true);
}

void CViewWndClientTimeline::OnSetFocus(CWnd* pOldWnd) {
  CViewWndClientBase::OnSetFocus(pOldWnd);
  if (m_pContainer && m_pContainer->m_hWnd) m_pContainer->SetFocus();
}

// The docking manager of the platform keeps no pictures of its own: the
// strip goes to the client's command bars under the pane's id.
void CViewWndClientTimeline::UpdatePaneIcon() {
  static const UINT ids[] = {static_cast<UINT>(CViewPaneTimelineCtrl::kPaneId)};
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* grey = settings ? settings->VXPGetProperty(CAppSettings::ePrefUseGrayscaleIcons) : nullptr;
  CXTPCommandBars* bars = GetCommandBars();
  if (CRKResManager* resources = CRKResManager::Instance(); resources && bars)
    resources->AddImageStrip(bars->GetImageManager(), kClientTimelineIconStrip, grey && grey->GetBool(), ids, 1);
  if (CXTPDockingPane* pane = m_pPaneManager->FindPane(CViewPaneTimelineCtrl::kPaneId)) pane->SetIconId(ids[0]);
}

void CViewWndClientTimeline::OnSettingsChanged() {
  UpdatePaneIcon();
  if (m_hWnd) Invalidate();
}

// ---- the docking notification

LRESULT CViewWndClientTimeline::OnPaneNotify(WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case XTP_DPN_SHOWWINDOW: return OnTimelinePaneShow(reinterpret_cast<CXTPDockingPane*>(lParam));
    case XTP_DPN_CLOSEPANE: return XTP_ACTION_NOCLOSE;
    case XTP_DPN_ACTION: return viewparts::HandPaneAction(lParam);
    default: return 0;
  }
}

LRESULT CViewWndClientTimeline::OnTimelinePaneShow(CXTPDockingPane* pPane) {
  if (!pPane || pPane->GetChild() || pPane->GetID() != CViewPaneTimelineCtrl::kPaneId) return 1;
  CRKBusyScope busy(true, true, false);
  if (!m_pTimelinePane) {
    auto pane = std::make_unique<CViewPaneTimelineCtrl>(this);
    if (!pane->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                        static_cast<UINT>(CViewPaneTimelineCtrl::kPaneId)))
      return 1;
    m_pTimelinePane = std::move(pane);
  }
  m_pTimelinePane->SetPane(pPane);
  pPane->SetTitle(ClientTimelineString(kClientTimelinePaneTitle));
  pPane->Attach(m_pTimelinePane.get());
  pPane->SetOptions(kClientTimelinePaneOptions);
  if (IsActiveClient()) m_pTimelinePane->SetClientActive(true);
  return 1;
}

// ---- application events, activation and the pane's message

void CViewWndClientTimeline::OnAppEvent(SAppEvent& event) {
  CViewWndClientBase::OnAppEvent(event);
  if (event.m_nType == kAppEventFileFilterChanged) m_bNeedsReload = true;
  if (m_pTimelinePane) m_pTimelinePane->OnAppEvent(event);
  if (m_pContainer) m_pContainer->OnAppEvent(event);
}

void CViewWndClientTimeline::ActivateClient(bool bActive) {
  CViewWndClientBase::ActivateClient(bActive);
  if (m_pTimelinePane) m_pTimelinePane->SetClientActive(bActive);
  if (m_pContainer) m_pContainer->OnActivated(bActive, false);
  if (bActive) ReloadFileWnd(true);
  m_bNeedsReload = false;
}

LRESULT CViewWndClientTimeline::OnTimelineMsg(WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (wParam) {
    case CTimelineWnd::eNotifySelection:
    case CTimelineWnd::eNotifyFocus:
      if (IsActiveClient())
        ReloadFileWnd(true);
      else
        m_bNeedsReload = true;
      break;
    case CTimelineWnd::eNotifyExpansion:
      if (m_pContainer && m_pContainer->GetShowGroups()) ReloadFileWnd(true);
      break;
    default: break;
  }
  return 0;
}

// The day's files are loaded at once, so that the file is there to select.
bool CViewWndClientTimeline::GotoFile(UINT nFileId) {
  CWaitCursor wait;
  if (!m_pTimelinePane || !m_pTimelinePane->ShowFileNode(nFileId)) return false;
  ReloadFileWnd(false);
  if (m_hWnd) ::KillTimer(m_hWnd, kTimerReload);
  SelectFiles({nFileId}, nFileId);
  return true;
}

VXFileWnd* CViewWndClientTimeline::GetFileWnd() { return m_pContainer ? m_pContainer->GetFileWnd() : nullptr; }

UINT CViewWndClientTimeline::GetFocusedFileId() { return m_pContainer ? m_pContainer->GetFocusedFileId() : 0; }

bool CViewWndClientTimeline::GetSelectedFileIds(std::vector<UINT>& fileIds) {
  if (!m_pContainer) return false;
  fileIds.clear();
  m_pContainer->GetSelectedFileIds(fileIds, false);
  return true;
}

void CViewWndClientTimeline::SelectFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) {
  if (m_pContainer) m_pContainer->SelectFiles(fileIds, nFocusFileId);
}

// ---- loading the file window

void CViewWndClientTimeline::ReloadFileWnd(bool bDeferred) {
  if (bDeferred) return ArmReloadTimer();
  if (!m_pTimelinePane || !m_pContainer) return;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, u"CViewWndClientTimeline::ReloadFileWnd", __LINE__,
                                  kClientTimelineSource);
  viewparts::CClientReloadScopes scopes(ClientTimelineEngine());
  try {
    LoadSelection();
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, kClientTimelineSource, u"...");
  }
}

// A selected node's subtree is selected with it: the top nodes' files are
// the union of every chosen node's.
void CViewWndClientTimeline::LoadSelection() {
  std::vector<CTimelineWndNode*> top;
  if (CTimelineWnd* window = Timeline()) window->CollectSelection(top, true, true);
  const bool grouped = m_pContainer->GetShowGroups();
  CBitVector files;
  std::unique_ptr<CRKFileGroup> root =
      BuildGroup(top, grouped, grouped ? m_pContainer->GetGroupLevels() : 0, &files);
  const UINT origin = root->Oid();
  m_pContainer->LoadGroup(std::move(root), kContentKind, !grouped, origin, files.IsEmpty() ? nullptr : &files);
}

std::unique_ptr<CRKFileGroup> CViewWndClientTimeline::BuildGroup(const std::vector<CTimelineWndNode*>& top,
                                                                 bool bGrouped, int nGroupDepth,
                                                                 CBitVector* pFiles) const {
  if (pFiles) pFiles->Clear();
  auto root = std::make_unique<ClientTimelineGroup>();
  root->SetTexts(ClientTimelineString(kClientTimelineMultiName), ClientTimelineString(kClientTimelineMultiDesc));
  if (bGrouped) {
    ClientTimelineBuildGroups(top, root.get(), top.size() <= 1, nGroupDepth, pFiles);
  } else {
    if (top.size() == 1)
      root->SetTexts(ClientTimelineGroupName(*top.front(), top.front()->GetQualifiedName(kClientTimelineSeparator)),
                     top.front()->Desc());
    CBitVector files;
    ClientTimelineUnion(ClientTimelineEngineTimeline(), top, files);
    root->SetFiles(files, kFileValue);
    if (pFiles) *pFiles = std::move(files);
  }
  root->Oid() = top.empty() ? 0 : static_cast<UINT>(top.front()->ID());
  return root;
}
