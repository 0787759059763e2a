// VXFileWnd: loading a file set (see VXFileWnd.h): a handed group tree or
// query result filtered, sorted and turned into the window's items and
// groups, with progress, Escape and the view kept across a reload.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKStats.h"
#include "engine/core/RKURI.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorter.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/filewnd/FileWndFindDelegate.h"
#include "src/app/filewnd/VXFileGroupPaintManager.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/VXFileWndFilter.h"
#include "src/app/filewnd/VXFileWndGroupOrder.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/VXFileWndPane.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Keyboard.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"

namespace {

constexpr const char16_t* kLoadSource = u"VXFileWnd";
constexpr const char16_t* kLoadGroupStatus = u"FILEWND_PROGRESSMSG_LOAD_GROUP";
constexpr const char16_t* kLoadListingStatus = u"FILEWND_PROGRESSMSG_LOADING";

// A load's status text: the group's name for {0}, the count of its files
// in the user's number form for {1}.
CString FileWndLoadStatus(const char16_t* id, const CString& name, size_t count) {
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources) return CString();
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", name, true);
  params.SetParamUInt(u"{1}", count);
  return params.Substitute(resources->GetString(id), false);
}
constexpr DWORD kFileFound = 10001;
constexpr double kMaxScore = 100.0;
// Above every capped score: the original of a flattened query result comes first.
constexpr double kKeyFileScore = 100.004;
// A flat load looks at the keys once a chunk of files, a load of fewer than
// kFlatFirstLookFrom never (listing a chunk takes microseconds).
constexpr size_t kFlatEscapeEvery = 4096, kFlatFirstLookFrom = 100;
// A flat load of so many files writes its ids into the item list's buffer.
constexpr UINT kFlatOwnBufferFrom = 4096;
// The status bar's position of a flat load moves at most this often: each
// move paints the bar at once, which cost more than the files between.
constexpr ULONGLONG kFlatProgressEveryMs = 50;
constexpr ULONGLONG kGroupedFirstCheckMs = 2000, kGroupedCheckEveryMs = 1000;
// The clock is read once in so many items of a group (listing them takes
// a few microseconds; a read every 64 cost as much as ordering them).
constexpr UINT kGroupedClockEvery = 1024;
// Between two looks at the keys during a load: an Escape still answers at once for a person.
constexpr ULONGLONG kEscapeLookEveryMs = 50;
// A look reads the clock once in so many (each at most a group made or a
// chunk of a flat load listed), or after so many files were listed.
constexpr UINT kEscapeLooksPerRead = 64;
constexpr size_t kEscapeItemsPerRead = 16384;

// A bit of a set read in place (ids in the low bit first, as the set
// stores them): the load tests every file against a few sets.
inline bool LoadBit(const CBitVector& set, UINT id) {
  const BYTE* bits = set.GetList();
  return bits && id < set.Size() && ((bits[id >> 3] >> (id & 7)) & 1u) != 0;
}

// Whether every member of the set is held: a pass over their words (both
// keep whole 32-bit words, clear past their sizes) instead of a test a file.
bool LoadAllHeld(const CBitVector& set, const CBitVector& held) {
  const BYTE* bits = set.GetList();
  const BYTE* kept = held.GetList();
  const size_t words = set.BufferSize() / 4, keptWords = kept ? held.BufferSize() / 4 : 0;
  for (size_t w = 0; w < words; ++w) {
    uint32_t word = 0, keptWord = 0;
    std::memcpy(&word, bits + 4 * w, 4);
    if (w < keptWords) std::memcpy(&keptWord, kept + 4 * w, 4);
    if ((word & ~keptWord) != 0) return false;
  }
  return true;
}

void LoadLog(const CString& text, int line) { COrvidaApp::LogToProgram(true, text, line, kLoadSource); }

// One guard of the load: what the steps throw is logged, and the caller's
// closing steps run all the same.
template <typename Steps>
void LoadGuarded(int line, Steps&& steps) {
  try {
    steps();
  } catch (const CRKException& e) {
    LoadLog(CString(e.GetErrorMessage().c_str()), line);
  } catch (const std::exception& e) {
    LoadLog(CString(e.what()), line);
  } catch (...) {
    LoadLog(u"...", line);
  }
}

CRKEngine5* LoadEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

// The result root and its groups are named here; a file set has no setter of its own.
class CNamedFileGroup : public CRKFileGroup {
 public:
  void SetName(const CString& name) { m_strName = name; }
};

// Marks each file the catalogue shows, at the file's index.
class LoadFileFinder : public CRKCatalog::CFileVisitor {
 public:
  explicit LoadFileFinder(std::vector<char>& found) : m_found(found) {}
  void Visit(size_t index, const CRKCatFile5&) override { m_found[index] = 1; }

 private:
  std::vector<char>& m_found;
};

// Which of the entries' files the catalogue holds, from one visit of it (a
// walk along it for many files: a look-up of each file in name order misses
// the cache at every level of the catalogue's map); 0 where the visit
// showed none, which the caller looks up alone. Their items are made when
// they are first needed. A load with the catalogue's columns at hand reads
// their set of the files held instead, without a visit.
std::vector<char> FindLoadFiles(CRKEngine5* engine, const std::vector<UINT>& ids) {
  std::vector<char> found(ids.size(), 0);
  if (!engine) return found;
  LoadFileFinder finder(found);
  engine->Catalog().VisitFiles(ids, finder);
  return found;
}

std::vector<char> FindLoadFiles(CRKEngine5* engine,
                                const std::vector<CRKQueryBase::CResultSet::SResultEntry>& entries) {
  std::vector<UINT> ids(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) ids[i] = entries[i].FileId;
  return FindLoadFiles(engine, ids);
}

void Subtract(CBitVector& from, const CBitVector& bits) {
  for (UINT i = bits.NextSet(0); i != CBitVector::npos; i = bits.NextSet(i + 1))
    if (i < from.Size()) from.Clear(i);
}

}  // namespace

// ---- the filter visitor

bool VXFileWnd::CFEGFunctorApplyFilter::operator()(VXGroupBase* group) {
  auto* fileGroup = dynamic_cast<CRKFileGroup*>(group);
  if (!fileGroup || (fileGroup->Flags() & 1u) != 0) return true;
  if (!fileGroup->ContainsFile(m_files, true)) fileGroup->Flags() |= 1u;
  return true;
}

// ---- helpers of the load

void VXFileWnd::SetRedrawState(bool on) {
  m_bRedrawOn = on;
  if (m_hWnd) SendMessage(WM_SETREDRAW, on ? TRUE : FALSE, 0);
}

bool VXFileWnd::IsEscapePending() {
  if (!m_hWnd) return false;
  MSG msg;
  // Input only: a look in the middle of a load paints nothing.
  while (::PeekMessageW(&msg, m_hWnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE | PM_QS_INPUT)) {
    ::TranslateMessage(&msg);
    if (msg.wParam == VK_ESCAPE) {
      ::MessageBeep(MB_OK);
      return true;
    }
  }
  return false;
}

