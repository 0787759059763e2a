// CRKFavDropTarget (RKFavDropTarget.h): what may be dragged into the
// favourites window, the marker through its items, and the favourites a
// drop makes. Applying a favourite to a drop is CRKFavWnd::OnDrop
// (RKFavWndCommands.cpp).
#include "src/app/panes/RKFavDropTarget.h"

#include <algorithm>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXFileSystemLink.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKEngineColors.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/controls/RKTaskDialog.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/panes/RKFavWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Keyboard.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/ShellLink.h"

namespace {

// Turns a drag over the favourites window into a mark on one item, and a drop into new favourites
// or a call to that item's favourite. OnDragEnter stores its verdict in m_bAccepted and
// m_bItemsOnly, and the later drag and drop calls rely on these two. Mark writes the position into
// the item, and OnDrop, Inserting and AddFavorites read it back from there, so the marks have to
// live until the drop is finished. The Insert methods only collect favourites in a vector, and
// AddFavorites then passes them to the window one by one.
constexpr DWORD kFavDropSuccess = 10001;
// A category of these kinds takes no files by hand, unless it is a keyword child.
constexpr DWORD kFavDropRefusedGroups = CRKGroup5::eFlagSystem | CRKGroup5::eFlagDDChild | CRKGroup5::eFlagDDRoot;
// A collection takes files by hand when it is mutable and not dynamic.
constexpr DWORD kFavDropCollectionMask = CRKCollection::eFlagDynamic | CRKCollection::eFlagMutable;
// The colour record counts when bit 1 of the reported settings is set.
constexpr UINT kFavDropOwnColours = 0x1;
// The shell link reader resolves without a window, any match, the link left as it is.
constexpr DWORD kFavDropResolveQuietly = SLR_NO_UI | SLR_ANY_MATCH | SLR_NOUPDATE | SLR_NOTRACK;
constexpr const char16_t* kFavDropLinkExtension = u".LNK";

CRKEngine5* FavDropEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

bool FavDropIsShortcut(const CString& path) {
  CString extension = VXFileSystem::GetExtFromFileName(path);
  // Upper case on both sides, so "Editor.lnk" and "EDITOR.LNK" both count as shortcuts.
  extension.MakeUpper();
  return extension == kFavDropLinkExtension;
}

// The record's colours into the favourite when the settings report them.
void FavDropTakeColours(CRKFavorite& favorite, DWORD result, UINT mode, const CRKEngineColors::SColorData& colors,
                        bool bAnyMode) {
  // With bAnyMode every setting but 0 counts, otherwise the own-colours bit must be set: mode 2
  // passes the first test and fails the second.
  if (result != kFavDropSuccess || !(bAnyMode ? mode != 0 : (mode & kFavDropOwnColours) != 0)) return;
  CRKFavorite::SData& d = favorite.Data();
  // Both values are copied even when the record marks them as not valid; the flags below decide
  // which of them counts.
  d.TextColor = static_cast<DWORD>(colors.textcolor);
  d.BackColor = static_cast<DWORD>(colors.backcolor);
  if (colors.backcolorvalid) d.Flags |= CRKFavorite::eFlagBackColor;
  if (colors.textcolorvalid) d.Flags |= CRKFavorite::eFlagTextColor;
}

void FavDropGroupColours(CRKEngine5& engine, UINT id, CRKFavorite& favorite, bool bAnyMode) {
  UINT mode = 0;
  CRKEngineColors::SColorData colors;
  const DWORD result = engine.GetGroupColorCodeSettings(id, mode, colors, false);
  FavDropTakeColours(favorite, result, mode, colors, bAnyMode);
}

CRKFavorite FavDropMake(CRKFavorite::EType type, const CString& name, const CString& description,
                        std::vector<UINT> ids = {}) {
  CRKFavorite favorite;
  favorite.Data().Type = type;
  favorite.Data().Name = name;
  favorite.Data().Description = description;
  // The vector came in by value, so moving it leaves the caller's list whole, as InsertCategories
  // needs when it passes the payload's ids.
  favorite.Data().IDs = std::move(ids);
  return favorite;
}

// A description with a line break before the full or qualified name.
CString FavDropDescribed(const CString& description, const CString& name) {
  // An empty description gives the name alone, without a leading line break.
  return description.IsEmpty() ? name : description + u"\r\n" + name;
}

}  // namespace

