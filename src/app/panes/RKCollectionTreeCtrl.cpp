// CRKCollectionTreeCtrl: loading from the collection manager, the icons and
// label images, the texts with counts, the loader's reports and the
// reactions to application events (see RKCollectionTreeCtrl.h; the marks
// and the view state are in RKCollectionTreeCtrlChecks.cpp).
#include "src/app/panes/RKCollectionTreeCtrl.h"

#include <algorithm>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXNLSLocale.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "gdi/AfxGdi.h"
#include "gdi/AfxImageList.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/panes/DBCollectionTree.h"
#include "src/app/panes/RKCollectionTreeCtrlDelegate.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

using CollectionTreeManager = CRKCollectionManager;

// Id ranges, both ends included, that IconOf tests before it asks the icon table: collections of
// labels get a drawn image, those of relations one of the two fixed icons below.
constexpr int kCollectionTreeLabelFirst = 11002, kCollectionTreeLabelLast = 19998;
constexpr int kCollectionTreeRelationFirst = 100010, kCollectionTreeRelationLast = 104999;
constexpr int kCollectionTreeRelationIcon = 39, kCollectionTreeRelationMasterIcon = 38;
// The relayed engine events the tree reacts to (group 10000).
constexpr UINT kCollectionTreeEngineGroup = 10000;
constexpr UINT kCollectionTreeChanged = 400, kCollectionTreeLabelsRebuilt = 401;
constexpr UINT kCollectionTreeRelationDefs = 800, kCollectionTreeRelationDefsRemoved = 801;
// Collections whose children are made at run time: a change reloads the tree.
constexpr int kCollectionTreeRuntimeParents[] = {11000, 100000, 200000, 1200000};

// Null when the running application is not a COrvidaApp; the callers test for that and then act as
// if no database were open or no protected files were shown.
COrvidaApp* CollectionTreeApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Without a main frame (a host that runs the tree on its own) the open
// database counts as opened completely.
bool CollectionTreeDatabaseReady() {
  COrvidaApp* app = CollectionTreeApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  if (!engine || !engine->IsOpen()) return false;
  CMainFrame* frame = app->GetMainFrame();
  return !frame || frame->IsDatabaseReady();
}

// The forward-diagonal hatch of a brush of that kind, lines 8 pixels apart.
void CollectionTreeHatch(CDC& dc, const CRect& rect, COLORREF color) {
  // Sets each pixel where x - y is a multiple of 8. The remainder of a negative number is negative
  // in C++, so 8 is added and the remainder taken again: x 0, y 3 gives -3, then 5, and is not
  // drawn.
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x)
      if (((x - y) % 8 + 8) % 8 == 0) dc.FillSolidRect(x, y, 1, 1, color);
}

}  // namespace

CGFWCollectionTree::CGFWCollectionTree() { Options = 0; }

BEGIN_MESSAGE_MAP(CRKCollectionTreeCtrl, CRKObjectTreeBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_WM_KEYDOWN()
ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
ON_NOTIFY_REFLECT(NM_DBLCLK, OnClick)
ON_NOTIFY_REFLECT(TVN_GETDISPINFOW, OnGetDispInfo)
END_MESSAGE_MAP()

CRKCollectionTreeCtrl::CRKCollectionTreeCtrl()
    : m_pIcons(std::make_unique<CImageList>()), m_pStateImages(std::make_unique<CImageList>()) {}

// The loader goes first: it posts to this window.
CRKCollectionTreeCtrl::~CRKCollectionTreeCtrl() { m_pLoader.reset(); }

CRKEngine5* CRKCollectionTreeCtrl::Engine() const {
  COrvidaApp* app = CollectionTreeApp();
  return app ? app->GetEngine() : nullptr;
}

bool CRKCollectionTreeCtrl::DatabaseOpen() const {
  CRKEngine5* engine = Engine();
  return engine && engine->IsOpen();
}

// Keeps exceptions from leaving a window or event handler: they are logged and dropped. What the
// step did before the throw stays done. The line comes from the caller so that the log names the
// calling place and not this function.
void CRKCollectionTreeCtrl::Guarded(const std::function<void()>& step, int line) {
  try {
    step();
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, RK_SOURCE_FILE);
  }
}

