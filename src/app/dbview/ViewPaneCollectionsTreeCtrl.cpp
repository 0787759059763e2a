// CViewPaneCollectionsTreeCtrl: the option, the window, colours and images,
// loading, the texts with their counts and the item look-ups (see
// ViewPaneCollectionsTreeCtrl.h; events, view state and tips are in
// ViewPaneCollectionsTreeCtrlEvents.cpp).
#include "src/app/dbview/ViewPaneCollectionsTreeCtrl.h"

#include <algorithm>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "gdi/AfxGdi.h"
#include "gdi/AfxImageList.h"
#include "imaging/VXPIP.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/dbview/ViewPaneBase.h"
#include "src/app/dbview/ViewPaneCollectionsTreeCtrlDropTarget.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/panes/DBCollectionTree.h"
#include "src/app/panes/RKCollectionTreeCtrl.h"
#include "src/app/panes/RKObjectTreeBase.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/WinUser.h"

namespace {

using CollectionsViewManager = CRKCollectionManager;

// Inclusive id ranges that ImageOf tests one after the other. They do not overlap, so an id falls
// into one of them at most: 11002 is a label, 100010 a relation, and 20000 belongs to none and
// goes on to the application's icon table.
constexpr UINT kCollectionsViewLabelFirst = 11002, kCollectionsViewLabelLast = 19998;
constexpr UINT kCollectionsViewRelationFirst = 100010, kCollectionsViewRelationLast = 104999;
constexpr UINT kCollectionsViewAnnoFirst = 200000, kCollectionsViewAnnoLast = 5200000;
constexpr UINT kCollectionsViewAnnoSecondRoot = 1200000;
constexpr int kCollectionsViewAnnoClass = 1000000;
constexpr LONG kCollectionsViewIconsUpTo16 = 55, kCollectionsViewIconsAbove16 = 56;
constexpr DWORD kCollectionsViewBoolOptions = VXPropertySchema::OptionBoolYesNo;  // 16

COrvidaApp* CollectionsViewApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// The fallback is used when the application, its settings or the property is missing, or when the
// property is null, so the tree can still be coloured without any settings.
COLORREF CollectionsViewColor(int id, COLORREF fallback) {
  COrvidaApp* app = CollectionsViewApp();
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* property = settings ? settings->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? static_cast<COLORREF>(property->GetColor()) : fallback;
}

// The main frame's database-loaded flag; without a main frame (a tree
// shown on its own) an open database counts as loaded.
bool CollectionsViewDatabaseLoaded() {
  COrvidaApp* app = CollectionsViewApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  if (!engine || !engine->IsOpen()) return false;
  CMainFrame* frame = app->GetMainFrame();
  return !frame || frame->IsDatabaseReady();
}

// ON_REGISTERED_MESSAGE stores the address of this variable in the message map, so it has to be an
// object that lives as long as the program, not the result of a call.
const UINT kCollectionsViewPropertyEditorMsg = OrvidaRegisteredMessage(EOrvidaMessage::eVXPropertyEditorDlgMsg);

}  // namespace