CRKFavDropTarget::~CRKFavDropTarget() = default;

void CRKFavDropTarget::LogCurrentException(int nLine) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(nLine, u"RKFavDropTarget");
  // OnDragOver tests for this kind and then gives no effect.
  m_data.m_nKind = VXDragDropData::eKindNone;
}

DROPEFFECT CRKFavDropTarget::Effect(DWORD dwKeyState) const {
  // Only Shift is looked at, so Ctrl and Shift together still mean move.
  return (dwKeyState & MK_SHIFT) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
}

std::vector<UINT> CRKFavDropTarget::PayloadFiles() const {
  if (!m_data.m_arrIds.empty()) return m_data.m_arrIds;
  std::vector<UINT> files;
  m_data.GetOids(files);
  return files;
}

// ---- what may come in

bool CRKFavDropTarget::AcceptableCategories() const {
  CRKEngine5* engine = FavDropEngine();
  // std::all_of is true for an empty range, so an empty payload has to be refused before it.
  if (!engine || m_data.m_arrIds.empty()) return false;
  return std::all_of(m_data.m_arrIds.begin(), m_data.m_arrIds.end(), [&](UINT id) {
    CRKGroup5 group;
    if (engine->GetGroup(id, &group) != kFavDropSuccess) return false;
    // The keyword child is tested first and wins: a category that also carries eFlagDDChild is
    // still accepted.
    return (group.Flags() & CRKGroup5::eFlagKeywordChild) || !(group.Flags() & kFavDropRefusedGroups);
  });
}

bool CRKFavDropTarget::AcceptableCollections() const {
  CRKEngine5* engine = FavDropEngine();
  if (!engine || m_data.m_arrIds.empty()) return false;
  CRKCollectionManager& collections = engine->CollectionManager();
  return std::all_of(m_data.m_arrIds.begin(), m_data.m_arrIds.end(), [&](UINT id) {
    const CRKCollection* collection = collections.GetCollection(static_cast<int>(id), false);
    // Both bits are compared at once. Mutable and dynamic together differ from the wanted value,
    // and so does neither, so both cases are refused.
    return collection && (collection->Data().Flags & kFavDropCollectionMask) == CRKCollection::eFlagMutable;
  });
}

bool CRKFavDropTarget::HasShortcut() const {
  // One shortcut is enough to accept the whole drag; InsertShortcuts passes over the other paths
  // later.
  return std::any_of(m_data.m_arrPaths.begin(), m_data.m_arrPaths.end(), FavDropIsShortcut);
}

bool CRKFavDropTarget::Acceptable() const {
  CRKEngine5* engine = FavDropEngine();
  if (!m_pWnd || !engine || engine->IsReadOnly() || m_pWnd->GetSet()->IsSystem()) return false;
  switch (m_data.m_nKind) {
    case VXDragDropData::eKindNone: return false;
    case VXDragDropData::eKindCategories: return AcceptableCategories();
    case VXDragDropData::eKindCollections: return AcceptableCollections();
    case VXDragDropData::eKindShellFiles: return HasShortcut();
    case VXDragDropData::eKindScripts: return false;
    // Folders and the two file kinds end here and are accepted without a look at the single
    // entries.
    default: return true;
  }
}

// ---- the drag

DROPEFFECT CRKFavDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  try {
    // Comes first, because Acceptable and m_bItemsOnly read m_data, which this class does not fill
    // itself.
    VXDropTarget::OnDragEnter(pWnd, pDataObject, dwKeyState, point);
    m_bAccepted = Acceptable();
    m_bItemsOnly = m_data.m_nKind == VXDragDropData::eKindFileList ||
                   m_data.m_nKind == VXDragDropData::eKindFileWindowFiles;
    // Done before the verdict is used, so a refused drag shows no mark left from an earlier one.
    if (m_pWnd) m_pWnd->ClearDropMarks();
    if (!m_bAccepted) return DROPEFFECT_NONE;
    return Mark(point, Effect(dwKeyState));
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return DROPEFFECT_NONE;
}