// The first look of a load always runs (an Escape pressed before it is found).
bool VXFileWnd::IsEscapePendingDuringLoad() {
  // The clock is read once in so many looks, or after so many files listed.
  if (m_tNextEscapeLook != 0 && ++m_nEscapeLooksUnread < kEscapeLooksPerRead &&
      m_items.size() - m_nEscapeReadAtItems < kEscapeItemsPerRead)
    return false;
  m_nEscapeLooksUnread = 0;
  m_nEscapeReadAtItems = m_items.size();
  const ULONGLONG now = ::GetTickCount64();
  if (now < m_tNextEscapeLook) return false;
  m_tNextEscapeLook = now + kEscapeLookEveryMs;
  return IsEscapePending();
}

// The filter pane of the database view answers both, through its panel.
namespace {
VXFileWndPane* LoadFilterPane(VXFileWndContainerBase* container) {
  VXFileWndDatabaseView* view = container ? container->GetDatabaseView() : nullptr;
  return view ? view->GetPane(VXFileWndPane::ePaneFilter) : nullptr;
}

// Most filters score every match 100, the score a kept file has anyway:
// only files whose best score is lower are listed, and a result without a
// lower score (the common case) is looked at once, without a set of its own.
void LoadFilterLowerScores(const CRKQueryBase::CResultSet& result, std::unordered_map<UINT, double>& scores) {
  const auto lower = [](const CRKQueryBase::SResultEntry& entry) { return entry.Score < kMaxScore; };
  const auto& keys = result.Entries();
  if (std::none_of(keys.begin(), keys.end(),
                   [&](const auto& key) { return std::any_of(key.second.begin(), key.second.end(), lower); }))
    return;
  CBitVector full;
  for (const auto& [key, entries] : keys)
    for (const CRKQueryBase::SResultEntry& entry : entries)
      if (!lower(entry)) full.Set(entry.FileId, 65536);
  for (const auto& [key, entries] : keys)
    for (const CRKQueryBase::SResultEntry& entry : entries)
      if (lower(entry) && !full.Test(entry.FileId)) {
        const auto [at, added] = scores.emplace(entry.FileId, entry.Score);
        if (!added) at->second = std::max(at->second, entry.Score);
      }
}
}  // namespace

bool VXFileWnd::IsFilterActive() const {
  VXFileWndPane* pane = LoadFilterPane(m_pContainer);
  return pane && pane->HasActiveFilter();
}

bool VXFileWnd::FilterNeedsFullSet() const {
  VXFileWndPane* pane = LoadFilterPane(m_pContainer);
  return pane && pane->HasActiveFilter() && pane->FilterNeedsFullSet();
}
bool VXFileWnd::IsFilterPaneOpen() const { return GetFilterPanel() != nullptr; }

VXFileWndFilter* VXFileWnd::GetFilterPanel() const {
  VXFileWndPane* pane = LoadFilterPane(m_pContainer);
  VXFileWndFilter* filter = pane ? pane->GetFilter() : nullptr;
  return filter && filter->ServesContainer(m_pContainer) ? filter : nullptr;
}

// Step 10: a running filter stops (the panel posts code 3) and the panel
// takes the selection and the files of the new group.
void VXFileWnd::HandOverToFilter(VXFileWndFilter* filter, const std::vector<UINT>& selected, const CBitVector* scope) {
  if (!filter) return;
  // Without the panel's notice of a stop: the load that stops the run shows
  // the new set itself, and the notice would only reload the window
  // unfiltered after it, pausing again a display the user had resumed.
  filter->CancelFilter(false);
  CBitVector originals, files;
  for (UINT id : selected) originals.Set(id);
  if (!scope && m_pGroup) m_pGroup->GetFiles(files, true);
  filter->SetOriginalsAndScope(&originals, scope ? scope : &files);
}

// Without a valid result nothing is narrowed: the group shows whole.
void VXFileWnd::TakeFilterResult(VXFileWndFilter* filter) {
  m_filterKept.Reset();
  m_filterScores.clear();
  m_bFilterKeptValid = false;
  const CRKQueryBase::CResultSet* result = filter ? filter->GetFilterResult() : nullptr;
  if (!result || !m_pGroup) return;
  // The scope of a load is the group's files (step 10 made it).
  CBitVector group, matches;
  if (m_scope.IsEmpty())
    m_pGroup->GetFiles(group, true);
  else
    group = m_scope;
  result->GetMatches(matches);
  if (filter->IsFilterInverted()) {
    Subtract(group, matches);
  } else {
    group &= matches;
    LoadFilterLowerScores(*result, m_filterScores);
  }
  m_filterKept = std::move(group);
  m_bFilterKeptValid = true;
}

// The sort list's choice writes its name into the settings (VXFileWndSort.cpp),
// so that a window sorts the same with or without its tool bar.
bool VXFileWnd::GetSortDefinition(CRKSortDefinition& definition) const {
  definition = CRKSortDefinition();
  CRKEngine5* engine = LoadEngine();
  if (!engine) return false;
  CString name;
  if (const VXProperty* property = m_settings.VXPGetProperty(CProperties::ePropSortName)) name = property->GetString();
  name.Remove(u'[');
  name.Remove(u']');
  if (!name.IsEmpty() && engine->GetSortDefinition(name, definition)) return true;
  return engine->GetDefaultSortDefinition(definition);
}

int VXFileWnd::SortStoreId(int kind) { return std::max(0, CustomOrderContext(kind)); }

void VXFileWnd::SortFileIds(std::vector<UINT>& ids, UINT oid) {
  if (ids.empty()) return;
  if (m_pLoadSort && m_pLoadSorter) {
    m_pLoadSorter->SortFiles(ids, *m_pLoadSort, oid, SortStoreId(m_nKind), m_bSortDescending);
    return;
  }
  CRKSortDefinition definition;
  if (!GetSortDefinition(definition)) return;
  CRKSorter(LoadEngine()).SortFiles(ids, definition, oid, SortStoreId(m_nKind), m_bSortDescending);
}

void VXFileWnd::SortResults(std::vector<SResultEntry>& entries, UINT oid) {
  if (entries.empty()) return;
  if (m_pLoadSort && m_pLoadSorter) {
    m_pLoadSorter->SortResultSet(entries, *m_pLoadSort, oid, SortStoreId(m_nKind), m_bSortDescending);
    return;
  }
  CRKSortDefinition definition;
  if (!GetSortDefinition(definition)) return;
  CRKSorter(LoadEngine()).SortResultSet(entries, definition, oid, SortStoreId(m_nKind), m_bSortDescending);
}

// The members of collapsed stacks among the files.
void VXFileWnd::CollectHidden(const CBitVector& files) {
  m_hidden.Reset();
  CRKEngine5* engine = LoadEngine();
  if (!engine || files.IsEmpty()) return;
  CRKRelationManager& relations = engine->RelationManager();
  // Only the tops and members of stacks hide files or are hidden: the files
  // narrowed to them (most sets hold none) give the same answer, without a
  // table of every file for the query.
  std::vector<UINT> ids;
  CBitVector inStacks, members;
  if (relations.StackGetTops(inStacks) && relations.StackGetElems(members)) {
    inStacks |= members;
    inStacks &= files;
    if (inStacks.IsEmpty()) return;
    inStacks.Convert(ids);
  } else {
    files.Convert(ids);
  }
  relations.StackGetStackedAndCollapsed(m_hidden, &ids, false);
}