// The reflected notifications are those the control sends to its parent; MFC hands them back to
// this class, so the pane needs no handlers for them. Expanding and expanded share one handler,
// which therefore runs twice for one expansion.
BEGIN_MESSAGE_MAP(CViewPaneCollectionsTreeCtrl, CRKTreeBase)
ON_REGISTERED_MESSAGE(kCollectionsViewPropertyEditorMsg, OnPropertyEditorMsg)
ON_NOTIFY_REFLECT(TVN_SELCHANGEDW, OnSelChanged)
ON_NOTIFY_REFLECT(TVN_BEGINLABELEDITW, OnBeginLabelEdit)
ON_NOTIFY_REFLECT(TVN_ENDLABELEDITW, OnEndLabelEdit)
ON_NOTIFY_REFLECT(TVN_GETDISPINFOW, OnGetDispInfo)
ON_NOTIFY_REFLECT(TVN_BEGINDRAGW, OnBeginDrag)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDINGW, OnItemExpand)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDEDW, OnItemExpand)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SETFOCUS()
ON_WM_RBUTTONDOWN()
ON_WM_CONTEXTMENU()
ON_WM_TIMER()
ON_COMMAND(CViewPaneCollectionsTreeCtrl::eCmdRefresh, OnRefresh)
ON_UPDATE_COMMAND_UI(CViewPaneCollectionsTreeCtrl::eCmdRefresh, OnUpdateAlways)
ON_COMMAND(CViewPaneCollectionsTreeCtrl::eCmdConfigure, OnConfigure)
ON_UPDATE_COMMAND_UI(CViewPaneCollectionsTreeCtrl::eCmdConfigure, OnUpdateAlways)
ON_COMMAND(CViewPaneCollectionsTreeCtrl::eCmdCopy, OnCopy)
ON_UPDATE_COMMAND_UI(CViewPaneCollectionsTreeCtrl::eCmdCopy, OnUpdateCopy)
ON_COMMAND(CViewPaneCollectionsTreeCtrl::eCmdPaste, OnPaste)
ON_UPDATE_COMMAND_UI(CViewPaneCollectionsTreeCtrl::eCmdPaste, OnUpdatePaste)
ON_COMMAND(CViewPaneCollectionsTreeCtrl::eCmdAutoStack, OnAutoStack)
ON_UPDATE_COMMAND_UI(CViewPaneCollectionsTreeCtrl::eCmdAutoStack, OnUpdateWritableFocus)
ON_COMMAND(CViewPaneCollectionsTreeCtrl::eCmdRelationRun, OnRelationRun)
ON_UPDATE_COMMAND_UI(CViewPaneCollectionsTreeCtrl::eCmdRelationRun, OnUpdateWritableFocus)
END_MESSAGE_MAP()

// ---- construction and the window

CViewPaneCollectionsTreeCtrl::CViewPaneCollectionsTreeCtrl(const CString& strSettingsName)
    : m_strSettingsName(strSettingsName),
      m_pImages(std::make_unique<CImageList>()),
      m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())),
      m_pThumbTip(std::make_unique<CRKThumbTip>()) {
  NotifyMessage();
  CVPCTCtrlDelegate::Message();
  const char16_t* key = u"objectproperties.colltree.showcounts";
  // Both branches create the same property. They differ in its texts: without a resource manager
  // the label reads "#MISSING (objectproperties.colltree.showcounts)".
  if (CRKResManager* resources = CRKResManager::Instance()) {
    resources->AddObjectPropertiesTemplate(this, VXPropertySchema::TypeBool, ePropShowCounts, key, 0,
                                           kCollectionsViewBoolOptions, 0);
  } else {
    CString missing;
    missing.Format(u"#MISSING (%s)", key);
    AddTemplate(VXPropertySchema::TypeBool, ePropShowCounts, 0, missing, 0, kCollectionsViewBoolOptions, missing,
                missing);
  }
  // The value is set to true and then copied into the template as its default. This must come
  // before LoadTreeSettings below, or it would overwrite the value the user stored.
  if (VXProperty* property = VXPGetProperty(ePropShowCounts)) {
    property->SetBool(true);
    property->Template()->SetDefault(property->Data());
  }
  CRKObjectTreeBase::LoadTreeSettings(*this, u"dbview.colltree.settings.%s.%d", m_strSettingsName);
}

// The worker goes first: it posts to this window and reads the engine.
CViewPaneCollectionsTreeCtrl::~CViewPaneCollectionsTreeCtrl() { StopCountWorker(); }

UINT CViewPaneCollectionsTreeCtrl::NotifyMessage() {
  return OrvidaRegisteredMessage(EOrvidaMessage::eCViewPaneCollectionsTreeCtrlMsg);
}

// Null without an application object, as well as whenever the application has no engine; callers
// test the result each time instead of keeping the pointer.
CRKEngine5* CViewPaneCollectionsTreeCtrl::Engine() const {
  COrvidaApp* app = CollectionsViewApp();
  return app ? app->GetEngine() : nullptr;
}