void CRKCollectionTreeCtrl::Beep() {
  ++m_nBeeps;
  ::MessageBeep(MB_OK);
}

// ---- colours and images

void CRKCollectionTreeCtrl::ApplyColorsAndImages() {
  // Does nothing before the window exists; SetUpWindow calls it again once there is one.
  if (!m_hWnd) return;
  SetBkColor(GetTreeColor(eColorBack));
  SetTextColor(GetTreeColor(eColorText));
  SetInsertMarkColor(GetTreeColor(eColorText));
  RebuildImageLists();
  Invalidate();
}

bool CRKCollectionTreeCtrl::DrawLabelImages(VXPIP& strip, int c) const {
  CRKEngine5* engine = Engine();
  if (!engine) return false;
  return DrawLabelImages(strip, c, GetTreeColor(eColorBack), GetTreeColor(eColorText), *engine);
}

// Draws a strip of square cells of c pixels, one more than there are labels. Cell 0 is the hatched
// box for a name that matches no label, and cell i shows label i - 1. LabelIcon counts on this
// order. Five labels at c = 16 give a strip of 96 by 16.
bool CRKCollectionTreeCtrl::DrawLabelImages(VXPIP& strip, int c, COLORREF back, COLORREF text,
                                            const CRKEngine5& engine) {
  // Each box keeps 2 pixels free on every side, so 5 is the smallest size that leaves anything to
  // draw: a single pixel.
  if (c < 5) return false;
  const std::vector<CRKEngine5::SLabelDef>& labels = engine.XMPGetLabelDefs();
  const int count = static_cast<int>(labels.size()) + 1;
  if (!strip.Create(count * c, c, 32, back)) return false;
  const HDC hdc = strip.GetPIPDC();
  if (!hdc) return false;
  CDC dc;
  dc.Attach(hdc);
  dc.FillSolidRect(0, 0, count * c, c, back);
  for (int i = 0; i < count; ++i) {
    const CRect inner(i * c + 2, 2, i * c + c - 2, c - 2);
    if (i == 0) {
      CollectionTreeHatch(dc, inner, text);
      dc.Draw3dRect(&inner, CRKPaintManager::LightenColor(text, 32), CRKPaintManager::DarkenColor(text, 32));
      continue;
    }
    const CRKEngine5::SLabelDef& label = labels[static_cast<size_t>(i - 1)];
    // A label with this bit gets a box filled in its colour; without it only a frame derived from
    // the background is drawn.
    if (label.Flags & 0x1) {
      dc.FillSolidRect(&inner, label.Color);
      dc.Draw3dRect(&inner, CRKPaintManager::LightenColor(label.Color, 32), CRKPaintManager::DarkenColor(label.Color, 32));
    } else {
      dc.Draw3dRect(&inner, CRKPaintManager::LightenColor(back, 32), CRKPaintManager::LightenColor(back, 16));
    }
  }
  // The context belongs to the strip. A CDC deletes the handle it still holds when it is
  // destroyed, so it has to let go before the strip takes the handle back.
  dc.Detach();
  return strip.ReleasePIPDC(hdc);
}