DROPEFFECT CRKFavDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  try {
    VXDropTarget::OnDragOver(pWnd, pDataObject, dwKeyState, point);
    if (m_data.m_nKind == VXDragDropData::eKindNone || !m_pWnd) return DROPEFFECT_NONE;
    // Cleared before Mark sets a new one, so no more than one item is marked at a time.
    m_pWnd->ClearDropMarks();
    if (!m_bAccepted) return DROPEFFECT_NONE;
    // Scrolls before marking: SendMessage returns only when the scroll has been handled, so Mark
    // hits the item that is now under the point.
    OnDragScroll(pWnd, dwKeyState, point);
    return Mark(point, Effect(dwKeyState));
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return DROPEFFECT_NONE;
}

void CRKFavDropTarget::OnDragLeave(CWnd* pWnd) {
  VXDropTarget::OnDragLeave(pWnd);
  if (m_pWnd) m_pWnd->ClearDropMarks();
}

DROPEFFECT CRKFavDropTarget::Mark(CPoint point, DROPEFFECT effect) {
  CRKFavWnd::SItem* item = m_pWnd->HitTest(point);
  // Empty space can take new favourites at the end, but files need an item to go onto.
  if (!item) return m_bItemsOnly ? DROPEFFECT_NONE : effect;
  int position = CRKFavWnd::SItem::eDropOnto;
  if (!m_bItemsOnly) {
    CRect cell = item->m_rcLayout;
    // m_rcLayout counts from the first row of the whole list, the point from the top of the
    // window. With 20 high cells and first visible row 3, the cell of row 5 moves from 100 to 40;
    // a y below 45 then means before, above 55 after, and 45 to 55 onto.
    cell.OffsetRect(0, -m_pWnd->GetFirstVisibleRow() * m_pWnd->GetCellHeight());
    if (point.y < cell.top + cell.Height() / 4)
      position = CRKFavWnd::SItem::eDropBefore;
    else if (point.y > cell.bottom - cell.Height() / 4)
      position = CRKFavWnd::SItem::eDropAfter;
  }
  item->m_dwState |= CRKFavWnd::SItem::eStateDropTarget;
  item->m_nDropPos = position;
  m_pWnd->Invalidate(FALSE);
  return effect;
}

DROPEFFECT CRKFavDropTarget::OnDragScroll(CWnd*, DWORD dwKeyState, CPoint point) {
  // Taken once, at the first drag scroll of the run, and kept.
  static const int zone = std::max(1, m_pWnd->GetCellHeight() / kScrollZoneDivisor);
  if (m_data.m_nKind != VXDragDropData::eKindNone && m_pWnd->GetSafeHwnd()) {
    CRect client;
    m_pWnd->GetClientRect(&client);
    // In a client area 200 high with a zone of 13, y from 0 to 12 scrolls up and y from 187 to 199
    // scrolls down. Where the two zones overlap in a very low window, the upper one wins.
    if (point.y >= client.top && point.y < client.top + zone)
      m_pWnd->SendMessage(WM_VSCROLL, SB_LINEUP, 0);
    else if (point.y < client.bottom && point.y >= client.bottom - zone)
      m_pWnd->SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  }
  return m_bAccepted ? Effect(dwKeyState) : DROPEFFECT_NONE;
}

// ---- the drop

bool CRKFavDropTarget::Inserting(CPoint point) const {
  CRKEngine5* engine = FavDropEngine();
  if (!engine || engine->IsReadOnly()) return false;
  const CRKFavWnd::SItem* marked = m_pWnd->GetDropTargetItem();
  // A marked item alone decides, without regard to the point. The tests below are for a drop on no
  // item: an empty window takes it anywhere, a filled one only inside its client area.
  if (marked) return marked->m_nDropPos != CRKFavWnd::SItem::eDropOnto;
  if (m_pWnd->GetItems().empty()) return true;
  CRect client;
  m_pWnd->GetClientRect(&client);
  return client.PtInRect(point) != FALSE;
}

