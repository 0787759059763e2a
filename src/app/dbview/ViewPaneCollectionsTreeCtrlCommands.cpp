// CViewPaneCollectionsTreeCtrl: marking files through the tree (paste and
// drop onto the collections that hold a state of a file), copying and
// dragging collections, refresh, the options dialog, and automatic
// stacking and relation detection on the focused collection's files (see
// ViewPaneCollectionsTreeCtrl.h).
//
// Every change of files runs as a task made for it; the task manager keeps
// it, undoable, when its operation succeeded, otherwise it is deleted.
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXPropertyHandler.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/dbview/ViewPaneCollectionsTreeCtrl.h"
#include "src/app/dbview/ViewPaneCollectionsTreeCtrlDropTarget.h"
#include "src/app/preferences/VXPropertyEditorDlg.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksCollection.h"
#include "src/app/tasks/RKTasksMetabase.h"
#include "src/app/tasks/RKTasksRelations.h"
#include "sq/VXSettingsStore.h"
#include "ui/WinUser.h"
#include "win32/ShellDrop.h"

namespace {

using CollectionsMarkManager = CRKCollectionManager;

constexpr const char16_t* kCollectionsMarkRelationsRerun = u"VXR_MSG_RELATIONS_RERUN";
constexpr const char16_t* kCollectionsMarkCaption = u"VXR_DBCLIENT_COL_CONFIGURE_CAPTION";
constexpr int kCollectionsMarkCancel = 2, kCollectionsMarkKeepManual = 1001;
// The parent's notification after a paste or a drop of files.
constexpr WPARAM kCollectionsMarkNotifyMarked = 1;

COrvidaApp* CollectionsMarkApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// The parents whose children take files.
bool CollectionsMarkParentTakesFiles(UINT parentId) {
  switch (parentId) {
    case CollectionsMarkManager::eTypeBookmarks:
    case CollectionsMarkManager::eTypeProtected:
    case CollectionsMarkManager::eTypeFlagRoot:
    case CollectionsMarkManager::eTypeDotRoot:
    case CollectionsMarkManager::eTypePinRoot:
    case CollectionsMarkManager::eTypeRatingRoot:
    case CollectionsMarkManager::eTypeLabelRoot:
      return true;
    default:
      return false;
  }
}

// The pin bit of a pin collection (51, 52, 53), 1 (every pin off) for 54.
UINT CollectionsMarkPinBit(UINT id) {
  return id == CollectionsMarkManager::eTypePinNone ? 1u : 2u << (id - CollectionsMarkManager::eTypePinRed);
}

// The clipboard's id list of the format, when it is this database's.
bool CollectionsMarkReadList(VXClipboardManager& clipboard, UINT format, const CString& identity,
                             std::vector<UINT>& ids, DWORD& header) {
  CString database = identity;
  return clipboard.IsFormatAvailable(format) && clipboard.GetClipboardOidList(format, database, ids, header);
}

double CollectionsMarkRating(UINT id) {
  if (id == CollectionsMarkManager::eTypeRatingNone) return 0;
  if (id == CollectionsMarkManager::eTypeRatingReject) return -1;
  return static_cast<double>(id - CollectionsMarkManager::eTypeRatingRoot);
}

}  // namespace

// ---- shared steps

bool CViewPaneCollectionsTreeCtrl::IsWritable() const {
  CRKEngine5* engine = Engine();
  return engine && engine->IsOpen() && !engine->IsReadOnly();
}

bool CViewPaneCollectionsTreeCtrl::LookUpMarkTarget(HTREEITEM hItem, SMarkTarget& target) {
  const SCollectionNode* node = GetNode(hItem);
  CRKEngine5* engine = Engine();
  if (!node || !engine || !engine->IsOpen()) return false;
  CRKCollectionManager& manager = engine->CollectionManager();
  VXCriticalSectionLock lock(&manager.CriticalSection());
  const CRKCollection* collection = manager.GetCollection(static_cast<int>(node->collectionId), true);
  if (!collection) return false;
  target.id = node->collectionId;
  const VXGroupBase* parent = collection->Parent();
  target.parentId = parent ? static_cast<UINT>(parent->ID()) : 0;
  target.name = collection->Name();
  return true;
}

void CViewPaneCollectionsTreeCtrl::KeepTask(std::unique_ptr<CRKTaskBase> task, bool bSucceeded) {
  COrvidaApp* app = CollectionsMarkApp();
  CRKTaskManager* tasks = app ? app->GetTaskManager() : nullptr;
  if (bSucceeded && tasks) tasks->Add(task.release());
}

void CViewPaneCollectionsTreeCtrl::TellParentOfMarking() {
  if (CWnd* parent = m_hWnd ? GetParent() : nullptr)
    parent->SendMessage(NotifyMessage(), kCollectionsMarkNotifyMarked, 0);
}

