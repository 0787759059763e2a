// VXFileWnd: events, activation and the timers (see VXFileWnd.h). Each
// application or engine event becomes the least work that keeps the window
// right: cells re-rendered or refreshed, the panes told, a timer (re)started
// so that a burst runs its work once, a reload through the view, or only a
// pending reload while the window is inactive or hidden.
//
// Terms: an item re-renders when its cell is to be measured and drawn
// again, it refreshes when its data is to be read again from the catalogue;
// both mark it for its painter. A batch runs between application events 18
// and 19 (the application keeps its type).
//
// A window that is not active and shown still marks a reload as pending
// for a file removed from its set, a file added to or moved into a folder
// it shows, and a folder of its set moved: its activation then reloads, so
// it never shows files the catalogue no longer has nor misses files that
// joined its folder.
#include <algorithm>
#include <exception>

#include "base/RKException.h"
#include "base/VXEvent.h"
#include "engine/caches/ThumbCache.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/core/RKEngine5.h"
#include "gui/VXGUIScrollTip.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/filewnd/VXFileGroupPaintManager.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndFilter.h"
#include "src/app/filewnd/VXFileWndInfoTip.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/RKVarContext.h"
#include "ui/WinUser.h"

namespace {

constexpr const char16_t* kFileWndEventsSource = u"VXFileWnd";

// Engine event groups and codes.
constexpr UINT kEvFileSystem = 300, kEvFsFolderRenamed = 23, kEvFsFileModified = 30, kEvFsFileRemoved = 31,
               kEvFsFileRenamed = 33;
constexpr UINT kEvUpdateQueue = 500, kEvUqBatchDone = 3;
constexpr UINT kEvAttributes = 5700;
constexpr UINT kEvCatalog = 10000;
constexpr UINT kEvFolderMoved = 102, kEvFileAdded = 200, kEvFileUpdated = 201, kEvFileRenamed = 202,
               kEvFileMoved = 203, kEvFileRemoved = 205, kEvFileAttributes = 230, kEvFilePending = 235,
               kEvTransforms = 240, kEvThumbnail = 301, kEvCollection = 400, kEvCollections = 401,
               kEvCategory = 501, kEvMetadataFirst = 600, kEvMetadataLast = 603, kEvSortOrder = 700,
               kEvRelations = 820, kEvStackCreated = 830, kEvStackDeleted = 831, kEvStackSplit = 834,
               kEvStackOther = 835, kEvAnnotationsSet = 1100, kEvAnnotationsDeleted = 1101;
// A file update of this kind (second parameter of 201) changes nothing shown.
constexpr UINT kFileUpdateIgnored = 32;
// Application events the window reacts to that the shared table does not name.
constexpr int kAppSortPresets = 8, kAppFileWndConfig = 36, kAppRefreshAll = 43, kAppClearThumbs = 45,
              kAppViewerClosed = 47;
// Batch types that remove files wholesale: reloaded once at their end.
constexpr int kBatchDeleteA = 8, kBatchDeleteB = 9;
constexpr UINT kCollectionRecalc4 = 4;
// Pane masks of the reactions.
constexpr DWORD kMaskFileChanged = 0x3C4B, kMaskOther = 0x48, kMaskCategory = 0x3C4A, kMaskCategoryOther = 0x3C08,
                kMaskRelations = 0x3C78;

void FileWndEventsLog(const CString& text, int line) {
  COrvidaApp::LogToProgram(true, text, line, kFileWndEventsSource);
}

COrvidaApp* FileWndEventsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKEngine5* FileWndEventsEngine() {
  COrvidaApp* app = FileWndEventsApp();
  return app ? app->GetEngine() : nullptr;
}

// Each code that resets the variable context (its cached current file) first.
bool FileWndEventsResetsContext(UINT group, UINT code) {
  if (group == kEvFileSystem) return code == kEvFsFolderRenamed || (code >= 30 && code <= 33);
  if (group != kEvCatalog) return false;
  switch (code) {
    case kEvFolderMoved: case kEvFileAdded: case kEvFileUpdated: case kEvFileRenamed: case kEvFileMoved:
    case kEvFileAttributes: case kEvTransforms: case kEvThumbnail: case kEvCollection: case kEvCollections:
    case kEvCategory: case kEvRelations: case kEvAnnotationsSet: case kEvAnnotationsDeleted: return true;
    default: return code >= kEvStackCreated && code <= kEvStackOther;
  }
}

}  // namespace