// Replaces the state images and the icon list, then appends the label images to the icons. It
// needs a window and an open database; without them the present lists stay.
void CRKCollectionTreeCtrl::RebuildImageLists() {
  CRKEngine5* engine = Engine();
  if (!m_hWnd || !engine || !engine->IsOpen()) return;
  // The label definitions are current once their collection is.
  engine->CollectionManager().CollectionRecalc(CollectionTreeManager::eTypeLabelRoot);
  CreateStateImages(m_pStateImages.get());
  if (m_pStateImages->GetSafeHandle()) SetImageList(m_pStateImages.get(), TVSIL_STATE);
  const int c = TreeIconSize();
  // The tree lets go of the list before its images are deleted and made anew, and gets it back
  // only when it is complete.
  SetImageList(nullptr, TVSIL_NORMAL);
  m_pIcons->DeleteImageList();
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || !resources->CreateImageList(c < 17 ? kIconsSmall : kIconsLarge, *m_pIcons)) {
    m_pIcons->DeleteImageList();
    // Without the icon resource an empty list of the same size takes its place, so that the label
    // images can still be added.
    m_pIcons->Create(c, c, ILC_COLOR32, 0, 8);
  }
  // Taken before the strip is added, since the labels' images start right behind the icons: with
  // 40 icons the hatched box is image 40 and the first label image 41.
  m_nLabelImageBase = m_pIcons->GetImageCount();
  VXPIP labels;
  CBitmap bitmap;
  if (DrawLabelImages(labels, c) && labels.GetBitmap(bitmap, nullptr, 0)) m_pIcons->Add(&bitmap, nullptr);
  // Half the icon size, rounded down: 16 gives 8.25 and so an indent of 8.
  SetIndent(static_cast<UINT>((c + 0.5) * 0.5));
  SetImageList(m_pIcons.get(), TVSIL_NORMAL);
}

// ---- loading

void CRKCollectionTreeCtrl::Load(CBitVector* pCountFilter) {
  CWaitCursor wait;
  ++m_nLoads;
  m_pCountFilter = pCountFilter;
  DeleteAllItems();
  // Both maps hold item handles, which mean nothing once the items are deleted.
  m_items.clear();
  m_firstItems.clear();
  if (m_pLoader) m_pLoader->ForgetGivenUp();
  if (!DatabaseOpen()) return;
  Guarded(
      [&] {
        // Must come before the insertion: IconOf computes the label icons from m_nLabelImageBase,
        // which is set in there.
        RebuildImageLists();
        CRKCollection* root = Engine()->CollectionManager().GetCollection(CollectionTreeManager::eTypeRoot);
        if (!root) return;
        // Held while InsertCollection walks the collection objects, and given back before the root
        // is expanded.
        VXCriticalSectionLock lock(&Engine()->CollectionManager().CriticalSection());
        InsertCollection(*root, TVI_ROOT);
        lock.Leave();
        if (HTREEITEM first = GetRootItem()) Expand(first, TVE_EXPAND);
      },
      __LINE__);
}

// Finds the label by its name, which is the collection's name too; no match gives the hatched box.
// Needs an engine, which Load has checked before it gets here.
int CRKCollectionTreeCtrl::LabelIcon(const CString& name) const {
  const std::vector<CRKEngine5::SLabelDef>& labels = Engine()->XMPGetLabelDefs();
  for (size_t i = 0; i < labels.size(); ++i)
    if (labels[i].Name == name) return m_nLabelImageBase + 1 + static_cast<int>(i);
  return m_nLabelImageBase;
}

int CRKCollectionTreeCtrl::IconOf(const CRKCollection& collection) const {
  const int id = collection.ID();
  if (id >= kCollectionTreeLabelFirst && id <= kCollectionTreeLabelLast) return LabelIcon(collection.Name());
  if (id >= kCollectionTreeRelationFirst && id <= kCollectionTreeRelationLast) {
    // Only a relation collection directly below the relation master gets the master icon; the
    // others in the range share the plain one.
    const VXGroupBase* parent = collection.Parent();
    return parent && parent->ID() == CollectionTreeManager::eTypeRelationMaster ? kCollectionTreeRelationMasterIcon
                                                                                 : kCollectionTreeRelationIcon;
  }
  COrvidaApp* app = CollectionTreeApp();
  if (id == CollectionTreeManager::eTypeProtected)
    return app && app->AreProtectedFilesShown() ? eIconProtectedShown : eIconProtectedHidden;
  CDBCollectionTree* table = app ? app->GetCollectionTree() : nullptr;
  return table ? table->GetImage(id) : 0;
}