bool CViewPaneCollectionsTreeCtrl::FocusedCollectionFiles(std::vector<UINT>& files) {
  files.clear();
  const SCollectionNode* node = GetFocusedNode();
  CRKEngine5* engine = Engine();
  if (!node || !engine || !engine->IsOpen()) return false;
  return engine->CollectionManager().GetCollectionOids(static_cast<int>(node->collectionId), files, false);
}

// ---- which collection takes files

bool CViewPaneCollectionsTreeCtrl::CanDropOn(HTREEITEM hItem) {
  SMarkTarget target;
  if (!IsWritable() || !LookUpMarkTarget(hItem, target)) return false;
  if (target.id == CollectionsMarkManager::eTypeBookmarks) return true;
  if (target.id == CollectionsMarkManager::eTypeProtected) {
    COrvidaApp* app = CollectionsMarkApp();
    return app && app->AreProtectedFilesShown();
  }
  return CollectionsMarkParentTakesFiles(target.parentId);
}

// ---- marking

// A collection that takes no files (a group, the protected files while
// hidden, a read-only database) is left alone: the update handler and the
// drop target ask first, but a paste may come from a hot key.
void CViewPaneCollectionsTreeCtrl::Mark(HTREEITEM hItem, const SMarkTarget& target, const std::vector<UINT>& fileIds,
                                        bool bSet) {
  if (!CanDropOn(hItem)) return;
  const UINT id = target.id;
  if (target.parentId == CollectionsMarkManager::eTypeRatingRoot) {
    auto task = std::make_unique<CRKTaskMetabaseRating>(true);
    const bool done = task->SetRating(fileIds, CollectionsMarkRating(id));
    if (done) ResetMarkedCounts(hItem, target);
    KeepTask(std::move(task), done);
    return;
  }
  if (target.parentId == CollectionsMarkManager::eTypeLabelRoot) {
    auto task = std::make_unique<CRKTaskMetabaseLabel>(true);
    // "No label" is a name of the tree, not a label to give: it clears the label.
    const CString label = id == CollectionsMarkManager::eTypeLabelNone ? CString() : target.name;
    const bool done = task->SetLabel(fileIds, label);
    if (done) ResetMarkedCounts(hItem, target);
    KeepTask(std::move(task), done);
    return;
  }
  auto task = std::make_unique<CRKTaskCollection>(true);
  bool done = false;
  if (id == CollectionsMarkManager::eTypeBookmarks) {
    done = task->SetBookmark(fileIds, bSet);
  } else if (id == CollectionsMarkManager::eTypeProtected) {
    done = task->SetProtection(fileIds, bSet);
  } else if (id >= CollectionsMarkManager::eTypeFlagOn && id <= CollectionsMarkManager::eTypeFlagNone) {
    done = task->SetFlag(fileIds, bSet ? static_cast<int>(id) : CollectionsMarkManager::eTypeFlagNone);
  } else if (id >= CollectionsMarkManager::eTypeDotRed && id <= CollectionsMarkManager::eTypeDotNone) {
    done = task->SetDot(fileIds, bSet ? static_cast<int>(id) : CollectionsMarkManager::eTypeDotNone);
  } else if (id >= CollectionsMarkManager::eTypePinRed && id <= CollectionsMarkManager::eTypePinNone) {
    done = task->SetPin(fileIds, CollectionsMarkPinBit(id), id == CollectionsMarkManager::eTypePinNone || !bSet);
  } else {
    return;
  }
  if (done) ResetMarkedCounts(hItem, target);
  KeepTask(std::move(task), done);
}

// The bookmarks and the protected files count again too: their number
// follows the change at once, without waiting for the engine's event.
void CViewPaneCollectionsTreeCtrl::ResetMarkedCounts(HTREEITEM hItem, const SMarkTarget& target) {
  if (target.parentId == CollectionsMarkManager::eTypeRatingRoot) {
    ResetCountsTree(CollectionsMarkManager::eTypeRatingRoot);
  } else {
    if (SCollectionNode* node = GetNode(hItem)) node->countState = SCollectionNode::eNotCounted;
    if (target.parentId == CollectionsMarkManager::eTypeLabelRoot) {
      std::vector<HTREEITEM> selected;
      GetSelectedItems(selected, true);
      for (HTREEITEM item : selected)
        if (SCollectionNode* node = GetNode(item)) node->countState = SCollectionNode::eNotCounted;
    }
  }
  Invalidate();
}

bool CViewPaneCollectionsTreeCtrl::DoPaste(HTREEITEM hItem, const std::vector<UINT>& fileIds, bool bSet) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneCollectionsTreeCtrl::DoPaste", __LINE__,
                                  RK_SOURCE_FILE);
  bool result = false;
  try {
    SMarkTarget target;
    if (GetNode(hItem) && LookUpMarkTarget(hItem, target)) {
      Mark(hItem, target, fileIds, bSet);
      result = true;
    }
  } catch (...) {
    LogCurrentException(__LINE__);
    return false;
  }
  TellParentOfMarking();
  return result;
}