const UINT VXFileWnd::s_nFilterMessage = OrvidaRegisteredMessage(EOrvidaMessage::eCFilterContainerWndMsg);

// ---- activation

// Without a main frame (a window outside the program's frame) the window
// takes the activation as it is told.
void VXFileWnd::SetActive(bool active, bool reload) {
  m_bActive = active;
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()); frame && !frame->IsDatabaseViewShown()) {
    m_bActive = false;
    return;
  }
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (active) {
    m_nFindMode = static_cast<DWORD>(store->GetInt32U(kKeyFindMode, 1));
    m_nFindOperator = store->GetInt32U(kKeyFindOperator, 20);
  } else {
    store->SetInt32U(kKeyFindMode, static_cast<int>(m_nFindMode));
    store->SetInt32U(kKeyFindOperator, m_nFindOperator);
    return;
  }
  // A pending reload goes through the view: only the view's new set holds
  // the files that joined the shown folder meanwhile.
  if (m_bReloadPending) {
    m_bReloadPending = false;
    ReloadThroughView();
  } else if (reload) {
    Reload(false);
  } else if (const CRKCatFile5* focused = FocusedFile()) {
    NotifyPanes(focused, ePanesAll, 0, 0, true);
  }
}

// ---- helpers

bool VXFileWnd::IsBatchRunning() const { return RunningBatchType() != 0; }

int VXFileWnd::RunningBatchType() const {
  const COrvidaApp* app = FileWndEventsApp();
  return app ? app->GetRunningBatchType() : 0;
}

void VXFileWnd::ReloadThroughView() {
  if (m_pContainer) m_pContainer->ReloadFileWnd(true);
}

// A context without a current file has nothing cached to drop.
void VXFileWnd::ResetVarContext() {
  if (m_pVarContext && m_pVarContext->GetCurrentFile() != 0) m_pVarContext->SetFile(0, false);
}

// The templates are read again at the next tip: the preferences may have changed them.
void VXFileWnd::ResetInfoTips() {
  VXFileWndInfoTip* tips = m_pGroupPaintManager ? m_pGroupPaintManager->GetInfoTip() : nullptr;
  if (!tips) return;
  tips->Reset();
  if (m_pThumbTip) m_pThumbTip->SetMaxTipWidth(tips->GetDefaultWidth());
}

void VXFileWnd::ResetThumbTip() {
  if (!m_pThumbTip) return;
  m_pThumbTip->m_nOwnerKey1 = m_pThumbTip->m_nOwnerKey2 = 0;
  m_pThumbTip->m_bOwnerFlag = false;
}

void VXFileWnd::RenderItem(VXFileWndItem* item) {
  item->Reread();
  if (m_renderProbe) m_renderProbe(item->m_nFileID, true);
}

void VXFileWnd::RefreshItem(VXFileWndItem* item) {
  item->Reread();
  if (m_renderProbe) m_renderProbe(item->m_nFileID, false);
}

// An item not made yet reads everything when it is made: only the probe hears of it.
void VXFileWnd::RefreshItemAt(size_t index, bool refresh, bool render) {
  if (VXFileWndItem* item = m_items.PeekAt(index)) {
    if (refresh) RefreshItem(item);
    if (render) RenderItem(item);
  } else if (m_renderProbe) {
    if (refresh) m_renderProbe(m_items.FileIdAt(index), false);
    if (render) m_renderProbe(m_items.FileIdAt(index), true);
  }
}

void VXFileWnd::RefreshAllItems(bool refresh, bool render) {
  for (size_t i = 0; i < m_items.size(); ++i) RefreshItemAt(i, refresh, render);
}

const CRKCatFile5* VXFileWnd::FocusedFile() const {
  if (m_nFocus < 0 || m_nFocus >= static_cast<int>(m_items.size())) return nullptr;
  const VXFileWndItem* item = m_items[static_cast<size_t>(m_nFocus)];
  return item->IsFocused() ? &item->m_file : nullptr;
}

void VXFileWnd::GetFileItems(UINT fileId, std::vector<VXFileWndItem*>& items) {
  m_fileIndex.Find(m_items, fileId, items);
}