BOOL CRKFavDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) {
  try {
    VXDropTarget::OnDrop(pWnd, pDataObject, dropEffect, point);
    const int kind = m_data.m_nKind;
    // The range test rests on the order of the enum: the kinds that can be dropped lie between
    // eKindShellFiles and eKindScripts.
    if (m_pWnd && m_bAccepted && kind >= VXDragDropData::eKindShellFiles && kind <= VXDragDropData::eKindScripts) {
      CRKFavWnd::SItem* marked = m_pWnd->GetDropTargetItem();
      const bool files = kind == VXDragDropData::eKindFileList || kind == VXDragDropData::eKindFileWindowFiles;
      // Files never insert. What cannot be inserted goes to the item marked "onto", and when there
      // is none the drop beeps, except for categories, which end silently.
      if (!files && Inserting(point))
        Insert(point);
      else if (marked && marked->m_nDropPos == CRKFavWnd::SItem::eDropOnto)
        m_pWnd->OnDrop(this, dropEffect, marked);
      else if (kind != VXDragDropData::eKindCategories)
        ::MessageBeep(MB_ICONEXCLAMATION);
    }
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog())
      log->AddFormat(u"The drop into the favourites failed (%lu).", 1, __LINE__, u"RKFavDropTarget", 10002ul);
    LogCurrentException(__LINE__);
  }
  // Also reached after an exception, so no mark outlives the drop. It must stay behind Insert,
  // which takes its place from the marked item.
  if (m_pWnd) {
    m_pWnd->ClearDropMarks();
    m_pWnd->Invalidate(FALSE);
  }
  return FALSE;
}

// The point is not needed, since AddFavorites finds the place through the mark.
void CRKFavDropTarget::Insert(CPoint) {
  std::vector<CRKFavorite> made;
  switch (m_data.m_nKind) {
    case VXDragDropData::eKindShellFiles: InsertShortcuts(made); break;
    case VXDragDropData::eKindFolders: InsertFolders(made); break;
    case VXDragDropData::eKindCategories: InsertCategories(made); break;
    case VXDragDropData::eKindCollections: InsertCollections(made); break;
    default: ::MessageBeep(MB_ICONEXCLAMATION); return;
  }
  AddFavorites(made);
}

// In the dragged order before the marked item, after it, or at the end.
void CRKFavDropTarget::AddFavorites(const std::vector<CRKFavorite>& favorites) {
  const CRKFavWnd::SItem* marked = m_pWnd->GetDropTargetItem();
  // Without a mark the reference is null and the position "after", which stands for the end of the
  // set.
  const int position = marked ? marked->m_nDropPos : CRKFavWnd::SItem::eDropAfter;
  // Dropping A, B, C after X adds C first: X C, then X B C, then X A B C.
  if (marked && position == CRKFavWnd::SItem::eDropAfter) {
    // Each one right after the marked item: the last one first.
    for (auto it = favorites.rbegin(); it != favorites.rend(); ++it) m_pWnd->AddFav(*it, marked, position);
    return;
  }
  // Before X the dragged order is right as it stands: A X, then A B X.
  for (const CRKFavorite& favorite : favorites) m_pWnd->AddFav(favorite, marked, position);
}

void CRKFavDropTarget::InsertShortcuts(std::vector<CRKFavorite>& made) const {
  for (const CString& path : m_data.m_arrPaths) {
    if (!FavDropIsShortcut(path)) continue;
    VXFileSystemLink link(COrvidaApp::CurrentLog());
    // A link that cannot be resolved is left out, and the others still become favourites.
    if (!link.LoadAndResolve(path, AfxGetMainWnd(), kFavDropResolveQuietly)) continue;
    // An installer-advertised shortcut names its product by a GUID in braces.
    const CString& target = link.Data().m_strPath;
    if (target.Find(u'{') >= 0 && target.Find(u'}') >= 0) {
      if (CRKResManager* resources = CRKResManager::Instance())
        resources->ShowTaskDialog(kMsgAdvertised, AfxGetMainWnd(), CRKResManager::kButtonOK);
      continue;
    }
    CRKFavorite favorite = FavDropMake(CRKFavorite::eTypeApplication, VXFileSystem::GetNameFromFileName(path),
                                       link.Data().m_strDescription);
    favorite.Data().Extra2 = VXSettingsStore::GetMachineName();
    // The path of the shortcut is kept, not its target, and CRKFavWnd resolves it again when it
    // loads the icon.
    favorite.Data().Names = {path};
    made.push_back(favorite);
  }
}