bool CViewPaneCollectionsTreeCtrl::OnDrop(HTREEITEM hItem, CViewPaneCollectionsTreeCtrlDropTarget* pTarget,
                                          DWORD dropEffect) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneCollectionsTreeCtrl::OnDrop", __LINE__,
                                  RK_SOURCE_FILE);
  if (!pTarget || !GetNode(hItem)) return false;
  const int kind = pTarget->m_data.m_nKind;
  if (kind != VXDragDropData::eKindFileList && kind != VXDragDropData::eKindFileWindowFiles) return false;
  std::vector<UINT> files;
  pTarget->m_data.GetOids(files);
  return DoPaste(hItem, files, dropEffect == DROPEFFECT_COPY);
}

// ---- the clipboard

void CViewPaneCollectionsTreeCtrl::OnPaste() {
  const HTREEITEM target = GetFocusedItem();
  CRKEngine5* engine = Engine();
  if (!target || !GetNode(target) || !engine || !engine->IsOpen()) return;
  try {
    VXClipboardManager clipboard(this);
    const CString identity = engine->GetUniqueIDString();
    std::vector<UINT> ids;
    DWORD header = 0;
    if (CollectionsMarkReadList(clipboard, VXClipboardManager::eFormatFiles, identity, ids, header)) {
      DoPaste(target, ids, (header & VXClipboardManager::eHeaderCopy) != 0);
    } else if (!PasteFolders(target, clipboard, identity)) {
      PasteCategories(target, clipboard, identity);
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

bool CViewPaneCollectionsTreeCtrl::PasteFolders(HTREEITEM hItem, VXClipboardManager& clipboard, const CString& identity) {
  std::vector<UINT> folders;
  DWORD header = 0;
  if (!CollectionsMarkReadList(clipboard, VXClipboardManager::eFormatFolders, identity, folders, header)) return false;
  CRKEngine5* engine = Engine();
  CBitVector all;
  for (UINT folder : folders) {
    CBitVector files;
    if (engine->GetFolderFiles(folder, files, true) == 10001u) all |= files;
  }
  std::vector<UINT> ids;
  all.Convert(ids);
  DoPaste(hItem, ids, true);
  return true;
}

bool CViewPaneCollectionsTreeCtrl::PasteCategories(HTREEITEM hItem, VXClipboardManager& clipboard,
                                                   const CString& identity) {
  std::vector<UINT> categories;
  DWORD header = 0;
  if (!CollectionsMarkReadList(clipboard, VXClipboardManager::eFormatCategories, identity, categories, header))
    return false;
  CRKEngine5* engine = Engine();
  CBitVector all;
  for (UINT id : categories) {
    CRKGroup5 category;
    CBitVector files;
    if (engine->GetGroup(id, &category) == 10001u && category.Calculate(engine->Catalog(), files) == 10001u)
      all |= files;
  }
  std::vector<UINT> ids;
  all.Convert(ids);
  DoPaste(hItem, ids, true);
  return true;
}

void CViewPaneCollectionsTreeCtrl::OnCopy() {
  SMarkTarget focused;
  CRKEngine5* engine = Engine();
  if (!engine || !LookUpMarkTarget(GetFocusedItem(), focused)) return;
  try {
    VXClipboardManager clipboard(this);
    if (!clipboard.Open(true)) return;
    CRKCollectionManager& manager = engine->CollectionManager();
    std::vector<UINT> ids, collections;
    GetSelectedCollectionIds(ids);
    CBitVector files;
    CString text;
    for (UINT id : ids) {
      collections.push_back(id);
      CBitVector own;
      if (manager.GetCollectionOids(static_cast<int>(id), own, false)) files |= own;
      CString name;
      if (manager.GetQualifiedCollectionName(static_cast<int>(id), name, u'|', false, true)) {
        if (!text.IsEmpty()) text += u"\r\n";
        text += name;
      }
    }
    std::vector<UINT> fileIds;
    files.Convert(fileIds);
    const CString identity = engine->GetUniqueIDString();
    clipboard.SetClipboardText(text);
    clipboard.SetClipboardOidList(VXClipboardManager::eFormatCollections, identity, collections,
                                  VXClipboardManager::eHeaderCopy);
    clipboard.SetClipboardOidList(VXClipboardManager::eFormatFiles, identity, fileIds, VXClipboardManager::eHeaderCopy);
    clipboard.Close();
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// ---- dragging collections

// The tree's own drag never starts; what is dragged is the selected
// collections, for other windows to copy.
void CViewPaneCollectionsTreeCtrl::OnBeginDrag(NMHDR*, LRESULT* pResult) {
  *pResult = 1;
  CRKEngine5* engine = Engine();
  if (!GetFocusedItem() || !engine || !engine->IsOpen()) return;
  std::vector<UINT> ids;
  GetSelectedCollectionIds(ids);
  if (ids.empty()) return;
  try {
    VXDataSource source;
    source.m_data.m_nKind = VXDragDropData::eKindCollections;
    source.m_data.m_arrIds = ids;
    source.SetDragImageFromStrip(kDragImageIcon, this, PanelBackground());
    const GUID database = engine->GetUniqueID();
    if (!source.SetGlobalData(VXDataSource::eFormatPrivate, &database)) return;
    if (m_dragRunner)
      m_dragRunner(source);
    else
      source.DoDragDrop(DROPEFFECT_COPY);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// ---- refresh and options

void CViewPaneCollectionsTreeCtrl::OnRefresh() {
  ResetCounts(-1, -1);
  CRKEngine5* engine = Engine();
  if (engine && engine->IsOpen()) engine->CollectionManager().InvalidateCollections(false);
  LoadCollections(true);
}

void CViewPaneCollectionsTreeCtrl::OnConfigure() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneCollectionsTreeCtrl::OnConfigure", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    const VXPropertyHandler backup(static_cast<const VXPropertyHandler&>(*this));
    CString key;
    key.Format(u"colltree.conf.%s", m_strSettingsName.GetString());
    CRKResManager* resources = CRKResManager::Instance();
    const CString caption = resources ? resources->GetString(kCollectionsMarkCaption) : CString();
    INT_PTR answer = IDCANCEL;
    {
      VXPropertyEditorDlg dialog(key, caption, VXPGetPropertyContainers(), true, false, this);
      answer = m_configureRunner ? m_configureRunner(dialog) : dialog.DoModal();
    }
    if (answer != IDOK) VXPCopy(backup.VXPGetPropertyContainers());
    ApplyColors();
    LoadCollections(true);
    StoreSettings();
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

LRESULT CViewPaneCollectionsTreeCtrl::OnPropertyEditorMsg(WPARAM wParam, LPARAM lParam) {
  const auto* record = reinterpret_cast<const VXPropertyEditorDlg::SNotify*>(lParam);
  if (wParam != VXPropertyEditorDlg::kCodeApply || !record || !record->pDialog) return 0;
  try {
    VXPCopy(record->pDialog->GetEditedContainers());
    ApplyColors();
    LoadCollections(true);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return 0;
}

// Whatever the dialog's answer: a cancelled dialog stores the values it restored.
void CViewPaneCollectionsTreeCtrl::StoreSettings() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store) return;
  int index = 0;
  for (const VXPropertyContainer* container : VXPGetPropertyContainers()) {
    CString key;
    key.Format(u"dbview.colltree.settings.%s.%d", m_strSettingsName.GetString(), index++);
    store->SetU(key, *container);
  }
}

// ---- stacking and relations

void CViewPaneCollectionsTreeCtrl::OnAutoStack() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneCollectionsTreeCtrl::OnAutoStack", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    std::vector<UINT> files;
    if (!IsWritable() || !FocusedCollectionFiles(files) || files.size() < 2) return;
    auto task = std::make_unique<CRKTaskRelations>(true, nullptr);
    const bool stacked = task->StackAutoStack(files, this);
    KeepTask(std::move(task), stacked);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// The answer 1001 keeps the relations made by hand; the run is not undoable.
void CViewPaneCollectionsTreeCtrl::OnRelationRun() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneCollectionsTreeCtrl::OnRelationRun",
                                  __LINE__, RK_SOURCE_FILE);
  try {
    std::vector<UINT> files;
    if (!IsWritable() || !FocusedCollectionFiles(files) || files.size() < 2) return;
    CRKResManager* resources = CRKResManager::Instance();
    const int answer = resources ? resources->ShowTaskDialog(CString(kCollectionsMarkRelationsRerun), this,
                                                             CRKResManager::kButtonCancel)
                                 : kCollectionsMarkCancel;
    if (answer == kCollectionsMarkCancel) return;
    CRKTaskRelations task(true, nullptr);
    task.UpdateFiles(files, answer == kCollectionsMarkKeepManual, this);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// ---- update handlers

void CViewPaneCollectionsTreeCtrl::OnUpdateAlways(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CViewPaneCollectionsTreeCtrl::OnUpdateCopy(CCmdUI* pCmdUI) { pCmdUI->Enable(GetFocusedNode() != nullptr); }

void CViewPaneCollectionsTreeCtrl::OnUpdatePaste(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsWritable() && GetFocusedNode() && CanDropOn(GetFocusedItem()));
}

void CViewPaneCollectionsTreeCtrl::OnUpdateWritableFocus(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsWritable() && GetFocusedNode() != nullptr);
}