// A burst of events on shown files asks for one paint: a window whose
// update region is already waiting is not invalidated again. Once asked,
// the window knows it until its next paint starts (OnWndMsg), without
// asking the window system for its region at each event.
void VXFileWnd::InvalidateOnce() {
  if (!m_hWnd || m_bEventPaintAsked) return;
  if (!::GetUpdateRect(m_hWnd, nullptr, FALSE)) Invalidate(FALSE);
  m_bEventPaintAsked = true;
}

// An item is seen when a drawable row from the top row on that starts above
// the content's bottom (a row cut at the bottom is still seen) holds it. The
// last layout gave every item its row (-1 for an item without one), and the
// event has just refreshed the item beside it, so the row is read rather
// than searched for among the shown rows; the rows go down the window in
// order, so the rows starting above the bottom are those from the top row
// to ShownRowsEnd, and an item outside them is answered without reading its
// row (a row of an unseen file would cost a cache miss an event). Only a
// row on the screen is looked at, and its own items are checked in case the
// item moved since.
bool VXFileWnd::AnyVisible(const std::vector<VXFileWndItem*>& items) const {
  if (items.empty()) return false;
  const int top = std::max(0, m_nTopRow);
  const int end = ShownRowsEnd(top, m_ptTopOffset.y + std::max(0, m_rcContent.Height()));
  for (const VXFileWndItem* item : items)
    if (item->m_nRow >= top && item->m_nRow < end && IsOnShownRow(*item)) return true;
  return false;
}

// Apart from AnyVisible, which stays small enough for each event's handler
// to take in: most events are for files no shown row holds.
bool VXFileWnd::IsOnShownRow(const VXFileWndItem& item) const {
  const int row = item.m_nRow;
  int first = 0, last = 0;
  if (!IsRowDrawable(row) || !RowItemRange(row, first, last)) return false;
  const int at = m_rows[row].pGroup->m_items.IndexOf(&item, static_cast<size_t>(first));
  return at >= first && at < last;
}

int VXFileWnd::CountShownRowsEnd(int top, int bottom) const {
  const int size = static_cast<int>(m_rows.size());
  int end = std::min(top, size);
  while (end < size && m_rows[static_cast<size_t>(end)].y < bottom) ++end;
  m_nShownRowsEnd = end;
  return end;
}

bool VXFileWnd::IsRootGroup(UINT id) const {
  return std::any_of(m_groups.begin(), m_groups.end(),
                     [&](const VXFileWndGroup* group) { return static_cast<UINT>(group->ID()) == id; });
}

// An item's file lies in the folder, or a shown group row from the top row
// on stands for it.
bool VXFileWnd::ConcernsFolder(UINT folder) const {
  CRKEngine5* engine = FileWndEventsEngine();
  if (engine)
    for (size_t i = 0; i < m_items.size(); ++i)
      if (engine->GetFileFolder(m_items.FileIdAt(i)) == folder) return true;
  for (size_t row = static_cast<size_t>(std::max(0, m_nTopRow)); row < m_rows.size(); ++row)
    if (!m_rows[row].bItems && m_rows[row].pGroup && m_rows[row].pGroup->m_nKeyOid == folder) return true;
  return false;
}

// ---- application events