void CRKFavDropTarget::InsertFolders(std::vector<CRKFavorite>& made) const {
  // Used without a null test: Insert is called only after Inserting has found an engine.
  // InsertCategories and InsertCollections lean on the same order.
  CRKEngine5* engine = FavDropEngine();
  for (UINT id : m_data.m_arrIds) {
    CRKFolder5 folder;
    if (engine->GetFolder(id, &folder) != kFavDropSuccess) continue;
    // Serves as the description only when the folder has no comment of its own.
    const CString path(folder.URI().WindowsPath().c_str());
    CRKFavorite favorite = FavDropMake(CRKFavorite::eTypeFolder, ShownName(CString(folder.URI().LastName().c_str())),
                                       folder.Comment().IsEmpty() ? ShownPath(path) : folder.Comment(), {id});
    UINT mode = 0;
    CRKEngineColors::SColorData colors;
    const DWORD result = engine->GetFolderColorCodeSettings(id, mode, colors);
    FavDropTakeColours(favorite, result, mode, colors, false);
    made.push_back(favorite);
  }
}

void CRKFavDropTarget::InsertCategories(std::vector<CRKFavorite>& made) const {
  CRKEngine5* engine = FavDropEngine();
  const std::vector<UINT>& ids = m_data.m_arrIds;
  // A single category is not asked about and keeps this answer.
  int answer = kAnswerOneEach;
  if (ids.size() >= 2) {
    CRKResManager* resources = CRKResManager::Instance();
    CRKTaskDialog dialog(AfxGetMainWnd(), resources);
    // The question falls back to IDCANCEL without resources, and then nothing is made.
    answer = resources ? resources->TaskDialog(kMsgGroupDrop, CRKResManager::kButtonCancel, &dialog, nullptr, false,
                                               true, 0)
                       : IDCANCEL;
  }
  // One favourite holds all ids but takes its name, description and colours from the first
  // category; if that one cannot be read, nothing is made.
  if (answer == kAnswerOneForAll) {
    CRKGroup5 first;
    if (engine->GetGroup(ids.front(), &first) != kFavDropSuccess) return;
    CRKFavorite favorite = FavDropMake(CRKFavorite::eTypeGroup, first.Name(), first.Description(), ids);
    FavDropGroupColours(*engine, ids.front(), favorite, true);
    made.push_back(favorite);
    return;
  }
  // Any other answer, cancel included, leaves the list empty, and AddFavorites then has nothing to
  // add.
  if (answer != kAnswerOneEach) return;
  for (UINT id : ids) {
    CRKGroup5 group;
    if (engine->GetGroup(id, &group) != kFavDropSuccess) continue;
    CString fullName;
    engine->GetFullGroupName(id, fullName);
    CRKFavorite favorite =
        FavDropMake(CRKFavorite::eTypeGroup, group.Name(), FavDropDescribed(group.Description(), fullName), {id});
    FavDropGroupColours(*engine, id, favorite, false);
    made.push_back(favorite);
  }
}

void CRKFavDropTarget::InsertCollections(std::vector<CRKFavorite>& made) const {
  CRKCollectionManager& collections = FavDropEngine()->CollectionManager();
  for (UINT id : m_data.m_arrIds) {
    const CRKCollection* collection = collections.GetCollection(static_cast<int>(id), true);
    // Looked up again at the drop, so a collection that is gone by now is passed over.
    if (!collection) continue;
    made.push_back(FavDropMake(CRKFavorite::eTypeCollection, collection->Name(),
                               FavDropDescribed(collection->Desc(), collection->GetQualifiedName(u"\\")), {id}));
  }
}