void VXFileWnd::NarrowToFind(CBitVector& files) const {
  if (IsFindResultCurrent()) files &= m_pFindDelegate->Result();
}

bool VXFileWnd::AddLoadedItem(VXFileWndGroup* target, UINT position, UINT fileId, double score, bool keyFile,
                              const CRKCatFile5& file) {
  auto item = std::make_unique<VXFileWndItem>(file);
  item->m_pWnd = this;
  item->m_nPosition = position;
  item->m_nItemId = m_nNextItemId++;
  item->m_nFileID = fileId;
  item->m_dScore = std::min(score, kMaxScore);
  item->m_nGroupNo = target->m_nGroupNo;
  item->m_nLayoutMode = m_layout.IsGrid() ? VXFileWndItem::eModeGrid : VXFileWndItem::eModeThumbnail;
  if (keyFile) item->m_nFlags |= VXFileWndItem::eFlagKeyFile;
  item->Refresh();  // prepared against the painter when its row is drawn
  target->m_items.push_back(item.get());
  m_items.push_back(item.release());
  return true;
}

// The slots of a run listed as one run of the list: a load lists each file
// without a call of its own; the key file (a query result's original) is
// marked afterwards.
void VXFileWnd::AddListedRun(VXFileWndGroup* target, const SResultEntry* run, size_t count, UINT firstPosition,
                             UINT keyOid) {
  if (count == 0) return;
  const size_t firstIndex = m_items.size();
  const UINT first = m_items.AddRun(ListedRunShape(target, firstPosition), run, count, kMaxScore);
  TakeListedRun(target, first, firstIndex, count, keyOid);
}

// The same for files alike in score.
void VXFileWnd::AddListedRun(VXFileWndGroup* target, const UINT* ids, size_t count, UINT firstPosition, UINT keyOid,
                             double score) {
  if (count == 0) return;
  const size_t firstIndex = m_items.size();
  const UINT first = m_items.AddRun(ListedRunShape(target, firstPosition), ids, count, std::min(score, kMaxScore));
  TakeListedRun(target, first, firstIndex, count, keyOid);
}

// The same read from a group's own list: its ids written into the slots once.
void VXFileWnd::AddListedRun(VXFileWndGroup* target, const CRKFileGroup& source, size_t from, size_t count,
                             UINT firstPosition, UINT keyOid, double score) {
  if (count == 0) return;
  const size_t firstIndex = m_items.size();
  const CRKFileGroup::SData* data = source.Data().data() + from;
  const UINT first = m_items.AddRunOf(ListedRunShape(target, firstPosition), count, std::min(score, kMaxScore),
                                      [data](size_t k) { return data[k].m_nFileID; });
  TakeListedRun(target, first, firstIndex, count, keyOid);
}

// A run just listed (slots first on, places firstIndex on) taken by its group.
void VXFileWnd::TakeListedRun(VXFileWndGroup* target, UINT first, size_t firstIndex, size_t count, UINT keyOid) {
  m_nNextItemId += static_cast<UINT>(count);
  target->m_items.PushSlots(m_items, first, count);
  if (keyOid == 0) return;
  for (size_t i = firstIndex; i < firstIndex + count; ++i)
    if (m_items.FileIdAt(i) == keyOid) m_items.SetFlagsAt(i, m_items.FlagsAt(i) | VXFileWndItem::eFlagKeyFile);
}

VXFileWndItemList::SRunShape VXFileWnd::ListedRunShape(VXFileWndGroup* target, UINT firstPosition) const {
  VXFileWndItemList::SRunShape shape;
  shape.firstPosition = firstPosition;
  shape.firstItemId = m_nNextItemId;
  shape.groupNo = target->m_nGroupNo;
  shape.firstInGroup = static_cast<UINT>(target->m_items.size());
  shape.group = target;
  return shape;
}

// The record as the catalogue holds it now (a file gone since the load keeps
// only its id: its removal event takes the item out), and the cell where the
// latest layout placed its row.
void VXFileWnd::FinishListedItem(VXFileWndItem& item, const VXFileWndItemList::SSlot& slot) {
  item.m_pWnd = this;
  item.m_nLayoutMode = m_layout.IsGrid() ? VXFileWndItem::eModeGrid : VXFileWndItem::eModeThumbnail;
  if (CRKEngine5* engine = LoadEngine()) LoadGuarded(__LINE__, [&] { engine->GetFile(slot.nFileID, &item.m_file); });
  item.m_nFileID = slot.nFileID;
  item.Refresh();  // prepared against the painter when its row is drawn
  if (slot.pGroup) slot.pGroup->PlaceItem(item, m_nLayoutGeneration, slot.nInGroup);
  if (item.m_nRow >= 0) item.m_rcThumb = ThumbRect(item.m_rcCell) - item.m_rcCell.TopLeft();
}

bool VXFileWnd::HasRowAt(size_t index) const {
  if (const VXFileWndItem* item = m_items.PeekAt(index)) return item->m_nRow >= 0;
  const VXFileWndGroup* group = m_items.SlotGroup(m_items.SlotAt(index));
  return group && group->ItemsPlaced(m_nLayoutGeneration);
}

// ---- LoadGroup