void VXFileWnd::OnAppEvent(const SAppEvent& event) {
  if (m_appEventProbe) [[unlikely]]
    m_appEventProbe(event);
  try {
    // The engine's events come in bursts: theirs is the first look.
    if (event.m_nType == eAppEventEngine) [[likely]] {
      if (event.m_pEvent) OnEngineEvent(*event.m_pEvent);
      return;
    }
    switch (event.m_nType) {
      case eAppEventSettingsChanged:
        ResetVarContext();
        ResetInfoTips();
        if (IsActiveAndShown()) Reload(true);
        break;
      case kAppSortPresets: {
        CString name;
        if (CXTPControlComboBox* list = GetSortPresetList(); list && list->GetCurSel() >= 0) {
          name = list->GetLBText(list->GetCurSel());
          if (static_cast<LONG_PTR>(list->GetItemData(list->GetCurSel())) < 0) {
            name.Remove(u'[');
            name.Remove(u']');
          }
        }
        FillSortPresets(name);
        Reload(true);
        break;
      }
      case eAppEventBatchEnd: OnBatchEnd(); break;
      case kAppFileWndConfig:
        if (event.m_nParam != m_nViewId) ReloadGlobalConfig();
        ResetInfoTips();
        InvalidateCaption();
        break;
      case kAppRefreshAll:
        ResetVarContext();
        RefreshAllItems(true, false);
        NotifyPanes(FocusedFile(), ePanesAll, 1, 0, true);
        if (m_hWnd) Invalidate(FALSE);
        break;
      case kAppClearThumbs:
        if (CRKEngine5* engine = FileWndEventsEngine(); engine && engine->ThumbCache()) engine->ThumbCache()->Clear();
        break;
      case kAppViewerClosed:
        if (IsActiveAndShown() && IsFilterActive()) ReloadThroughView();
        break;
      case eAppEventProtectedFiles:
        RefreshAllItems(false, true);
        ResetThumbTip();
        if (m_hWnd) Invalidate(FALSE);
        break;
      default: break;
    }
  } catch (const CRKException& e) {
    FileWndEventsLog(CString(e.GetErrorMessage().c_str()), __LINE__);
  } catch (const std::exception& e) {
    FileWndEventsLog(CString(e.what()), __LINE__);
  } catch (...) {
    FileWndEventsLog(u"...", __LINE__);
  }
}

// A layout skipped during the batch runs now; a pending reload goes through the view.
void VXFileWnd::OnBatchEnd() {
  ResetVarContext();
  if (!IsActiveAndShown()) return;
  if (m_bReloadPending) {
    m_bReloadPending = false;
    ReloadThroughView();
  } else if (m_nPendingLayout != 0) {
    RecalcLayout(m_nPendingLayout == 2);
  }
  NotifyPanes(FocusedFile(), ePanesAll, 1, 0, true);
  if (m_hWnd) Invalidate(FALSE);
}

// ---- engine events

void VXFileWnd::OnEngineEvent(const VXEvent& event) {
  const UINT group = event.Major(), code = event.Minor();
  // The most frequent event of a burst, straight to its handler.
  if (group == kEvCatalog && code == kEvFileUpdated) [[likely]] {
    ResetVarContext();
    OnFileEvent(event);
    return;
  }
  if (FileWndEventsResetsContext(group, code)) ResetVarContext();
  if (group == kEvFileSystem) {
    OnFileSystemEvent(event);
    return;
  }
  if (group == kEvUpdateQueue) {
    if (code != kEvUqBatchDone || !IsActiveAndShown()) return;
    StartTimer(kTimerRefreshAll, kRefreshAllDelay);
    if (const CRKCatFile5* focused = FocusedFile()) NotifyPanes(focused, ePanesAll, 0, 0, true);
    return;
  }
  if (group == kEvAttributes) {
    if (IsActiveAndShown()) StartTimer(kTimerAttributes, kAttributesDelay);
    return;
  }
  if (group != kEvCatalog) return;
  switch (code) {
    case kEvFolderMoved: OnFolderMoved(event); break;
    case kEvFileAdded:
    case kEvFileMoved: OnFileAddedOrMoved(event); break;
    case kEvFileUpdated:
    case kEvFileRenamed:
    case kEvTransforms:
    case kEvThumbnail:
    case kEvAnnotationsSet:
    case kEvAnnotationsDeleted: OnFileEvent(event); break;
    case kEvFileRemoved: OnFileRemoved(event); break;
    case kEvFileAttributes:
    case kEvFilePending: OnFileMetadataEvent(event); break;
    case kEvCollection:
    case kEvCollections: OnCollectionEvent(event); break;
    case kEvCategory: OnCategoryEvent(event); break;
    case kEvSortOrder:
      if (IsActiveAndShown() && event.SourceID() != static_cast<UINT>(m_nViewId) &&
          CustomOrderContext(m_nKind) >= 0 && static_cast<UINT>(CustomOrderContext(m_nKind)) == event.Data2() &&
          event.Data1() == m_nRefId)
        Reload(true);
      break;
    default:
      if (code >= kEvMetadataFirst && code <= kEvMetadataLast)
        OnFileMetadataEvent(event);
      else if (code == kEvRelations || (code >= kEvStackCreated && code <= kEvStackOther))
        OnRelationEvent(event);
      break;
  }
}