// Inserts the collection and then, by recursion, everything below it, as the children need the
// handle of their parent. When an insertion fails, its whole branch is left out.
void CRKCollectionTreeCtrl::InsertCollection(const CRKCollection& collection, HTREEITEM hParent) {
  const int id = collection.ID();
  const int icon = IconOf(collection);
  COrvidaApp* app = CollectionTreeApp();
  const bool bold = id == CollectionTreeManager::eTypeProtected && !(app && app->AreProtectedFilesShown());
  const bool checks = (Options & eOptionCheckBoxes) != 0;
  TVINSERTSTRUCTW insert{};
  insert.hParent = hParent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
  // The tree asks for the text through OnGetDispInfo when it needs it. A changed name or count
  // therefore takes only an Invalidate and no new item.
  insert.item.pszText = LPSTR_TEXTCALLBACKW;
  insert.item.iImage = insert.item.iSelectedImage = icon;
  insert.item.lParam = static_cast<LPARAM>(id);
  insert.item.state = (bold ? TVIS_BOLD : 0) | (checks ? INDEXTOSTATEIMAGEMASK(eStateUnchecked) : 0);
  insert.item.stateMask = TVIS_BOLD | TVIS_STATEIMAGEMASK;
  const HTREEITEM item = InsertItem(&insert);
  if (!item) return;
  SItemData& record = m_items[item];
  // emplace does not overwrite, so for a collection that appears more than once ItemOfCollection
  // gives the item inserted first.
  m_firstItems.emplace(id, item);
  record.CollectionId = id;
  record.Flags = (collection.IsMutable() ? DWORD{eItemMutable} : 0u) | (!collection.Children().empty() ? DWORD{eItemHasChildren} : 0u);
  for (const VXGroupBase* child : collection.Children())
    InsertCollection(*static_cast<const CRKCollection*>(child), item);
}

// No reload and no recount is needed, because CountText applies the filter each time it builds a
// text.
void CRKCollectionTreeCtrl::SetCountFilter(CBitVector* pCountFilter) {
  m_pCountFilter = pCountFilter;
  Invalidate();
}

void CRKCollectionTreeCtrl::Reload(bool bKeepState) {
  CWaitCursor wait;
  CTreeItemStateMap states;
  // The state has to be saved before Load, which deletes the items it is read from.
  if (bKeepState) SaveViewState(states);
  Load(m_pCountFilter);
  if (bKeepState) RestoreViewState(states);
}

// ---- texts

CRKCollectionTreeCtrl::SItemData* CRKCollectionTreeCtrl::RecordOf(HTREEITEM hItem) {
  // A null handle finds nothing, because InsertCollection records no item without a handle.
  // OnLoaderMsg relies on this for collections that are not in the tree.
  const auto found = m_items.find(hItem);
  return found != m_items.end() ? &found->second : nullptr;
}

const CRKCollectionTreeCtrl::SItemData* CRKCollectionTreeCtrl::GetItemRecord(HTREEITEM hItem) const {
  const auto found = m_items.find(hItem);
  return found != m_items.end() ? &found->second : nullptr;
}

HTREEITEM CRKCollectionTreeCtrl::ItemOfCollection(int nCollectionId) const {
  const auto found = m_firstItems.find(nCollectionId);
  return found != m_firstItems.end() ? found->second : nullptr;
}

// The root and its direct children show their name alone, items further down also a count.
// Bookmarks and the protected files get a count wherever they stand.
bool CRKCollectionTreeCtrl::ShowsPlainName(HTREEITEM hItem, int nCollectionId) const {
  if (nCollectionId == CollectionTreeManager::eTypeBookmarks || nCollectionId == CollectionTreeManager::eTypeProtected)
    return false;
  const HTREEITEM first = GetRootItem();
  return hItem == first || GetParentItem(hItem) == first;
}

// The bare name, unlike GetDisplayText, which adds the count and may ask the loader for one.
CString CRKCollectionTreeCtrl::GetItemText(HTREEITEM hItem) const {
  const SItemData* record = GetItemRecord(hItem);
  CRKEngine5* engine = Engine();
  if (!record || !engine || !engine->IsOpen()) return CString();
  return engine->CollectionManager().GetCollectionName(record->CollectionId, false);
}