bool CViewPaneCollectionsTreeCtrl::ClientActive() const {
  // A negative value means that no test has set an answer; 0 and 1 override the pane.
  if (m_nActiveForTesting >= 0) return m_nActiveForTesting != 0;
  const auto* pane = m_hWnd ? dynamic_cast<const CViewPaneBase*>(GetParent()) : nullptr;
  return !pane || pane->IsClientActive();
}

void CViewPaneCollectionsTreeCtrl::LogCurrentException(int line) const {
  // Works only from inside a catch block, since it logs the exception being handled. The line is
  // passed in so that the log names the catching method and not this helper.
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, RK_SOURCE_FILE);
}

bool CViewPaneCollectionsTreeCtrl::ShowCounts() const {
  const VXProperty* property = VXPGetProperty(ePropShowCounts);
  // A missing or null property counts as true, the same as the default set in the constructor.
  return !property || property->IsNull() || property->GetBool();
}

void CViewPaneCollectionsTreeCtrl::SetShowCounts(bool bShow) {
  // Changes the option alone. InsertCollection decides per item between a callback text and a
  // fixed name, so items already in the tree keep their kind of text until LoadCollections builds
  // them again.
  if (VXProperty* property = VXPGetProperty(ePropShowCounts)) property->SetBool(bShow);
}

BOOL CViewPaneCollectionsTreeCtrl::PreCreateWindow(CREATESTRUCTW& cs) {
  // The styles are added to those the caller asked for. TVS_EDITLABELS and TVS_INFOTIP make the
  // control offer label editing and tips at all, and TVS_SHOWSELALWAYS keeps the selection visible
  // while another window has the focus.
  cs.style |= TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS | TVS_INFOTIP |
              WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  return CRKTreeBase::PreCreateWindow(cs);
}

BOOL CViewPaneCollectionsTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!CRKTreeBase::Create(dwStyle, rect, pParentWnd, nID)) return FALSE;
  // The flag is already set when WM_CREATE reached OnCreate during the call above. Without the
  // test, a second set-up would replace the worker and the drop target and load the tree twice.
  if (!m_bWindowSetUp) SetUpWindow();
  return TRUE;
}

int CViewPaneCollectionsTreeCtrl::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKTreeBase::OnCreate(lpCreateStruct) == -1) return -1;
  SetUpWindow();
  return 0;
}

// Needs a valid window handle. The order matters: ApplyColors fixes the index of the first label
// image, which ImageOf uses during the load, and the worker object must exist before the load,
// because the load ends with a paint that already asks for counts. The thread itself starts last,
// so those first requests wait in the queue.
void CViewPaneCollectionsTreeCtrl::SetUpWindow() {
  m_bWindowSetUp = true;
  COrvidaApp* app = CollectionsViewApp();
  if (CAppSettings* settings = app ? app->GetAppSettings() : nullptr) settings->InitToolTipContext(m_pThumbTip.get(), true);
  InitCommandBars();
  UpdateCommandBars();
  m_pHotKeys->LoadAccelFromMenu(std::vector<LONG>{kToolBarMenu, kContextMenu}, false);
  m_pHotKeys->AddAccel(static_cast<LONG>(eCmdRefresh));
  EnableMultiSelect(TRUE);
  // The engine pointer is taken once here and kept by the worker for its whole life, unlike on the
  // tree's side, where it is fetched anew for each use.
  m_pCountWorker = std::make_unique<CVPCTCtrlDelegate>(m_hWnd, Engine(), &CollectionsViewDatabaseLoaded);
  m_pDropTarget = std::make_unique<CViewPaneCollectionsTreeCtrlDropTarget>(this);
  m_pDropTarget->Register(this);
  ApplyColors();
  LoadCollections(false);
  m_pCountWorker->BeginInvoke(THREAD_PRIORITY_IDLE, false);
}

// Before anything goes: the worker may be inside the engine for this
// window's sake, and its results must not arrive at a window being torn down.
void CViewPaneCollectionsTreeCtrl::StopCountWorker() {
  // Called from OnDestroy and again from the destructor; the reset below makes the second call do
  // nothing. Both waits are without limit, so the caller must not hold the collection manager's
  // lock, which the worker may need in order to finish.
  if (!m_pCountWorker) return;
  m_pCountWorker->KillAndWait(INFINITE);
  m_pCountWorker->WaitForThreadEnd(INFINITE);
  m_pCountWorker.reset();
}