bool VXFileWnd::LoadGroup(CRKFileGroup* group, int kind, bool flat, UINT refId, bool applyFilter, bool sameRef) {
  CRKEngine5* engine = LoadEngine();
  // Step 1.
  m_bLoading = true;
  m_tNextEscapeLook = 0;
  m_nEscapeLooksUnread = 0;
  m_nEscapeReadAtItems = 0;
  SetRedrawState(false);
  const HWND focusWnd = ::GetFocus();
  const ULONGLONG start = ::GetTickCount64();
  // Step 2: the flatten option flattens every set but a query result's.
  const bool flatNow = m_bFlatten ? (m_nKind == eKindQuery ? flat : true) : flat;
  bool filterRan = false, restartFind = false;
  LoadGuarded(__LINE__, [&] {
    // Step 3.
    if (m_hWnd) EnableWindow(FALSE);
    m_hidden.Reset();
    m_bFilterKeptValid = false;
    m_bCancel = m_bPaused = false;
    if (m_pFindDelegate && m_pFindDelegate->IsRunning()) m_pFindDelegate->Stop();
    // Step 4: a search of the filter panel never narrows the group.
    const bool paused = IsDisplayPaused();
    VXFileWndFilter* filter = GetFilterPanel();
    const bool bypass = m_bFilterBypass;
    m_bFilterBypass = false;
    const bool filterActive = filter && !bypass && IsFilterActive() && !FilterNeedsFullSet();
    bool buildNow = !paused && !(filterActive && !applyFilter);
    m_bFilterPending = !buildNow;
    // Step 5.
    if (!sameRef)
      m_savedView.Reset();
    else if (!m_rows.empty())
      SaveViewPosition(m_savedView);
    // Step 6.
    m_bFastScroll = true;
    CRKStatusBarProgress progress(true);
    CRKBusyScope busy(true, true, false);
    RunLoadProbe(eProbeBuildStart);
    // Step 7: the loaded group survives its own Clear (the selection is
    // read before, for the filter panel).
    std::vector<UINT> selected;
    if (filter && m_pContainer) m_pContainer->GetSelectedFileIds(selected, false);
    if (m_pGroup) StoreViewState();
    const bool same = group == m_pGroup;
    m_bHoldScrollBars = true;
    Clear(same);
    m_bHoldScrollBars = false;
    m_scope.Reset();
    RKSetStatusText(FileWndLoadStatus(kLoadGroupStatus, group ? group->Name() : CString(), 0));
    // Step 8.
    if (!same && group && group == m_pHandedGroup) {
      m_pGroup = group;
      m_pHandedGroup = nullptr;
      if (m_pHandedFiles) TakeHandedFiles();
    } else if (!same) {
      m_pGroup = group ? static_cast<CRKFileGroup*>(group->Clone()) : nullptr;
    }
    if (!m_pGroup) m_pGroup = new CRKFileGroup();
    CRKFileGroup::SetFlags(m_pGroup, 1u, 0u, true);
    // Step 9.
    const bool changed = kind != m_nKind || refId != m_nRefId;
    m_nKind = kind;
    m_nRefId = refId;
    m_bFlat = flatNow;
    if (changed && m_pFindDelegate && m_pFindDelegate->IsResultValid()) {
      m_pFindDelegate->ResetResult();
      restartFind = true;
    }
    // Step 10: the scope made once for the filter, the pause count and the build.
    if (filter && m_pGroup && m_scope.IsEmpty()) m_pGroup->GetFiles(m_scope, true);
    HandOverToFilter(filter, selected, filter ? &m_scope : nullptr);
    // Step 11.
    const __int64 limit = m_settings.GetInt(CProperties::ePropPauseCount, 1000);
    if (m_pContainer) m_pContainer->SetLocked(false);
    // Step 12.
    if (limit != 0) {
      if (m_scope.IsEmpty()) m_pGroup->GetFiles(m_scope, true);
      // What the filter keeps is what would show: a filtered set under the
      // limit shows, however large the group it came from.
      bool kept = false;
      if (filterActive && applyFilter) {
        TakeFilterResult(filter);
        kept = m_bFilterKeptValid;
      }
      CBitVector counted = kept ? m_filterKept : m_scope;
      NarrowToFind(counted);
      if (!m_bResumed && static_cast<__int64>(counted.Count()) >= limit) {
        m_bPaused = true;
        SetPaused(true);
      }
    }
    // A pause by count hid the caption bar; a set shown brings it back.
    if (!m_bPaused) ShowCaption(true);
    // Step 13.
    if (m_hWnd) ::SetFocus(m_hWnd);
    // Step 15 first: a filter that cannot run leaves the group to show whole now.
    if (!buildNow && filterActive && !paused && filter) {
      // A display the user resumed stays resumed for the load the filter's
      // result brings.
      m_bResumedBeforeFilter = m_bResumed;
      filterRan = filter->RunFilter();
      buildNow = !filterRan;
      m_bFilterPending = filterRan;
    }
    // Step 14.
    if (buildNow && filterActive && applyFilter && !m_bFilterKeptValid) TakeFilterResult(filter);
    if (buildNow && !IsDisplayPaused()) BuildRoot(engine, applyFilter && m_bFilterKeptValid, sameRef);
    m_bFilterKeptValid = false;
  });
  LoadGuarded(__LINE__, [&] {
    RunLoadProbe(eProbeClosing);
    // Step 17.
    if (m_bFindPending) {
      m_bFindPending = false;
      StartTimer(kTimerFindFocus, kFindFocusDelay);
    } else if (focusWnd && ::IsWindow(focusWnd)) {
      if (m_hWnd) EnableWindow(TRUE);
      ::SetFocus(focusWnd);
    }
    // Step 18.
    if (!IsDisplayPaused() && m_pContainer)
      if (VXFileWndDatabaseView* view = m_pContainer->GetDatabaseView())
        if (VXFileWndPane* pane = view->GetPane(VXFileWndPane::ePanePreview)) {
          std::vector<UINT> ids;
          GetDisplayFileIds(ids);
          pane->SetPreloadList(ids);
        }
    // Step 19.
    if (!filterRan) {
      const CRKCatFile5* focused =
          m_nFocus >= 0 && m_nFocus < static_cast<int>(m_items.size()) ? &m_items[m_nFocus]->m_file : nullptr;
      NotifyPanes(focused, ePanesAll, 0, 0, true);
    }
    // Step 20.
    if (restartFind) StartTimer(kTimerFindRestart, 1);
    // Step 21.
    const DWORD elapsed = static_cast<DWORD>(::GetTickCount64() - start);
    if (engine) {
      engine->Stats().UpdateAvg(u"app.fw.loadg.avg", elapsed);
      engine->Stats().UpdateMax(u"app.fw.loadg.max", elapsed);
    }
  });
  // Step 22 (a load that laid out no rows shows the bars of none).
  m_bHoldScrollBars = false;
  if (m_bScrollBarsStale) LoadGuarded(__LINE__, [&] { UpdateScrollBars(); });
  m_bLoading = false;
  if (m_hWnd) EnableWindow(TRUE);
  SetRedrawState(true);
  if (!m_bInFilterReload) m_bResumedSet = m_bResumed && !m_bPaused;
  m_bResumed = false;
  m_bFastScroll = false;
  // Step 23.
  LoadGuarded(__LINE__, [&] {
    if (m_bCancel) {
      SetPaused(true);
    } else {
      if (m_hWnd) Invalidate(FALSE);
      UpdateCaption(false);
    }
    // Step 24.
    CString text;
    text.Format(u"    %lu files, %lu in scope", static_cast<ULONG>(m_items.size()), static_cast<ULONG>(m_scope.Count()));
    COrvidaApp::LogToProgram(false, text, __LINE__, kLoadSource);
  });
  return true;
}

bool VXFileWnd::LoadGroup(std::unique_ptr<CRKFileGroup> group, int kind, bool flat, UINT refId, bool applyFilter,
                          bool sameRef, CBitVector* files) {
  m_pHandedGroup = group.get();
  m_pHandedFiles = files;
  const bool loaded = LoadGroup(group.get(), kind, flat, refId, applyFilter, sameRef);
  // Taken when the mark was cleared: the window owns it now.
  if (group && !m_pHandedGroup) static_cast<void>(group.release());
  m_pHandedGroup = nullptr;
  m_pHandedFiles = nullptr;
  return loaded;
}

// The handed set as the load's scope. The debug build checks it against
// the set gathered from the groups, which it stands for, and says so and
// takes the gathered one where they differ.
void VXFileWnd::TakeHandedFiles() {
  m_scope = std::move(*m_pHandedFiles);
  m_pHandedFiles = nullptr;
#ifndef NDEBUG
  CBitVector gathered;
  m_pGroup->GetFiles(gathered, true);
  if (gathered.Count() != m_scope.Count() || (gathered.Count() != 0 && !(gathered == m_scope))) {
    LoadLog(u"the handed set of files is not the group's", __LINE__);
    m_scope = std::move(gathered);
  }
#endif
}