// A collection gone stale since it was counted is counted by the loader
// again, never here on the window's thread.
CString CRKCollectionTreeCtrl::CountText(const CString& name, SItemData& record) {
  CRKCollectionManager& manager = Engine()->CollectionManager();
  // Losing the mark sends the collection down the path below: it is queued, shows "(?)", and gets
  // its number back after OnLoaderMsg has set the mark again.
  if (record.CountKnown && manager.CollectionNeedsRecalc(record.CollectionId, false)) record.CountKnown = false;
  CString text;
  if (!record.CountKnown) {
    if (m_pLoader) m_pLoader->Enqueue(record.CollectionId);
    text.Format(u"%s (?)", name.GetString());
    return text;
  }
  CBitVector files;
  manager.GetCollectionOids(record.CollectionId, files);
  // Narrows the local set only. A collection of 1500 files of which the filter holds 1200 shows
  // 1200.
  if (m_pCountFilter) files &= *m_pCountFilter;
  VXNLSLocale locale;
  text.Format(u"%s (%s)", name.GetString(), locale.Number(static_cast<unsigned __int64>(files.Count()), 1024).GetString());
  return text;
}

CString CRKCollectionTreeCtrl::GetDisplayText(HTREEITEM hItem) {
  SItemData* record = RecordOf(hItem);
  CRKEngine5* engine = Engine();
  if (!record || !engine || !engine->IsOpen()) return CString();
  const CString name = engine->CollectionManager().GetCollectionName(record->CollectionId, false);
  // Without this a collection with no name would show as a lone count in brackets.
  if (name.IsEmpty()) return CString();
  if (ShowsPlainName(hItem, record->CollectionId)) return name;
  return CountText(name, *record);
}

void CRKCollectionTreeCtrl::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  auto* info = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR);
  TVITEMW& item = info->item;
  if (!(item.mask & TVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
  // Ends the text before the work starts, so that an exception caught by Guarded leaves an empty
  // text and not what happened to be in the buffer.
  item.pszText[0] = 0;
  Guarded(
      [&] {
        const CString text = GetDisplayText(item.hItem);
        // One character is kept for the closing zero: a buffer of 260 takes 259 characters and
        // longer texts are cut.
        const int length = std::min(text.GetLength(), item.cchTextMax - 1);
        std::copy_n(text.GetString(), length, item.pszText);
        item.pszText[length] = 0;
      },
      __LINE__);
}

// Only wParam 0 reports a counted collection, with its id in lParam. The repaint makes the tree
// ask for the texts again, and CountText then finds the count known.
LRESULT CRKCollectionTreeCtrl::OnLoaderMsg(WPARAM wParam, LPARAM lParam) {
  if (wParam != 0) return 0;
  if (SItemData* record = RecordOf(ItemOfCollection(static_cast<int>(lParam)))) record->CountKnown = true;
  Invalidate();
  return 0;
}

// ---- the window

BOOL CRKCollectionTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!CRKObjectTreeBase::Create(dwStyle | kWindowStyles, rect, pParentWnd, nID)) return FALSE;
  // OnCreate may have run the setup already while the base class made the window. The flag
  // prevents a second run, which would replace the loader.
  if (!m_bWindowSetUp) SetUpWindow();
  return TRUE;
}

int CRKCollectionTreeCtrl::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKObjectTreeBase::OnCreate(lpCreateStruct) == -1) return -1;
  SetUpWindow();
  return 0;
}

// Sets the flag, prepares the images and starts the loader, which is given this window's handle
// and therefore cannot be made earlier.
void CRKCollectionTreeCtrl::SetUpWindow() {
  m_bWindowSetUp = true;
  ApplyColorsAndImages();
  m_pLoader = std::make_unique<CRKCollectionTreeCtrlDelegate>(m_hWnd, Engine(), &CollectionTreeDatabaseReady);
  m_pLoader->BeginInvoke(-15, false);
}