void CViewPaneCollectionsTreeCtrl::OnDestroy() {
  // The worker and the timers are stopped before the items go, so nothing asks for an item during
  // the teardown. The items are deleted before the base class runs, while the window can still
  // take the message.
  StopCountWorker();
  if (m_pDropTarget) m_pDropTarget->Revoke();
  for (UINT_PTR timer : {eTimerContextMenu, eTimerAnnounce, eTimerReload}) ::KillTimer(m_hWnd, timer);
  ForgetAllItems();
  CRKTreeBase::OnDestroy();
}

void CViewPaneCollectionsTreeCtrl::OnSetFocus(CWnd* pOldWnd) {
  CRKTreeBase::OnSetFocus(pOldWnd);
  if (COrvidaApp* app = CollectionsViewApp()) app->AppContext().SetContext(kAppContext);
}

// ---- colours and images

void CViewPaneCollectionsTreeCtrl::ApplyColors() {
  // Does nothing before the window exists; SetUpWindow calls it once there is one.
  if (!m_hWnd) return;
  const int size = CRKObjectTreeBase::TreeIconSize();
  const COLORREF back = PanelBackground();
  const COLORREF text = CollectionsViewColor(CAppSettings::ePrefPanelTextDark, RGB(0xFF, 0xFF, 0xFF));
  // The list is detached before it is deleted, because a tree control does not own its image list
  // and would otherwise go on drawing with a destroyed handle.
  SetImageList(nullptr, TVSIL_NORMAL);
  m_pImages->DeleteImageList();
  CRKResManager* resources = CRKResManager::Instance();
  // An icon size of 16 takes strip 55, a size of 17 or more strip 56. If no strip can be loaded,
  // an empty 32-bit list takes its place, so the label images below still have a list to go into.
  if (!resources ||
      !resources->CreateImageList(size <= 16 ? kCollectionsViewIconsUpTo16 : kCollectionsViewIconsAbove16, *m_pImages)) {
    m_pImages->DeleteImageList();
    m_pImages->Create(size, size, ILC_COLOR32, 0, 8);
  }
  // Must be read after the strip is loaded and before the label images are added. With a strip of
  // 50 images the base is 50: a label without a definition shows image 50, the first defined label
  // 51.
  m_nLabelImageBase = m_pImages->GetImageCount();
  if (CRKEngine5* engine = Engine()) {
    VXPIP labels;
    CBitmap bitmap;
    if (CRKCollectionTreeCtrl::DrawLabelImages(labels, size, back, text, *engine) && labels.GetBitmap(bitmap, nullptr, 0))
      m_pImages->Add(&bitmap, nullptr);
  }
  // The strips carry their own alpha: no background to set on the list.
  SetImageList(m_pImages.get(), TVSIL_NORMAL);
  // Half the icon size, with the fraction cut off: 16 gives 8.25 and so 8, 24 gives 12.25 and so
  // 12.
  SetIndent(static_cast<UINT>((size + 0.5) * 0.5));
  SetBkColor(back);
  SetTextColor(text);
  m_pThumbTip->LoadSettings();
  m_nTipCollection = 0;
  Invalidate();
}

COLORREF CViewPaneCollectionsTreeCtrl::PanelBackground() const {
  return CollectionsViewColor(CAppSettings::ePrefPanelBackgroundDark, RGB(0x40, 0x40, 0x40));
}