// Step 14 of LoadGroup: the root group over the copy, flat or grouped.
void VXFileWnd::BuildRoot(CRKEngine5* engine, bool applyFilter, bool sameRef) {
  // The settings and the engine's list of sorts stay as they are while the groups load.
  if (auto definition = std::make_shared<CRKSortDefinition>(); GetSortDefinition(*definition))
    m_pLoadSort = std::move(definition);
  // One sorter for all the load's groups: their name key is planned once.
  if (engine) {
    m_pLoadSorter = std::make_shared<CRKSorter>(engine);
    m_pLoadSorter->KeepNameKind(true);
  }
  struct SForgetSort {
    VXFileWnd& window;
    ~SForgetSort() {
      window.m_pLoadSort.reset();
      window.m_pLoadSorter.reset();
      window.m_pLoadHeld.reset();
      window.m_bLoadAllHeld = false;
      window.m_loadEntries = std::vector<SResultEntry>();
      window.m_pLoadOrder.reset();
      window.m_bLoadExpanded = false;
    }
  } forgetSort{*this};
  // The columns of a load of a good share of the catalogue are made once
  // for all its groups (the sorts of small groups read them where kept).
  if (m_scope.IsEmpty()) m_pGroup->GetFiles(m_scope, true);
  if (engine) {
    CRKCatalog& catalog = engine->Catalog();
    std::shared_ptr<const CRKCatalog::SFileColumns> columns =
        static_cast<ULONGLONG>(m_scope.Count()) * 8 >= catalog.NumberOfFiles() ? catalog.FileColumns()
                                                                               : catalog.KeptFileColumns();
    if (columns) m_pLoadHeld = std::shared_ptr<const CBitVector>(columns, &columns->held);
  }
  // Most loads show only files the catalogue holds: their files need no test each.
  m_bLoadAllHeld = m_pLoadHeld && LoadAllHeld(m_scope, *m_pLoadHeld);
  auto root = std::make_unique<VXFileWndGroup>(m_hWnd);
  root->m_nGroupNo = m_nNextGroupNo = 0;
  if (m_bFlat) {
    if (m_scope.IsEmpty()) m_pGroup->GetFiles(m_scope, true);
    CBitVector candidates = m_scope;
    if (applyFilter && m_bFilterKeptValid) candidates &= m_filterKept;
    NarrowToFind(candidates);
    CollectHidden(candidates);
    Subtract(candidates, m_hidden);
    // Many ids are written into the list's own buffer: a run of all of them
    // takes it whole (AddRun) instead of a copy. A few go elsewhere, so that
    // the buffer keeps the size of a large load (a resize to it writes no zeros).
    std::vector<UINT> fewIds;
    std::vector<UINT>& ids = candidates.Count() >= kFlatOwnBufferFrom ? m_items.IdBuffer() : fewIds;
    // Files scored by the filter sort as results; the others, alike, as ids.
    const bool scored = applyFilter && !m_filterScores.empty();
    std::vector<SResultEntry> entries;
    if (scored) {
      candidates.Convert(ids);
      CRKQueryBase::CResultSet::Fill(entries, ids, kMaxScore);
      for (SResultEntry& entry : entries)
        if (const auto found = m_filterScores.find(entry.FileId); found != m_filterScores.end())
          entry.Score = found->second;
      SortResults(entries, m_pGroup->Oid());
    } else if (m_pLoadSort && m_pLoadSorter) {
      // The set sorted as its list would be, without the list where its names are known.
      m_pLoadSorter->SortFileSet(candidates, *m_pLoadSort, m_pGroup->Oid(), SortStoreId(m_nKind), m_bSortDescending,
                                 ids);
    } else {
      candidates.Convert(ids);
      SortFileIds(ids, m_pGroup->Oid());
    }
    const size_t count = scored ? entries.size() : ids.size();
    const auto idAt = [&](size_t i) { return scored ? entries[i].FileId : ids[i]; };
    root->SetName(m_pGroup->Name());
    root->SetDesc(m_pGroup->Desc());
    root->ID() = m_pGroup->ID();
    root->m_nKeyOid = m_pGroup->ID();
    root->m_nFlags |= VXFileWndGroup::eFlagNoHeader;
    // With the catalogue's set of held files at hand each file is read from it in the pass.
    const CBitVector* held = m_pLoadHeld.get();
    const std::vector<char> found =
        held ? std::vector<char>() : (scored ? FindLoadFiles(engine, entries) : FindLoadFiles(engine, ids));
    CRKCatFile5 file;
    ULONGLONG nextProgress = ::GetTickCount64() + kFlatProgressEveryMs;
    const UINT keyOid = m_nKind == eKindQuery ? m_pGroup->Oid() : 0;
    RunLoadProbe(eProbeFlatEntry);
    // Listed as one run, or a run between each two files the catalogue no
    // longer holds; the keys are looked at between chunks (a cancel keeps
    // the files before listed).
    size_t runStart = 0;
    const auto listRun = [&](size_t end) {
      const UINT position = static_cast<UINT>(runStart) + 1;
      if (scored)
        AddListedRun(root.get(), entries.data() + runStart, end - runStart, position, keyOid);
      else
        AddListedRun(root.get(), ids.data() + runStart, end - runStart, position, keyOid, kMaxScore);
    };
    for (size_t chunk = 0; chunk < count; chunk += kFlatEscapeEvery) {
      if (count >= kFlatFirstLookFrom) {
        if (IsEscapePendingDuringLoad()) {
          listRun(chunk);
          m_bCancel = true;
          break;
        }
        if (const ULONGLONG now = ::GetTickCount64(); now >= nextProgress) {
          CRKStatusBarProgress::SetPos(static_cast<int>(chunk));
          nextProgress = now + kFlatProgressEveryMs;
        }
      }
      const size_t end = m_bLoadAllHeld ? chunk : std::min(count, chunk + kFlatEscapeEvery);
      for (size_t i = chunk; i < end; ++i)
        if (!(held ? LoadBit(*held, idAt(i)) : found[i] != 0) &&
            (!engine || engine->GetFile(idAt(i), &file) != kFileFound)) {
          listRun(i);
          runStart = i + 1;
        }
    }
    if (!m_bCancel) listRun(count);
    if (root->Children().empty() && root->m_items.empty()) root->m_nShow = VXFileWndGroup::eHidden;
  } else {
    if (m_nKind == eKindQuery) root->m_nShow = VXFileWndGroup::eHidden;
    if (m_scope.IsEmpty()) m_pGroup->GetFiles(m_scope, true);
    m_items.reserve(m_scope.Count());  // a file shown in several groups grows it
    CollectHidden(m_scope);
    m_bLoadHidden = !m_hidden.IsEmpty();
    m_bLoadNarrow = IsFindResultCurrent();
    m_loadFound = m_bLoadNarrow ? m_pFindDelegate->Result() : CBitVector();
    m_strLoadStatus.Empty();
    const CBitVector* filterFiles = applyFilter && m_bFilterKeptValid ? &m_filterKept : nullptr;
    m_tLoadNextCheck = ::GetTickCount64() + kGroupedFirstCheckMs;
    m_pLoadOrder = MakeGroupOrder(filterFiles);
    InnerLoadGroup(root.get(), m_pGroup, applyFilter, 0, filterFiles);
    if (!m_strLoadStatus.IsEmpty()) RKSetStatusText(m_strLoadStatus);
    m_strLoadStatus.Empty();
    // Expanding the root expanded it: a result's root stays undrawn.
    if (m_nKind == eKindQuery) root->m_nShow = VXFileWndGroup::eHidden;
  }
  VXFileWndGroup* added = root.release();
  m_groups.push_back(added);
  // One notice for all the groups the load expanded (each would start the same fade).
  const bool rootNotice = !m_bCancel && added->m_nShow != VXFileWndGroup::eHidden;
  if (m_bLoadExpanded && !rootNotice && m_hWnd)
    ::PostMessageW(m_hWnd, VXFileWndGroup::NotifyMessage(), 0, reinterpret_cast<LPARAM>(added));
  if (m_bCancel) {
    CRKStatusBarProgress::Show(false);
    return;
  }
  if (rootNotice) added->SetExpanded(true, false, true);
  CRKStatusBarProgress::Show(false);
  RecalcLayout(true);
  RestoreViewState();
  // Every file of the set listed (none gone, hidden, filtered or narrowed
  // by a find) in as many items as files: no file shows twice.
  m_bLoadEachFileOnce = m_bLoadAllHeld && !m_bLoadNarrow && !(applyFilter && m_bFilterKeptValid) && m_hidden.IsEmpty() &&
                        m_items.size() == m_scope.Count();
  if (sameRef && m_savedView.nRefId == m_nRefId) RestoreViewPosition(m_savedView);
  m_bLoadEachFileOnce = false;
}