void CRKCollectionTreeCtrl::OnDestroy() {
  ::KillTimer(m_hWnd, kReloadTimer);
  if (m_pLoader) {
    // The loader posts to this window, so its thread is stopped and waited for while the window
    // still exists.
    m_pLoader->KillAndWait(INFINITE);
    m_pLoader->WaitForThreadEnd(INFINITE);
  }
  CRKObjectTreeBase::OnDestroy();
}

// A Windows timer repeats until it is killed, so it is ended before the reload to make it fire
// once.
void CRKCollectionTreeCtrl::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kReloadTimer) {
    CRKObjectTreeBase::OnTimer(nIDEvent);
    return;
  }
  ::KillTimer(m_hWnd, kReloadTimer);
  Reload(true);
}

LRESULT CRKCollectionTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The loader's report is handled here, ahead of the base class and its message map.
  if (message == CRKCollectionTreeCtrlDelegate::Message()) return OnLoaderMsg(wParam, lParam);
  return CRKObjectTreeBase::WindowProc(message, wParam, lParam);
}

// ---- application events

void CRKCollectionTreeCtrl::ShowProtectedLook(HTREEITEM hItem) {
  COrvidaApp* app = CollectionTreeApp();
  const bool shown = app && app->AreProtectedFilesShown();
  const int icon = shown ? eIconProtectedShown : eIconProtectedHidden;
  SetItemImage(hItem, icon, icon);
  SetItemState(hItem, shown ? 0 : TVIS_BOLD, TVIS_BOLD);
}

// Returns 0 for every event, handled or not, and also when the handling threw, since Guarded
// swallows the exception.
int CRKCollectionTreeCtrl::OnAppEvent(const SAppEvent& event) {
  Guarded(
      [&] {
        // Setting a timer with the same id again restarts it. A burst of events thus ends in one
        // reload, kReloadDelay after the last of them, and not in one for each.
        const auto startReload = [this] {
          if (m_hWnd) ::SetTimer(m_hWnd, kReloadTimer, kReloadDelay, nullptr);
        };
        switch (event.m_nType) {
          case eAppEventSettingsChanged: ApplyColorsAndImages(); break;
          case eAppEventDatabaseOpened:
            // What was asked for before the database was ready is counted now.
            if (m_pLoader) m_pLoader->Wake();
            Invalidate();
            break;
          case eAppEventEngine: {
            const VXEvent* engineEvent = event.m_pEvent;
            if (!engineEvent || engineEvent->Major() != kCollectionTreeEngineGroup || !DatabaseOpen()) break;
            CRKCollectionManager& manager = Engine()->CollectionManager();
            const UINT code = engineEvent->Minor();
            if (code == kCollectionTreeChanged) {
              const int id = static_cast<int>(engineEvent->Data1());
              // A change to a collection the manager does not find is ignored.
              if (!manager.GetCollection(id, true)) break;
              const bool runtime = std::find(std::begin(kCollectionTreeRuntimeParents),
                                             std::end(kCollectionTreeRuntimeParents), id) != std::end(kCollectionTreeRuntimeParents);
              if (runtime)
                startReload();
              else
                Invalidate();
            } else if (code == kCollectionTreeRelationDefs || code == kCollectionTreeRelationDefsRemoved) {
              // Brings the relation collections up to date first, as the reload builds its items
              // from what the manager holds.
              manager.CollectionRecalc(CollectionTreeManager::eTypeRelationRoot);
              startReload();
            } else if (code == CRKEngine5::kEventLabelDefs || code == kCollectionTreeLabelsRebuilt) {
              // A plain repaint would not do for labels: the reload goes through Load, which also
              // redraws the label images and assigns the icons anew.
              startReload();
            }
            break;
          }
          case eAppEventProtectedFiles:
            // The tree may hold no such item, for instance while no database is open; then there
            // is only the repaint.
            if (HTREEITEM item = ItemOfCollection(CollectionTreeManager::eTypeProtected)) ShowProtectedLook(item);
            Invalidate();
            break;
          default: break;
        }
      },
      __LINE__);
  return 0;
}