// Returns an index into the image list built by ApplyColors. Labels, relations, annotations and
// the protected collection are decided here; other ids are left to the application's table, with
// image 0 when there is no table.
int CViewPaneCollectionsTreeCtrl::ImageOf(const CRKCollection& collection) const {
  const UINT id = static_cast<UINT>(collection.ID());
  if (id >= kCollectionsViewLabelFirst && id <= kCollectionsViewLabelLast) {
    CRKEngine5* engine = Engine();
    if (!engine) return m_nLabelImageBase;
    // Labels are matched by name, not by id, and the position in the definitions gives the image:
    // the third definition (i = 2) is the base plus 3. An unmatched name falls back to the base
    // image.
    const std::vector<CRKEngine5::SLabelDef>& labels = engine->XMPGetLabelDefs();
    for (size_t i = 0; i < labels.size(); ++i)
      if (labels[i].Name == collection.Name()) return m_nLabelImageBase + 1 + static_cast<int>(i);
    return m_nLabelImageBase;
  }
  if (id >= kCollectionsViewRelationFirst && id <= kCollectionsViewRelationLast) {
    const VXGroupBase* parent = collection.Parent();
    return parent && parent->ID() == CollectionsViewManager::eTypeRelationMaster ? eIconRelationMaster : eIconRelation;
  }
  if (id >= kCollectionsViewAnnoFirst && id <= kCollectionsViewAnnoLast) {
    // The two fixed ids are tested before the annotation class, so their icons do not depend on
    // what their data holds.
    if (id == kCollectionsViewAnnoFirst) return eIconAnnotationRoot;
    if (id == kCollectionsViewAnnoSecondRoot) return eIconAnnotation;
    return collection.Data().AnnoClass == kCollectionsViewAnnoClass ? eIconAnnotationClass : eIconAnnotation;
  }
  COrvidaApp* app = CollectionsViewApp();
  // This icon follows a state of the application and not just the id. ShowProtectedLook uses the
  // same condition, and the two must stay in step.
  if (id == CollectionsViewManager::eTypeProtected)
    return app && app->AreProtectedFilesShown() ? eIconProtectedShown : eIconProtectedHidden;
  CDBCollectionTree* table = app ? app->GetCollectionTree() : nullptr;
  return table ? table->GetImage(static_cast<int>(id)) : 0;
}

void CViewPaneCollectionsTreeCtrl::ShowProtectedLook(HTREEITEM hItem) {
  // A null item is accepted, so the result of FindItemByCollectionId can be passed on without a
  // test.
  if (!hItem) return;
  COrvidaApp* app = CollectionsViewApp();
  const bool shown = app && app->AreProtectedFilesShown();
  const int image = shown ? eIconProtectedShown : eIconProtectedHidden;
  // The same image serves for the normal and the selected state, as for items made by
  // InsertCollection. The name is bold while the protected files are hidden.
  SetItemImage(hItem, image, image);
  SetItemBold(hItem, shown ? FALSE : TRUE);
}

// ---- loading

void CViewPaneCollectionsTreeCtrl::ForgetAllItems() {
  // The map is keyed by item handles, so items and records have to go together. The map is emptied
  // even when there is no window any more.
  if (m_hWnd) DeleteAllItems();
  m_nodes.clear();
}