void VXFileWnd::OnFileSystemEvent(const VXEvent& event) {
  const UINT code = event.Minor();
  if (code == kEvFsFolderRenamed) {
    CRKEngine5* engine = FileWndEventsEngine();
    if (!IsActiveAndShown() || !engine) return;
    if (!engine->GetFolderOid(event.String1(), nullptr, 0) && !engine->GetFolderOid(event.String2(), nullptr, 0)) return;
    RefreshAllItems(true, false);
    if (m_hWnd && AnyVisible(m_items.Made())) Invalidate(FALSE);
    return;
  }
  if (code == kEvFsFileModified || code == kEvFsFileRemoved || code == kEvFsFileRenamed) {
    ResetThumbTip();
    if (!IsActiveAndShown()) return;
    if (std::find(m_changedFolders.begin(), m_changedFolders.end(), event.String1()) != m_changedFolders.end()) return;
    m_changedFolders.push_back(event.String1());
    StartTimer(kTimerChangedFolders, kChangedFoldersDelay);
    return;
  }
  if (m_hWnd) Invalidate(FALSE);
}

void VXFileWnd::OnFolderMoved(const VXEvent& event) {
  if (m_nKind < eKindTreeNode1 || m_nKind > eKindFolder || !IsRootGroup(event.Data1())) return;
  if (IsActiveAndShown())
    StartTimer(kTimerReloadView, kReloadViewDelay);
  else
    m_bReloadPending = true;
}

void VXFileWnd::OnFileAddedOrMoved(const VXEvent& event) {
  if (m_nKind < eKindTreeNode1 || m_nKind > eKindFolder) return;
  const UINT folder = event.Data2();
  const bool showsFolder = m_nKind == eKindFolder && m_nRefId == folder;
  if (!showsFolder && !ConcernsFolder(folder)) return;
  if (!IsActiveAndShown() || IsBatchRunning())
    m_bReloadPending = true;
  else
    ReloadThroughView();
}

void VXFileWnd::OnFileRemoved(const VXEvent& event) {
  const UINT file = event.Data1();
  if (!IsActiveAndShown()) {
    if (m_scope.Test(file)) m_bReloadPending = true;
    return;
  }
  const int batch = RunningBatchType();
  if (batch == kBatchDeleteA || batch == kBatchDeleteB) {
    m_bReloadPending = true;
    return;
  }
  std::vector<VXFileWndItem*> items;
  GetFileItems(file, items);
  if (items.empty()) return;
  RemoveFileItems(items);
  if (batch == 0 && m_hWnd) Invalidate(FALSE);
}

// A file no shown row holds is only marked in the item list, a bit beside
// its slot (its item, made or not, takes the mark before it is next painted
// or handed out): a burst over a large window reads the index and two
// small bit sets, neither the slots nor the items.
void VXFileWnd::OnFileEvent(const VXEvent& event) {
  const UINT code = event.Minor(), file = event.Data1();
  ResetThumbTip();
  if (code == kEvFileUpdated && event.Data2() == kFileUpdateIgnored) return;
  if (!IsActiveAndShown()) return;
  const bool seen = MarkFileSlots(file, code == kEvFileRenamed);
  if (m_nFocus >= 0 && static_cast<size_t>(m_nFocus) < m_items.size() &&
      m_items.FileIdAt(static_cast<size_t>(m_nFocus)) == file)
    if (const CRKCatFile5* focused = FocusedFile(); focused && focused->Oid() == file && !IsBatchRunning())
      NotifyPanes(focused, ePanesAll, 1, 0, true);
  if (m_nKind == eKindQuery) RefreshGroupItems(nullptr);
  if (seen) InvalidateOnce();
}

bool VXFileWnd::MarkFileSlots(UINT file, bool render) {
  const VXFileWndShownSlots& shown = ShownSlots();
  bool seen = false;
  m_fileIndex.VisitSlots(m_items, file, [&](UINT slot) {
    if (shown.Has(slot)) [[unlikely]]
      seen |= MarkShownSlot(slot);
    else
      m_items.MarkReread(slot);
    if (m_renderProbe) [[unlikely]]
      m_renderProbe(file, render);
  });
  return seen;
}