// ---- InnerLoadGroup

void VXFileWnd::InnerLoadGroup(VXFileWndGroup* target, CRKFileGroup* source, bool applyFilter, int depth,
                               const CBitVector* filterFiles) {
  CRKEngine5* engine = LoadEngine();
  // Step 1.
  target->SetName(source->Name());
  target->SetDesc(source->Desc());
  target->ID() = source->ID();
  target->m_nKeyOid = source->Oid();
  // Step 2.
  if ((source->Flags() & 1u) != 0) {
    target->m_nShow = VXFileWndGroup::eHidden;
    return;
  }
  // Step 3: the background updates wait while the rows are built. The
  // top group's scopes enclose its sub-groups' loads: held once for the
  // whole tree (each group's own would only nest in them).
  std::optional<CRKStatusBarProgress> progress;
  std::optional<CRKBusyScope> busy;
  std::optional<CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler> pause;
  if (depth == 0) {
    progress.emplace(true);
    busy.emplace(true, true, false);
    if (engine) pause.emplace(&engine->UpdateQueue(), true, false);
    m_bLoadProgressShown = false;
  }
  m_changedFolders.clear();
  m_strLoadStatus = FileWndLoadStatus(kLoadGroupStatus, source->Name(), 0);
  RunLoadProbe(eProbeGroup);
  // Step 4.
  if (m_nKind == eKindQuery && target->m_nKeyOid != 0) {
    target->m_nFlags |= VXFileWndGroup::eFlagKeyItem;
    auto key = std::make_unique<VXFileWndItem>();
    key->m_nPosition = static_cast<UINT>(target->ID());
    key->m_nItemId = m_nNextItemId++;
    key->m_nFileID = target->m_nKeyOid;
    if (engine) engine->GetFile(key->m_nFileID, &key->m_file);
    target->SetKeyItem(key.release());
  }
  // Steps 5 and 6, made for the whole tree at once where its order was.
  // One buffer for every group of the load: a group's entries are listed
  // before its sub-groups load (which reuse it).
  std::vector<SResultEntry>& entries = m_loadEntries;
  entries.clear();
  VXFileWndGroupOrder::SRun run;
  const VXFileWndGroupOrder::ETaken taken =
      m_pLoadOrder ? m_pLoadOrder->TakeRun(source, run, entries) : VXFileWndGroupOrder::eUnknown;
  if (taken == VXFileWndGroupOrder::eUnknown) CollectLoadEntries(*source, filterFiles, entries);
  // Step 7.
  if (run.count != 0 && !m_bCancel) {
    ListOrderedRun(target, run.ids, run.ids ? nullptr : source, run.count, run.score,
                   m_nKind == eKindQuery ? target->m_nKeyOid : 0);
  } else if (!entries.empty()) {
    if (m_bCancel) return;
    if (taken != VXFileWndGroupOrder::eSorted) SortResults(entries, source->Oid());
    if (IsEscapePendingDuringLoad()) {
      m_bCancel = true;
    } else {
      BeginGroupListing(source->Name(), entries.size());
      const CBitVector* held = m_pLoadHeld.get();
      const bool allHeld = m_bLoadAllHeld;
      const std::vector<char> found = held ? std::vector<char>() : FindLoadFiles(engine, entries);
      target->m_items.reserve(entries.size());
      UINT number = 0;
      CRKCatFile5 file;
      const UINT keyOid = m_nKind == eKindQuery ? target->m_nKeyOid : 0;
      size_t runStart = 0;
      const auto listRun = [&](size_t end) {
        AddListedRun(target, entries.data() + runStart, end - runStart, static_cast<UINT>(runStart) + 1, keyOid);
      };
      for (size_t i = 0; i < entries.size(); ++i) {
        const SResultEntry& entry = entries[i];
        ++number;
        // (An id no set can hold is never in the scope the check read.) Where
        // the catalogue holds them all, only the clock is looked at, every
        // so many entries.
        if (allHeld && entry.FileId != CBitVector::npos && number % kGroupedClockEvery != 0) continue;
        if ((!allHeld || entry.FileId == CBitVector::npos) && !(held ? LoadBit(*held, entry.FileId) : found[i] != 0) &&
            (!engine || engine->GetFile(entry.FileId, &file) != kFileFound)) {
          listRun(i);
          runStart = i + 1;
          continue;
        }
        if (number % kGroupedClockEvery == 0 && LoadCheckDue()) {
          listRun(i);
          runStart = i;
          if (!LookDuringListing()) break;
        }
      }
      if (!m_bCancel) listRun(entries.size());
    }
  }
  // Step 8.
  if (!m_bCancel) {
    target->SetExpanded(true, true, false);
    m_bLoadExpanded = true;
    target->ReserveChildren(target->Children().size() + source->Children().size());
    for (VXGroupBase* child : source->Children()) {
      if (IsEscapePendingDuringLoad()) {
        m_bCancel = true;
        break;
      }
      auto* sourceChild = dynamic_cast<CRKFileGroup*>(child);
      if (!sourceChild) continue;
      auto group = std::make_unique<VXFileWndGroup>(m_hWnd);
      group->m_nGroupNo = ++m_nNextGroupNo;
      const size_t firstSlot = m_items.SlotCount();
      InnerLoadGroup(group.get(), sourceChild, applyFilter, depth + 1, filterFiles);
      if (!m_bCancel && (!applyFilter || !group->Children().empty() || !group->m_items.empty()))
        target->AddChild(group.release(), true);
      else
        m_items.ForgetGroups(firstSlot);  // its items stay listed, without a group to place them
    }
  }
  // Step 9 closes the scopes as they go out of scope.
}