// Rebuilds the whole tree instead of updating it. All handles change, so the view state is carried
// over by collection id in a local map. With a closed database or no root collection, the tree
// ends up empty.
void CViewPaneCollectionsTreeCtrl::LoadCollections(bool bKeepState) {
  if (!m_hWnd) return;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneCollectionsTreeCtrl::LoadCollections",
                                  __LINE__, RK_SOURCE_FILE);
  CRKBusyScope busy(true, true, false);
  ++m_nLoads;
  // Holds handles of the items about to be deleted.
  m_lastSelection.clear();
  try {
    CTreeItemStateMap states;
    // Has to come before ForgetAllItems, since the state is read from the items themselves.
    if (bKeepState) SaveState(states);
    ForgetAllItems();
    CRKEngine5* engine = Engine();
    if (engine && engine->IsOpen()) {
      CRKCollectionManager& manager = engine->CollectionManager();
      // The walk holds the manager: the worker's recalculation of a group
      // may rebuild its children meanwhile.
      VXCriticalSectionLock lock(&manager.CriticalSection());
      if (CRKCollection* root = manager.GetCollection(CollectionsViewManager::eTypeRoot, false)) {
        InsertCollection(root, TVI_ROOT);
        // Released once the walk is done: expanding and restoring work on the control's items, and
        // the worker need not wait for them.
        lock.Leave();
        // A first load shows the top-level groups.
        if (bKeepState)
          RestoreState(states);
        else if (HTREEITEM first = GetRootItem())
          Expand(first, TVE_EXPAND);
      }
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  // RDW_UPDATENOW below paints before this method returns, so the visible items request their
  // counts during the load and not at some later paint.
  Invalidate();
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Inserts the collection and then, by recursion, everything below it, parents before children. The
// caller holds the manager's lock for the whole walk, as LoadCollections does.
void CViewPaneCollectionsTreeCtrl::InsertCollection(CRKCollection* pCollection, HTREEITEM hParent) {
  if (!pCollection) return;
  CRKEngine5* engine = Engine();
  if (!engine) return;
  CRKCollectionManager& manager = engine->CollectionManager();
  const bool showCounts = ShowCounts();
  const UINT id = static_cast<UINT>(pCollection->ID());
  // Dynamic collections are brought up to date first, because that may change the children copied
  // further down. This recalculation runs on the GUI thread, unlike those for the counts.
  if (pCollection->Data().Flags & CRKCollection::eFlagDynamic) manager.CollectionRecalc(static_cast<int>(id));
  const int image = ImageOf(*pCollection);
  const CString name = manager.GetCollectionName(static_cast<int>(id), false);
  TVINSERTSTRUCTW insert{};
  insert.hParent = hParent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  // With counts on, the control asks for the text at each paint through OnGetDispInfo; with counts
  // off it keeps its own copy of the name and no longer asks.
  insert.item.pszText = showCounts ? LPSTR_TEXTCALLBACKW : const_cast<LPWSTR>(name.GetString());
  insert.item.iImage = insert.item.iSelectedImage = image;
  insert.item.lParam = static_cast<LPARAM>(id);
  const HTREEITEM item = InsertItem(&insert);
  // A failed insertion leaves out the whole branch, as its children would have no parent item.
  if (!item) return;
  if (id == CollectionsViewManager::eTypeProtected) ShowProtectedLook(item);
  // The new record starts as not counted, so the item's first paint asks for its count.
  SCollectionNode& node = m_nodes[item];
  node.collectionId = id;
  node.name = name;
  // The children as they are now: a recalculation of one of them may
  // rebuild its siblings' list.
  const std::vector<VXGroupBase*> children(pCollection->Children().begin(), pCollection->Children().end());
  for (VXGroupBase* child : children) InsertCollection(static_cast<CRKCollection*>(child), item);
}

// ---- counts

void CViewPaneCollectionsTreeCtrl::ResetCounts(int nLowestId, int nHighestId) {
  // Bounds are inclusive: 11002 to 19998 resets the labels, -1 to -1 everything. Items still
  // waiting for a result are reset too and ask again when painted. The old number stays in the
  // record but is not shown until a new result arrives.
  bool changed = false;
  for (auto& [item, node] : m_nodes) {
    // Widened so that a large unsigned id does not turn negative when compared with the int
    // bounds.
    const auto id = static_cast<long long>(node.collectionId);
    if ((nLowestId >= 0 && id < nLowestId) || (nHighestId >= 0 && id > nHighestId)) continue;
    if (node.countState != SCollectionNode::eNotCounted) changed = true;
    node.countState = SCollectionNode::eNotCounted;
  }
  if (changed && m_hWnd) Invalidate();
}

void CViewPaneCollectionsTreeCtrl::ResetCountsTree(UINT collectionId) {
  // Follows the engine's hierarchy, not the control's, and stops at a collection that has no item
  // here or that the engine no longer has.
  SCollectionNode* node = FindNodeByCollectionId(collectionId);
  CRKEngine5* engine = Engine();
  if (!node || !engine || !engine->IsOpen()) return;
  CRKCollectionManager& manager = engine->CollectionManager();
  if (!manager.GetCollection(static_cast<int>(collectionId), true)) return;
  // Reset before the children are fetched, so a collection for which that call returns false is
  // still reset itself.
  node->countState = SCollectionNode::eNotCounted;
  std::vector<int> children;
  if (!manager.GetCollectionChildren(static_cast<int>(collectionId), children, false)) return;
  for (int child : children) ResetCountsTree(static_cast<UINT>(child));
}

void CViewPaneCollectionsTreeCtrl::RequestCount(SCollectionNode& node, HTREEITEM hItem) {
  // The state changes before the request is queued, so further paints show "(...)" and do not ask
  // again.
  node.countState = SCollectionNode::eRequested;
  if (m_pCountWorker) m_pCountWorker->RequestCount(node.collectionId, hItem);
}

bool CViewPaneCollectionsTreeCtrl::IsCountedItem(HTREEITEM hItem, UINT collectionId) const {
  if (collectionId == CollectionsViewManager::eTypeBookmarks || collectionId == CollectionsViewManager::eTypeProtected ||
      collectionId == CollectionsViewManager::eTypePendingWB)
    return true;
  // The first item and its direct children carry no number. A label below its group is counted,
  // because its parent is the group and not the first item.
  const HTREEITEM first = GetRootItem();
  return hItem != first && GetParentItem(hItem) != first;
}

// A result is taken only for the collection the item still shows: the
// worker was given the item, and a reload since may have made that handle
// name nothing.
LRESULT CViewPaneCollectionsTreeCtrl::OnCountResult(WPARAM wParam, LPARAM lParam) {
  if (wParam != 0) return 0;
  const auto item = reinterpret_cast<HTREEITEM>(lParam);
  try {
    // Taken out before any other test, so entries for items that no longer exist leave the list as
    // well. One item may have several served ids, hence the search below.
    const std::vector<UINT> served = m_pCountWorker ? m_pCountWorker->TakeServed(item) : std::vector<UINT>();
    SCollectionNode* node = GetNode(item);
    CRKEngine5* engine = Engine();
    if (node && engine && engine->IsOpen() &&
        std::find(served.begin(), served.end(), node->collectionId) != served.end()) {
      CRKCollectionManager& manager = engine->CollectionManager();
      VXCriticalSectionLock lock(&manager.CriticalSection(), 0);
      if (!lock.TryEnter(kTextLockWait)) {
        // The worker is busy with another collection: asked again at the next paint.
        node->countState = SCollectionNode::eNotCounted;
      } else if (manager.CollectionNeedsRecalc(static_cast<int>(node->collectionId), false)) {
        // Stale again: counting now would recalculate on this thread.
        node->countState = SCollectionNode::eNotCounted;
      } else {
        // The number of files is the number of bits set in the collection's id vector.
        CBitVector files;
        if (manager.GetCollectionOids(static_cast<int>(node->collectionId), files, false)) {
          node->count = static_cast<UINT>(files.Count());
          node->countState = SCollectionNode::eCounted;
        }
      }
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  // Done in every case, not just after a new number: an item put back to not counted asks again
  // only when it is painted.
  Invalidate();
  return 0;
}

// ---- texts

CString CViewPaneCollectionsTreeCtrl::GetDisplayText(HTREEITEM hItem) {
  // An empty result means that there is no text to give; OnGetDispInfo then leaves the control's
  // buffer as it is.
  SCollectionNode* node = GetNode(hItem);
  CRKEngine5* engine = Engine();
  if (!node || !engine || !engine->IsOpen()) return CString();
  CRKCollectionManager& manager = engine->CollectionManager();
  VXCriticalSectionLock lock(&manager.CriticalSection(), 0);
  // After a miss, the rest of the paint tries once: a busy manager costs
  // one wait per paint, not one per item.
  const ULONGLONG now = ::GetTickCount64();
  // The window is 2 * 10 + 20 = 40 ms. After a miss at tick 1000, texts up to tick 1039 try the
  // lock without waiting, and from 1040 on they may wait 10 ms again.
  const DWORD wait = now - m_tTextLockMissed < 2 * kTextLockWait + 20 ? 0 : kTextLockWait;
  if (!lock.TryEnter(wait)) {
    // Read again and not taken from above, so the 40 ms start after the wait has ended.
    m_tTextLockMissed = ::GetTickCount64();
    return node->name;
  }
  const CString name = manager.GetCollectionName(static_cast<int>(node->collectionId), false);
  if (name.IsEmpty()) return CString();
  // Refreshed at each successful look-up, so the name shown while the manager is busy follows a
  // rename.
  node->name = name;
  // Groups show no number but still send a request when they are new or stale, so the worker
  // brings them up to date. The test for a pending request keeps each paint from sending another.
  if (!IsCountedItem(hItem, node->collectionId)) {
    if (ShowCounts() && (node->countState == SCollectionNode::eNotCounted ||
                         manager.CollectionNeedsRecalc(static_cast<int>(node->collectionId), false)) &&
        node->countState != SCollectionNode::eRequested)
      RequestCount(*node, hItem);
    return name;
  }
  // Sets the state to requested, so this same call goes on to return the name with "(...)".
  if (node->countState == SCollectionNode::eNotCounted) RequestCount(*node, hItem);
  CString text;
  if (node->countState == SCollectionNode::eRequested) {
    text.Format(u"%s (...)", name.GetString());
  } else {
    VXNLSLocale locale;
    text.Format(u"%s (%s)", name.GetString(),
                locale.Number(static_cast<unsigned __int64>(node->count), 1024).GetString());
  }
  return text;
}

void CViewPaneCollectionsTreeCtrl::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  TVITEMW& item = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR)->item;
  // The control may ask for other fields than the text, and the terminator needs room for at least
  // one character.
  if (!(item.mask & TVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
  try {
    const CString text = GetDisplayText(item.hItem);
    if (text.IsEmpty()) return;
    // Cuts long texts to fit: a buffer of 260 characters takes 259 of them and the terminator.
    const int length = std::min(text.GetLength(), item.cchTextMax - 1);
    std::copy_n(text.GetString(), length, item.pszText);
    item.pszText[length] = 0;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// ---- look-ups

CViewPaneCollectionsTreeCtrl::SCollectionNode* CViewPaneCollectionsTreeCtrl::GetNode(HTREEITEM hItem) {
  return const_cast<SCollectionNode*>(static_cast<const CViewPaneCollectionsTreeCtrl*>(this)->GetNode(hItem));
}

// The control's handles are never reused, so a deleted item's handle
// fails the control's own question and names no node.
const CViewPaneCollectionsTreeCtrl::SCollectionNode* CViewPaneCollectionsTreeCtrl::GetNode(HTREEITEM hItem) const {
  if (!hItem || !m_hWnd) return nullptr;
  // The map is searched first, so the control is asked only about handles that InsertCollection
  // recorded.
  const auto found = m_nodes.find(hItem);
  if (found == m_nodes.end()) return nullptr;
  TVITEMW record{};
  record.mask = TVIF_PARAM;
  record.hItem = hItem;
  if (!GetItem(&record) || static_cast<UINT>(record.lParam) != found->second.collectionId) return nullptr;
  return &found->second;
}

// A linear search over all items, so calling it in a loop costs the number of items each time.
// Unlike GetNode, it does not ask the control whether the item is alive. The pointer stays valid
// until ForgetAllItems empties the map.
CViewPaneCollectionsTreeCtrl::SCollectionNode* CViewPaneCollectionsTreeCtrl::FindNodeByCollectionId(UINT collectionId) {
  for (auto& [item, node] : m_nodes)
    if (node.collectionId == collectionId) return &node;
  return nullptr;
}

HTREEITEM CViewPaneCollectionsTreeCtrl::FindItemByCollectionId(UINT collectionId) const {
  for (const auto& [item, node] : m_nodes)
    if (node.collectionId == collectionId) return item;
  return nullptr;
}

CViewPaneCollectionsTreeCtrl::SCollectionNode* CViewPaneCollectionsTreeCtrl::GetFocusedNode() {
  // Null when no item has the focus, since GetNode rejects a null handle.
  return GetNode(GetFocusedItem());
}

void CViewPaneCollectionsTreeCtrl::GetSelectedCollectionIds(std::vector<UINT>& ids) const {
  // Earlier contents are dropped, so an empty selection gives an empty list. Items whose data is 0
  // are left out.
  ids.clear();
  std::vector<HTREEITEM> items;
  GetSelectedItems(items, true);
  for (HTREEITEM item : items)
    if (const auto data = static_cast<UINT>(GetItemData(item))) ids.push_back(data);
}