// An item not made yet on a shown row is made, fresh, by the paint asked
// for. While a paint asked for is pending, where the item lies is not looked
// at: the window asks no second time.
bool VXFileWnd::MarkShownSlot(UINT slot) {
  VXFileWndItem* item = m_items.SlotPeek(slot);
  if (!item) {
    m_items.MarkReread(slot);
    return true;
  }
  item->Reread();
  if (m_bEventPaintAsked) return false;
  const int top = std::max(0, m_nTopRow);
  const int end = ShownRowsEnd(top, m_ptTopOffset.y + std::max(0, m_rcContent.Height()));
  return item->m_nRow >= top && item->m_nRow < end && IsOnShownRow(*item);
}

// Checked at each event against what it was built for. The rows change
// only with a layout (its generation) and their tops with it, so the end of
// the shown rows is counted only when the set is built.
const VXFileWndShownSlots& VXFileWnd::ShownSlots() {
  const VXFileWndShownSlots::SKey key{m_nLayoutGeneration, m_items.Version(), m_nTopRow, m_ptTopOffset.y,
                                      m_rcContent.Height(), m_rows.size()};
  if (!m_shownSlots.IsFor(key)) [[unlikely]]
    BuildShownSlots(key);
  return m_shownSlots;
}

// The slots of the drawable rows' items from the top row to the rows' end,
// as IsOnShownRow answers for an item; a group's bare item by its own slot.
void VXFileWnd::BuildShownSlots(const VXFileWndShownSlots::SKey& key) {
  m_shownSlots.Start(key, m_items.SlotCount());
  const int top = std::max(0, m_nTopRow);
  const int end = ShownRowsEnd(top, m_ptTopOffset.y + std::max(0, m_rcContent.Height()));
  for (int row = top; row < end; ++row) {
    int first = 0, last = 0;
    if (!IsRowDrawable(row) || !RowItemRange(row, first, last)) continue;
    const VXFileWndItemRefs& refs = m_rows[static_cast<size_t>(row)].pGroup->m_items;
    for (int i = first; i < last; ++i) {
      UINT slot = refs.SlotAt(static_cast<size_t>(i));
      if (slot == VXFileWndItemList::kNoSlot) {
        const VXFileWndItem* item = refs.PeekAt(static_cast<size_t>(i));
        if (!item || m_items.SlotPeek(item->m_nListSlot) != item) continue;
        slot = item->m_nListSlot;
      }
      m_shownSlots.Add(slot);
    }
  }
}

void VXFileWnd::OnFileMetadataEvent(const VXEvent& event) {
  const UINT code = event.Minor(), file = event.Data1();
  if (code != kEvFileAttributes && m_pVarContext && m_pVarContext->GetCurrentFile() != 0) ResetVarContext();
  if (!IsActiveAndShown()) return;
  const CRKCatFile5* focused = FocusedFile();
  bool seen = false;
  if (code == kEvFileAttributes) {
    seen = MarkFileSlots(file, true);
    if (focused && focused->Oid() == file) NotifyPanes(focused, kMaskFileChanged, 0, 0, true);
  } else {
    // The filter pane's notice of changed metadata comes with the filter panel.
    if (!m_scope.Test(file)) return;
    seen = MarkFileSlots(file, true);
    NotifyPanes(focused, focused && focused->Oid() == file ? kMaskFileChanged : kMaskOther, 0, 0, true);
  }
  if (m_nKind == eKindQuery) RefreshGroupItems(nullptr);
  if (seen) InvalidateOnce();
}