// The steps of the loop above for a run whose files are all held and in
// order: the same checks of the clock and the keys at the same entries,
// the files listed as whole runs between them.
void VXFileWnd::ListOrderedRun(VXFileWndGroup* target, const UINT* ids, const CRKFileGroup* source, size_t count,
                               double score, UINT keyOid) {
  if (IsEscapePendingDuringLoad()) {
    m_bCancel = true;
    return;
  }
  BeginGroupListing(target->Name(), count);
  size_t runStart = 0;
  const auto listRun = [&](size_t end) {
    const UINT position = static_cast<UINT>(runStart) + 1;
    if (ids)
      AddListedRun(target, ids + runStart, end - runStart, position, keyOid, score);
    else
      AddListedRun(target, *source, runStart, end - runStart, position, keyOid, score);
  };
  for (size_t i = kGroupedClockEvery - 1; i < count; i += kGroupedClockEvery) {
    if (!LoadCheckDue()) continue;
    listRun(i);
    runStart = i;
    if (!LookDuringListing()) return;
  }
  listRun(count);
}

// One range for the whole tree, its position the files listed so far: a
// range a group painted the status bar once per group.
void VXFileWnd::BeginGroupListing(const CString& name, size_t count) {
  m_strLoadStatus = FileWndLoadStatus(kLoadListingStatus, name, count);
  if (m_bLoadProgressShown) return;
  CRKStatusBarProgress::SetRange(static_cast<int>(std::max<size_t>(m_scope.Count(), count)));
  CRKStatusBarProgress::Show(true);
  m_bLoadProgressShown = true;
}

// A grouped load reports its progress first a while after it began, then
// once a second, whichever groups it lists by then.
bool VXFileWnd::LoadCheckDue() {
  const ULONGLONG now = ::GetTickCount64();
  if (now < m_tLoadNextCheck) return false;
  m_tLoadNextCheck = now + kGroupedCheckEveryMs;
  return true;
}

// A load long enough to watch says what it does now; false (cancelled) on an Escape.
bool VXFileWnd::LookDuringListing() {
  RKSetStatusText(m_strLoadStatus);
  CRKStatusBarProgress::SetPos(static_cast<int>(m_items.size()));
  if (!IsEscapePendingDuringLoad()) return true;
  m_bCancel = true;
  return false;
}

// Each of the group's own files tested against the filter, the find and
// the hidden files (a set of the group's files, sized to the largest id,
// cost a clear of it per group).
void VXFileWnd::CollectLoadEntries(const CRKFileGroup& source, const CBitVector* filterFiles,
                                   std::vector<SResultEntry>& entries) {
  const bool narrow = m_bLoadNarrow;
  const CBitVector& found = m_loadFound;
  entries.clear();
  if (!filterFiles && !narrow && !m_bLoadHidden) {  // most loads: every file stays
    entries.resize(source.Data().size());
    for (size_t i = 0; i < entries.size(); ++i)
      entries[i] = SResultEntry(source.Data()[i].m_dValue, source.Data()[i].m_nFileID);
    return;
  }
  entries.reserve(source.Data().size());
  for (const CRKFileGroup::SData& data : source.Data()) {
    const UINT id = data.m_nFileID;
    if ((filterFiles && !LoadBit(*filterFiles, id)) || (narrow && !LoadBit(found, id)) ||
        (m_bLoadHidden && LoadBit(m_hidden, id)))
      continue;
    entries.emplace_back(data.m_dValue, id);
  }
}

namespace {

// The groups InnerLoadGroup lists, in its order: a group it hides is not
// descended into.
void LoadCollectGroupOrder(const CRKFileGroup& source, const std::function<void(const CRKFileGroup&)>& collect) {
  if ((source.Flags() & 1u) != 0) return;
  collect(source);
  for (const VXGroupBase* child : source.Children())
    if (const auto* sourceChild = dynamic_cast<const CRKFileGroup*>(child))
      LoadCollectGroupOrder(*sourceChild, collect);
}

}  // namespace

// A sort per group costs its set-up a group; one ranking of the load's
// files orders every group alike, where the sort has one.
std::shared_ptr<VXFileWndGroupOrder> VXFileWnd::MakeGroupOrder(const CBitVector* filterFiles) {
  if (!m_pLoadSort || !m_pLoadSorter || !m_bLoadAllHeld || !m_pGroup || m_pGroup->Children().empty())
    return nullptr;
  auto order = std::make_shared<VXFileWndGroupOrder>();
  order->Reserve(m_scope.Count());  // more where a file stands in several groups
  order->Prepare(*m_pLoadSorter, *m_pLoadSort, m_scope.Count(), m_bSortDescending);
  // The same files CollectLoadEntries keeps, straight from the groups' lists.
  const bool narrow = m_bLoadNarrow, hidden = m_bLoadHidden;
  const CBitVector& found = m_loadFound;
  LoadCollectGroupOrder(*m_pGroup, [&](const CRKFileGroup& group) {
    if (!filterFiles && !narrow && !hidden)
      order->AddGroup(&group);
    else
      order->AddGroup(&group, [&](UINT id) {
        return !((filterFiles && !LoadBit(*filterFiles, id)) || (narrow && !LoadBit(found, id)) ||
                 (hidden && LoadBit(m_hidden, id)));
      });
  });
  if (!order->Order(*m_pLoadSorter, *m_pLoadSort, m_bSortDescending)) return nullptr;
  RunLoadProbe(eProbeGroupsOrdered);
  return order;
}

// ---- LoadQuery and Reload

bool VXFileWnd::LoadQuery(const CRKQuery& query, int refId) {
  CRKEngine5* engine = LoadEngine();
  CRKBusyScope busy(true, true, false);
  std::unique_ptr<CNamedFileGroup> root;
  LoadGuarded(__LINE__, [&] {
    CRKStatusBarProgress progress(true);
    m_nRefId = static_cast<UINT>(refId);
    m_nKind = eKindQuery;
    root = std::make_unique<CNamedFileGroup>();
    CString name = query.Name();
    if (name.IsEmpty())
      if (CRKResManager* resources = CRKResManager::Instance()) name = resources->GetString(u"FILEWND_RESULT_ROOTNAME");
    root->SetName(name);
    const bool noOriginals = !query.Originals() || query.Originals()->IsEmpty();
    const bool skipEmpty = (query.Flags() & 1u) != 0;
    const auto& map = query.Result().Entries();
    const bool oneGroup = m_bFlatten && map.size() == 1;
    int count = 0;
    for (const auto& [key, list] : map) {
      ++count;
      if (list.empty() && skipEmpty) continue;
      CRKFileGroup* receiver = root.get();
      std::unique_ptr<CNamedFileGroup> child;
      if (!oneGroup && !noOriginals) {
        child = std::make_unique<CNamedFileGroup>();
        CRKURI location;
        if (key != 0 && engine && engine->GetFileURI(key, location) == kFileFound)
          child->SetName(ShownPath(location.WindowsPath()));
        child->ID() = count;
        receiver = child.get();
      }
      receiver->Oid() = key;
      if (m_bFlatten && key != 0) receiver->Data().push_back({key, kKeyFileScore});
      for (const SResultEntry& entry : list) receiver->Data().push_back({entry.FileId, std::min(entry.Score, kMaxScore)});
      if (child) root->AddChild(child.release(), true);
    }
  });
  if (!root) return false;
  const bool loaded = LoadGroup(root.get(), eKindQuery, false, static_cast<UINT>(refId), false, true);
  CRKStatusBarProgress::Show(false);
  return loaded;
}