void VXFileWnd::OnCollectionEvent(const VXEvent& event) {
  if (!IsActiveAndShown()) return;
  const UINT collection = event.Data1();
  if (event.Minor() == kEvCollections) {
    StartTimer(m_nKind == eKindCollection ? kTimerReloadView : kTimerRefreshAll,
               m_nKind == eKindCollection ? kReloadViewDelay : kRefreshAllDelay);
    return;
  }
  if (m_nKind != eKindCollection) {
    if (collection == kCollectionRecalc4)
      StartTimer(kTimerCollection4, kCollection4Delay);
    else
      StartTimer(kTimerRefreshAll, kRefreshAllDelay);
    return;
  }
  RefreshAllItems(true, false);
  std::vector<UINT> selected;
  GetSelectedFileIds(selected);
  const CRKCatFile5* focused = FocusedFile();
  if (focused && std::find(selected.begin(), selected.end(), focused->Oid()) == selected.end())
    selected.push_back(focused->Oid());
  DWORD mask = kMaskOther;
  CRKEngine5* engine = FileWndEventsEngine();
  if (engine && collection != 0 && !selected.empty()) {
    std::vector<UINT> members;
    const bool inCollection =
        selected.size() == 1
            ? engine->CollectionManager().FileInCollection(static_cast<int>(collection), selected.front(), false)
            : engine->CollectionManager().FilesInCollection(static_cast<int>(collection), selected, members, false) &&
                  !members.empty();
    if (inCollection) mask = kMaskFileChanged;
  }
  NotifyPanes(focused, mask, 0, 0, true);
  if (m_hWnd) Invalidate(FALSE);
}

void VXFileWnd::OnCategoryEvent(const VXEvent& event) {
  if (!IsActiveAndShown()) return;
  const CRKCatFile5* focused = FocusedFile();
  if (m_nKind == eKindCategory) {
    if (event.Data2() == 1 && IsRootGroup(event.Data1())) {
      StartTimer(kTimerReloadView, kReloadViewDelay);
      return;
    }
    NotifyPanes(focused, focused ? kMaskCategory : kMaskOther, 0, 0, true);
  } else if (focused) {
    NotifyPanes(focused, kMaskCategoryOther, 0, 0, true);
  }
  StartTimer(kTimerRefreshAll, kRefreshAllDelay);
}

void VXFileWnd::OnRelationEvent(const VXEvent& event) {
  const UINT code = event.Minor(), file = event.Data1();
  ResetThumbTip();
  if (!IsActiveAndShown()) return;
  RefreshAllItems(true, true);
  std::vector<VXFileWndItem*> items;
  GetFileItems(file, items);
  const bool otherWindow = event.SourceID() != static_cast<UINT>(m_nViewId);
  if (!items.empty() || code == kEvStackDeleted || code == kEvStackSplit || (code == kEvStackOther && otherWindow)) {
    if (IsBatchRunning())
      m_bReloadPending = true;
    else
      ReloadThroughView();
  } else {
    const CRKCatFile5* focused = FocusedFile();
    NotifyPanes(focused, focused ? kMaskRelations : kMaskOther, 0, 0, true);
  }
  if (m_nKind == eKindQuery) RefreshGroupItems(nullptr);
  if (m_hWnd) Invalidate(FALSE);
}

// ---- settings

void VXFileWnd::OnSettingsChanged() {
  RecalcLayout(true);
  if (m_hWnd) Invalidate(FALSE);
  ResetThumbTip();
}

void VXFileWnd::ReloadGlobalConfig() {
  m_settings.LoadContainers(GetViewKeyId());
  RecalcLayout(true);
  if (m_pScrollTip)
    m_pScrollTip->SetColors(m_settings.GetColor(CProperties::ePropTextColor, RGB(192, 192, 192)),
                            m_settings.GetColor(CProperties::ePropBackColor, RGB(0, 0, 0)));
  if (m_hWnd) Invalidate(FALSE);
}

// ---- the filter panel

LRESULT VXFileWnd::OnFilterMessage(WPARAM wParam, LPARAM lParam) {
  OnFilterNotify(static_cast<int>(wParam), static_cast<int>(lParam));
  return 0;
}

// The codes of the filter panel: 0 its first build, 2 a run ended, 3 a
// run stopped, 5 pause toggled (or the panel closed), 6 invert toggled.
// Only a window whose filter pane has a panel hears them.
void VXFileWnd::OnFilterNotify(int code, int value) {
  VXFileWndFilter* filter = GetFilterPanel();
  if (!filter) return;
  switch (code) {
    case 0: RunFilterOfGroup(filter); break;
    case 2: OnFilterRunEnded(filter); break;
    case 3:
      // The panel runs again already: the load that stopped the run started it.
      if (filter->IsFilterRunning() || (filter->IsFilterPaused() && filter->FilterRequiresOriginals())) break;
      m_bResumedBeforeFilter = false;
      ReloadUnfiltered();
      break;
    case 5:
      if (value == 1)
        RunFilterOfGroup(filter);
      else
        ReloadUnfiltered();
      break;
    case 6:
      if (!IsDisplayPaused()) {
        m_bResumedBeforeFilter = false;
        Reload(true);
      }
      break;
    default: break;
  }
}

void VXFileWnd::RunFilterOfGroup(VXFileWndFilter* filter) {
  if (!filter->IsAutoApplyActive() || !m_pGroup) return;
  std::vector<UINT> selected;
  if (m_pContainer) m_pContainer->GetSelectedFileIds(selected, false);
  HandOverToFilter(filter, selected);
  if (filter->RunFilter()) m_bFilterPending = true;
}

void VXFileWnd::ReloadUnfiltered() {
  if (IsDisplayPaused()) return;
  m_bFilterBypass = true;
  ReloadForFilter(false);
  m_bFilterBypass = false;
}

void VXFileWnd::ReloadForFilter(bool applyFilter) {
  if (m_bResumedSet) m_bResumed = true;
  m_bInFilterReload = true;
  Reload(applyFilter);
  m_bInFilterReload = false;
}

// A search's result is not a narrowing of the group: an empty one says so.
void VXFileWnd::OnFilterRunEnded(VXFileWndFilter* filter) {
  m_bFilterPending = false;
  const bool resumed = m_bResumedBeforeFilter;
  m_bResumedBeforeFilter = false;
  if (filter->IsFilterCancelRequested()) return ReloadUnfiltered();
  if (IsFilterActive() && filter->FilterRequiresOriginals()) {
    const CRKQueryBase::CResultSet* result = filter->GetFilterResult();
    if ((!result || result->CountMatches() == 0) && CRKResManager::Instance())
      CRKResManager::Instance()->ShowTaskDialog(u"VXR_MSG_QUERY_EMPTY_RESULT", this, CRKResManager::kButtonOK);
    return;
  }
  if (IsDisplayPaused()) return;
  if (resumed) m_bResumed = true;
  if (IsFilterActive())
    ReloadForFilter(true);
  else
    ReloadUnfiltered();
}

// ---- timers

bool VXFileWnd::OnEventTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case kTimerReloadView:
      ::KillTimer(m_hWnd, nIDEvent);
      m_bPaused = false;
      ReloadThroughView();
      return true;
    case kTimerReload:
      ::KillTimer(m_hWnd, nIDEvent);
      Reload(true);
      return true;
    case kTimerFindRestart: OnFindTimer(); return true;
    case kTimerFindFocus:
      // The find box has no edit window of its own to take the focus yet.
      ::KillTimer(m_hWnd, nIDEvent);
      return true;
    case kTimerChangedFolders:
      ::KillTimer(m_hWnd, nIDEvent);
      RenderChangedFolders();
      return true;
    case kTimerAttributes:
      ::KillTimer(m_hWnd, nIDEvent);
      ResetVarContext();
      RefreshAllItems(false, true);
      Invalidate(FALSE);
      return true;
    case kTimerRefreshAll:
      ::KillTimer(m_hWnd, nIDEvent);
      RefreshAllItems(true, true);
      Invalidate(FALSE);
      return true;
    case kTimerCollection4:
      ::KillTimer(m_hWnd, nIDEvent);
      RefreshAllItems(false, true);
      Invalidate(FALSE);
      return true;
    default: return false;
  }
}

// A path may name a file (modified, removed, renamed on disk) or a folder;
// each item once, however often its path came.
void VXFileWnd::RenderChangedFolders() {
  CRKEngine5* engine = FileWndEventsEngine();
  std::vector<CString> paths;
  paths.swap(m_changedFolders);
  if (engine) {
    std::vector<VXFileWndItem*> items;
    for (const CString& path : paths) {
      if (const UINT file = engine->GetFile(path, 0)) {
        GetFileItems(file, items);
        for (VXFileWndItem* item : items) RenderItem(item);
      } else if (const UINT folder = engine->GetFolderOid(path, nullptr, 0)) {
        for (size_t i = 0; i < m_items.size(); ++i)
          if (engine->GetFileFolder(m_items.FileIdAt(i)) == folder) RefreshItemAt(i, false, true);
      }
    }
  }
  if (!IsBatchRunning()) Invalidate(FALSE);
}