bool VXFileWnd::Reload(bool applyFilter) {
  if (m_pGroup && m_nKind >= eKindTreeNode1 && m_nKind <= eKindQuery)
    LoadGroup(m_pGroup, m_nKind, m_bFlat, m_nRefId, applyFilter, true);
  return false;
}

// ---- the view position across a reload

void VXFileWnd::SaveViewPosition(SSavedView& saved) const {
  saved.Reset();
  saved.nKind = m_layout.nKind;
  saved.nRefId = m_nRefId;
  saved.nTopRow = static_cast<UINT>(std::max(0, m_nTopRow));
  if (m_hWnd) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS | SIF_RANGE;
    if (::GetScrollInfo(m_hWnd, SB_HORZ, &info)) {
      saved.nHPos = static_cast<UINT>(std::max(0, info.nPos));
      saved.nHMax = static_cast<UINT>(std::max(0, info.nMax));
    }
    info.fMask = SIF_POS | SIF_RANGE;
    if (::GetScrollInfo(m_hWnd, SB_VERT, &info)) {
      saved.nVPos = static_cast<UINT>(std::max(0, info.nPos));
      saved.nVMax = static_cast<UINT>(std::max(0, info.nMax));
    }
  }
  GetSelectedFileIds(saved.selected);
  if (!saved.selected.empty()) m_items.IndexesWithFlag(VXFileWndItem::eFlagSelected, saved.selectedAt);
  if (const int focused = m_items.FindFlag(VXFileWndItem::eFlagFocused); focused >= 0) {
    saved.nFocusFile = m_items.FileIdAt(static_cast<size_t>(focused));
    saved.nFocusGroup = m_items.Slot(m_items.SlotAt(static_cast<size_t>(focused))).nGroupNo;
    // The order is read only to find a neighbour of a focused file gone.
    m_items.FileIds(saved.visible);
  }
}

void VXFileWnd::RestoreViewPosition(const SSavedView& saved) {
  if (m_rows.empty()) return;
  // Step 1.
  m_nTopRow = std::clamp(static_cast<int>(saved.nTopRow), 0, static_cast<int>(m_rows.size()) - 1);
  // Step 2.
  std::vector<UINT> before;
  GetSelectedFileIds(before);
  bool selectedAny = false;
  if (saved.selected.empty() && m_bLoadEachFileOnce && !m_bFilterPending) {
    // Selecting nothing, then the files selected before again, leaves the
    // items selected as they are when each file shows once: only the
    // notices of the two selections are sent, no item is looked up.
    ClearFocus(true);
    std::vector<VXFileWndItem*> items;
    GetSelectedItems(items, false);
    for (VXFileWndItem* item : items) NotifyPanes(&item->m_file, ePanesSelection, 0, 0, true);
    if (m_hWnd) Invalidate(FALSE);
  } else if (m_bLoadEachFileOnce && !m_bFilterPending && SavedSelectionInPlace(saved)) {
    // Each file selected stands where it stood and shows nowhere else: the
    // items there are those SelectFileIds would find, without a look-up.
    ClearSelection();
    ClearFocus(true);
    for (const size_t at : saved.selectedAt) {
      VXFileWndItem* item = m_items[at];
      item->m_nFlags |= VXFileWndItem::eFlagSelected;
      NotifyPanes(&item->m_file, ePanesSelection, 0, 0, true);
    }
    selectedAny = true;
    if (m_hWnd) Invalidate(FALSE);
  } else {
    selectedAny = SelectFileIds(saved.selected) > 0;
    if (!selectedAny) SelectFileIds(before);
  }
  // Step 3.
  if (saved.nFocusFile != 0 && !m_items.empty()) {
    bool found = false;
    for (int i = m_items.FindFileId(saved.nFocusFile); i >= 0;
         i = m_items.FindFileId(saved.nFocusFile, static_cast<size_t>(i) + 1)) {
      found = true;
      SetFocusItem(i, true, true);
      if (m_items[static_cast<size_t>(i)]->m_nGroupNo == saved.nFocusGroup) break;
    }
    if (!found) FocusNearestSaved(saved, selectedAny);
  } else {
    ClearFocus(false);
  }
  // Step 4.
  if (m_nTopRow >= 0 && m_nTopRow < static_cast<int>(m_rows.size()))
    m_ptTopOffset = CPoint(m_rows[m_nTopRow].x, m_rows[m_nTopRow].y);
  if (m_hWnd) ::SetScrollPos(m_hWnd, SB_VERT, m_nTopRow, TRUE);
  if (!GetFocusedItem())
    if (const int selected = m_items.FindFlag(VXFileWndItem::eFlagSelected); selected >= 0) m_nFocus = selected;
  if (m_nFocus >= 0 && m_nFocus < static_cast<int>(m_items.size()) && m_items[m_nFocus]->IsFocused())
    EnsureRowVisible(m_items[m_nFocus]->m_nRow);
  if (m_hWnd) Invalidate(FALSE);
  StartTimer(kTimerStatusFile, kStatusFileDelay);
}

// One item a file selected before (the places as many as the files), each
// place now holding the same file.
bool VXFileWnd::SavedSelectionInPlace(const SSavedView& saved) const {
  if (saved.selected.empty() || saved.selectedAt.size() != saved.selected.size()) return false;
  for (size_t i = 0; i < saved.selectedAt.size(); ++i)
    if (saved.selectedAt[i] >= m_items.size() || m_items.FileIdAt(saved.selectedAt[i]) != saved.selected[i]) return false;
  return true;
}

// The focused file is gone: the next file of the old order still shown,
// else the nearest before it, else the last item.
void VXFileWnd::FocusNearestSaved(const SSavedView& saved, bool selectedAny) {
  const auto at = std::find(saved.visible.begin(), saved.visible.end(), saved.nFocusFile);
  UINT next = 0;
  if (at != saved.visible.end()) {
    for (auto it = at + 1; it != saved.visible.end() && !next; ++it)
      if (m_scope.Test(*it) && FindFirstItemOf(*it) >= 0) next = *it;
    for (auto it = at; it != saved.visible.begin() && !next;)
      if (--it; m_scope.Test(*it) && FindFirstItemOf(*it) >= 0) next = *it;
  }
  int index = next ? FindFirstItemOf(next) : -1;
  if (index < 0) {
    m_nLastFocusFile = saved.nFocusFile;
    ClearFocus(false);
    index = static_cast<int>(m_items.size()) - 1;
  }
  SetFocusItem(index, true, true);
  if (!selectedAny) {
    m_items.ChangeFlagsAll(~DWORD(VXFileWndItem::eFlagSelected), 0);
    m_items[index]->m_nFlags |= VXFileWndItem::eFlagSelected;
    NotifyPanes(&m_items[index]->m_file, ePanesSelection, 0, 0, true);
    if (m_hWnd) Invalidate(FALSE);
  }
}

int VXFileWnd::FindFirstItemOf(UINT fileId) const {
  return m_items.FindFileId(fileId);
}
