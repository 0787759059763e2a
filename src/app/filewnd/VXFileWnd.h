#pragma once
// VXFileWnd: the central view of the program: one window that shows a set
// of files of the database (a folder, a category, a collection, a timeline
// node or a query result) as thumbnails or grid rows, with focus, multiple
// selection and a paused state, and tells the side panes of the database
// view what changed. A container (VXFileWndContainerBase) makes it, owns it
// and outlives it; the window reaches the panes through that container's
// database view.
//
// This file holds the class, its data model, construction and destruction,
// emptying (Clear), the pause and the side-pane notices (VXFileWnd.cpp),
// its settings handler CProperties (VXFileWndProperties.cpp), its
// layouts with each view's stored position (VXFileWndLayouts.cpp), the
// find bar (VXFileWndFind.cpp), the sort presets and the custom order
// (VXFileWndSort.cpp), and its events, activation and timers
// (VXFileWndEvents.cpp).
//
// User-interface thread only. The preloader and the find worker run their
// own threads and share nothing with the window but their own queues and
// results; the destructor stops and waits for both before it frees
// anything. Items, groups and rows belong to the window: Clear deletes
// them, and nothing keeps a pointer into them past it (the pending pane
// notice drops its file first).
//
// Error rule: every exception inside Clear, the destructor and the other
// operations here is caught where it happens, logged with this source's
// name and line ("..." for an unknown one) and dropped; the operation goes
// on with its next step.
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/VXProperty.h"
#include "base/VXPropertyHandler.h"
#include "engine/query/RKQueryBase.h"
#include "src/app/filewnd/VXFileWndConfig.h"
#include "src/app/filewnd/VXFileWndFileIndex.h"
#include "src/app/filewnd/VXFileWndGroup.h"
#include "src/app/filewnd/VXFileWndReadyThumbs.h"
#include "src/app/filewnd/VXFileWndRowTable.h"
#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "win32/Geometry.h"
#include "win32/ShellDrop.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CFileWndFindDelegate;
class VXPropertyEditorDlg;
struct SAppEvent;
class CRKBusyOverlayWnd;
class CRKCatFile5;
class CRKEngine5;
class CRKFileGroup;
class CRKQuery;
class CRKSortDefinition;
class CRKSorter;
class CRKThumbTip;
class CRKVarContext;
class CThumbCache;
class CCmdUI;
class CMenu;
class VXFileWndFilter;
class VXFileWndGroupOrder;
class VXFileWndElementNotice;
class CDC;
class CScrollBar;
class VXDataSource;
class VXPIP;
class CXTPControlComboBox;
class CXTPControlSlider;
class VXDragDropData;
class VXEvent;
class VXDropTarget;
class VXFileGroupPaintManager;
class VXFileWndCaption;
class VXFileWndContainerBase;
class VXFileWndDropTarget;
class CXTPToolBar;
class CXTPControls;
class VXFileWndHeaderCtrl;
class VXFileWndItem;
class VXFileWndPane;
class VXFileWndPreloader;
class VXGUIScrollTip;
class VXRMHotKeyManager;

namespace plat::ui {
struct WindowMapPart;
}

class VXFileWnd : public CRKCommandBarsSiteBase {
 public:
  // ---- the settings (VXFileWndProperties.cpp)
  // Three containers: 0 per view in the database's store, 1 the colours and
  // 2 the mouse behaviour in the user's store, shared by every file window.
  class CProperties : public VXPropertyHandler {
   public:
    enum EContainer : int { eContainerView = 0, eContainerColors = 1, eContainerUI = 2 };
    // The internal (per-view) properties.
    enum EInternal : int {
      ePropLayoutId = 10000,
      ePropSortName = 10020,
      ePropSortDescending = 10021,
      ePropRememberLayout = 10050,
      ePropGroupLevels = 10100,
      ePropShowGroups = 10110,
      ePropFlatten = 10120,
      ePropPauseCount = 11000,
    };
    // A few of the look's ids the window itself reads.
    enum ELook : int { ePropBackColor = 10, ePropTextColor = 11, ePropHighlightAdjust = 20, ePropLabelBlend = 25 };
    static constexpr const char16_t* kKeyColors = u"filewnd.config.global";
    static constexpr const char16_t* kKeyUI = u"filewnd.config.global.ui";

    CProperties();
    // Every template, the containers' names, every default (see the .cpp).
    void BuildSchema();
    // The per-view container's key: the live workspace, 0 and the view id
    // (8 in its place for a query result).
    static CString ViewKey(int viewKeyId);
    // Each container from its store; a missing or unreadable key leaves
    // the defaults. False when any container was not read.
    bool LoadContainers(int viewKeyId);
    // The container under its key (containers 1 and 2 in the user's store,
    // 0 in the database's); false when it could not be written.
    bool StoreContainer(int container, int viewKeyId);
    bool GetBool(int id, bool fallback) const;
    __int64 GetInt(int id, __int64 fallback) const;
    COLORREF GetColor(int id, COLORREF fallback) const;

   private:
    void RegisterInternalTemplates();
    void RegisterLookTemplates();
    void SetInternalDefaults();
    void SetLookDefaults();
  };

  // Content kinds of the shown set.
  enum EKind : int {
    eKindNone = 0,
    eKindTreeNode1 = 1,
    eKindTreeNode2 = 2,
    eKindTreeNode3 = 3,
    eKindFolder = 4,
    eKindCategory = 5,
    eKindCollection = 6,
    eKindTimeline = 7,
    eKindQuery = 8,
  };
  // The pane mask of NotifyPanes.
  enum EPaneBits : DWORD {
    ePaneMetadata = 0x1,
    ePaneHistory = 0x2,
    ePanePreview = 0x4,
    ePaneFilter = 0x8,
    ePaneVersions = 0x10,
    ePaneStacks = 0x20,
    ePaneCategories = 0x40,
    ePaneMap = 0x80,
    ePaneChart = 0x100,
    ePaneAttributes = 0x200,
    ePaneHTML = 0x3C00,  // any of the four bits tells all four HTML panes
    ePanesAll = 0x3FFF,
    ePanesSelection = 0x3E49,  // the selection changed by keyboard or mouse
    ePanesEmptied = 0x3FF7,    // the window was emptied
  };
  // Timers.
  static constexpr UINT_PTR kTimerStatusFile = 13, kTimerNotifyPanes = 15;
  static constexpr UINT kStatusFileDelay = 200, kNotifyPanesDelay = 500;
  // The status bar's panes of the focused file follow the window's first
  // paint after the focus moved (a timer's message comes after the
  // repaints the input asked for); a burst of moves shows the last file once.
  static constexpr UINT_PTR kTimerFocusedFile = 22;
  static constexpr UINT kFocusedFileDelay = 10;  // the shortest timer
  static constexpr UINT_PTR kTimerFindRestart = 8, kTimerFindFocus = 10;
  static constexpr UINT kFindFocusDelay = 500;
  // Going to a version's master runs from this timer, after the command.
  static constexpr UINT_PTR kTimerGotoMaster = 18;
  static constexpr UINT kGotoMasterDelay = 50;
  // The engine's custom-order context of a kind; -1 for none.
  static int CustomOrderContext(int kind);

  // The pending pane notice.
  struct SPendingNotify {
    const CRKCatFile5* pFile = nullptr;  // into m_items; dropped by Clear
    DWORD nMask = 0;
    short nValue = 0;
    signed char nExtra = 0;
  };
  // The view position kept across a reload of the same object.
  struct SSavedView {
    DWORD nKind = 0;  // the layout's kind
    UINT nRefId = 0;
    UINT nTopRow = 0;
    UINT nHPos = 0, nHMax = 0, nVPos = 0, nVMax = 0;
    std::vector<UINT> selected;
    std::vector<size_t> selectedAt;  // the selected items' places in the order, ascending
    std::vector<UINT> visible;  // every item's file, in display order (kept only with a focused file)
    UINT nFocusFile = 0, nFocusGroup = 0;
    void Reset() { *this = SSavedView(); }
  };
  // Marks every group of a file-group tree that holds none of the files as
  // excluded (flag bit 0).
  class CFEGFunctorApplyFilter : public VXGroupBase::CFEGFunctor {
   public:
    explicit CFEGFunctorApplyFilter(const CBitVector& files) : m_files(files) {}
    bool operator()(VXGroupBase* group) override;

   private:
    const CBitVector& m_files;
  };
  typedef CRKQueryBase::CResultSet::SResultEntry SResultEntry;
  // Where a test may make the load throw (eProbeGroupsOrdered: a grouped
  // load's groups were put in order at once).
  enum ELoadProbe : int { eProbeBuildStart, eProbeFlatEntry, eProbeGroup, eProbeClosing, eProbeGroupsOrdered };
  typedef VXFileWndGroup::SRow SRow;

  VXFileWnd(int viewId, VXFileWndContainerBase* container);
  ~VXFileWnd() override;
  // The container that made the window.
  VXFileWndContainerBase* GetContainer() const { return m_pContainer; }

  // ---- loading a file set (VXFileWndLoad.cpp)
  // Shows the group tree (copied) as the kind and reference; flat lists
  // every file in one group. sameRef keeps top row, selection and focus.
  bool LoadGroup(CRKFileGroup* group, int kind, bool flat, UINT refId, bool applyFilter, bool sameRef);
  // The same with the group taken over rather than copied. files, when
  // given, is the whole tree's set of files, which the caller had at hand:
  // taken (moved from) instead of gathered again from the groups' lists.
  bool LoadGroup(std::unique_ptr<CRKFileGroup> group, int kind, bool flat, UINT refId, bool applyFilter,
                 bool sameRef, CBitVector* files = nullptr);
  // A query result as kind 8: one group per original, named by its path.
  bool LoadQuery(const CRKQuery& query, int refId);
  // The last load again, the view kept; false always.
  bool Reload(bool applyFilter);
  void SortFileIds(std::vector<UINT>& ids, UINT oid);
  void SortResults(std::vector<SResultEntry>& entries, UINT oid);
  // Takes every waiting key-down of the window; true (with a beep) at an Escape.
  bool IsEscapePending();
  // The database view's filter pane has an active filter; its query needs
  // the unfiltered set (the caption bar then shows no filter).
  bool IsFilterActive() const;
  bool FilterNeedsFullSet() const;
  bool IsFilterPaneOpen() const;
  // The filter of the filter pane's panel while it works on this window's
  // container, else null.
  VXFileWndFilter* GetFilterPanel() const;
  // The sort the window shows by: the one named in its settings, else the engine's default.
  bool GetSortDefinition(CRKSortDefinition& definition) const;
  static int SortStoreId(int kind);
  void SaveViewPosition(SSavedView& saved) const;
  void RestoreViewPosition(const SSavedView& saved);
  bool IsLoading() const { return m_bLoading; }
  bool IsRedrawOn() const { return m_bRedrawOn; }
  bool IsFilterPending() const { return m_bFilterPending; }
  bool IsCancelled() const { return m_bCancel; }
  // The user resumed a paused display: the next load ignores the file count.
  bool IsResumed() const { return m_bResumed; }
  // ---- selection and focus (VXFileWndSelection.cpp; every change repaints)
  void ClearSelection();
  // The focus flag off everywhere (the anchor m_nFocus stays); the focused
  // file is kept as the last one; with notify the panes hear of it.
  void ClearFocus(bool notify);
  void SetItemSelected(VXFileWndItem* item, bool select, bool clearOthers);
  // The focus to the item alone, which becomes the anchor; with extra the
  // panes are told with that flag, deferred. Nothing when already focused.
  void SetFocusItem(int index, bool focus, bool extra);
  // Items' selection or focus change: the cells that show of those changed
  // (before or after the change) are painted again, and the group headers
  // that show (their counts of selected files); not the rest of the page.
  void InvalidateShownStates(const std::function<bool(const VXFileWndItem&)>& changed);
  // Selects exactly the items of the files (a hidden version's master or
  // collapsed stack member's top in its place for focusFile) and focuses
  // focusFile's item; how many items were selected.
  size_t SelectFileIds(const std::vector<UINT>& ids, UINT focusFile = 0);
  // The focus one item on, wrapping at both ends.
  void MoveFocus(bool forward, bool select, bool keepSelection, bool ensureVisible);
  // In display order; with addFocused the focused item last when not selected.
  void GetSelectedItems(std::vector<VXFileWndItem*>& items, bool addFocused) const;
  void FindItemsOfFile(UINT fileId, std::vector<VXFileWndItem*>& items) const;
  void GetAllFileIds(CBitVector& ids, bool excludeHidden) const;
  void GetShownFileIds(CBitVector& ids, bool excludeHidden) const;
  UINT GetFocusedFileId() const;
  VXFileWndItem* GetFocusedItem() const;
  VXFileWndItem* GetItem(int index) const;
  int GetItemIndex(const VXFileWndItem* item) const;
  int GetFirstSelectedIndex() const;
  int GetLastSelectedIndex() const;
  // A file is selected, and the first in display order may be changed
  // (online, present and writable on disk).
  bool IsFirstSelectedChangeable() const;
  // The focused item, else the first selected, else the top row's first cell.
  VXFileWndItem* GetCurrentItem() const;
  // 1 a stack member, 2 a file with versions, else 0.
  int GetFocusedRelationState() const;
  // The focused item's stack or version set, sorted; false when none.
  bool GetFocusedSetFiles(std::vector<UINT>& ids);
  // The items of a removed file out of the window. During a file-operation
  // batch the layout waits (m_nPendingLayout) and the rows are read with
  // their bounds checked until it runs.
  void RemoveFileItems(const std::vector<VXFileWndItem*>& items);
  bool IsLayoutPending() const { return m_nPendingLayout != 0; }
  bool IsDragging() const { return m_bDragging; }
  // The drag itself (a test records the source instead of running a drag).
  void SetDragRunnerForTesting(std::function<DROPEFFECT(VXDataSource&)> runner) { m_dragRunner = std::move(runner); }
  // Runs at the named points of a load (a test throws from it).
  void SetLoadProbeForTesting(std::function<void(int)> probe) { m_loadProbe = std::move(probe); }

  // Empties the window; keepGroup keeps the loaded file group.
  void Clear(bool keepGroup);
  // Paused by count, or the container is locked (the user's pause).
  bool IsDisplayPaused() const;
  void SetPaused(bool paused);
  // The caption bar now, or after its timer when deferred; the focused
  // file reaches the status bar after timer 13 either way.
  void UpdateCaption(bool deferred);
  // Tells the panes of the database view, by the mask's bits, that the
  // focus or selection changed; deferred notices within 500 ms merge.
  void NotifyPanes(const CRKCatFile5* file, DWORD mask, short value, signed char extra, bool deferred);
  // The key items of the root groups named key (all for null) read again.
  void RefreshGroupItems(LPCWSTR key);
  // The new marks of the files shown at once, without a reload: the
  // selected items (display order, the focused one not added), or every
  // item, read their icon states again at their next paint, and the whole
  // client area is repainted with erase.
  void RefreshItems(bool selectedOnly);
  // The selected items read their texts, rating and label again at the
  // next paint, which is asked for: a command changed them, and the
  // catalogue's event of the change comes a dispatch interval later.
  void RereadSelectedItems();
  // The rating a toggle of the selection to `rating` gives (0 when every
  // selected item shows it already) shown on the selected items at once and
  // painted, then written by `write`: its items read themselves again when
  // it succeeds; when it fails they show their old stars again and the
  // window beeps.
  void ToggleShownSelectionRating(double rating, const std::function<bool()>& write);
  // Every group header item that shows the file (any file for 0) reads its
  // state and relations again and is laid out anew; then the window repaints.
  void RefreshHeaderItems(UINT fileId);
  bool IsActive() const { return m_bActive; }

  // ---- what the container and the panes read
  int GetViewId() const { return m_nViewId; }
  int GetKind() const { return m_nKind; }
  UINT GetRefId() const { return m_nRefId; }
  // The view id of the settings and view-state keys (8 for a query result).
  int GetViewKeyId() const { return m_nKind == eKindQuery ? eKindQuery : m_nViewId; }
  CProperties& GetSettings() { return m_settings; }
  // The items in display order; indexing one makes it (VXFileWndItemList.h).
  const VXFileWndItemList& GetItems() const { return m_items; }
  const std::vector<VXFileWndGroup*>& GetGroups() const { return m_groups; }
  VXFileGroupPaintManager* GetPaintManager() const { return m_pGroupPaintManager.get(); }
  const VXFileWndRowTable& GetRows() const { return m_rows; }
  const CBitVector& GetHidden() const { return m_hidden; }
  int GetFocus() const { return m_nFocus; }
  UINT GetLastFocusFile() const { return m_nLastFocusFile; }
  CRKFileGroup* GetFileGroup() const { return m_pGroup; }
  // The selected files' ids in display order, each once (none while
  // paused); with addFocused the focused file last when missing.
  void GetSelectedFileIds(std::vector<UINT>& ids, bool addFocused = false) const;
  const SPendingNotify& GetPendingNotify() const { return m_pendingNotify; }
  CRKVarContext* GetVarContext() const { return m_pVarContext.get(); }
  CFileWndFindDelegate* GetFindDelegate() const { return m_pFindDelegate.get(); }
  VXFileWndPreloader* GetPreloader() const { return m_pPreloader.get(); }
  CRKThumbTip* GetThumbTip() const { return m_pThumbTip.get(); }
  VXGUIScrollTip* GetScrollTip() const { return m_pScrollTip.get(); }
  VXFileGroupPaintManager* GetGroupPaintManager() const { return m_pGroupPaintManager.get(); }

  // ---- layouts and the view state (VXFileWndLayouts.cpp)
  static constexpr const char16_t* kKeyLayouts = u"filewnd.config.layouts";
  static constexpr const char16_t* kPresetLayouts = u"system.rkfwl";
  static constexpr UINT kCmdLayoutFirst = 45723, kCmdLayoutLast = 45752;  // ID_FILEWND_LAYOUT_ITEM_1 .. 30
  static constexpr UINT_PTR kTimerZoomEnd = 3, kTimerZoomStore = 9;
  static constexpr UINT kZoomEndDelay = 200, kZoomStoreDelay = 1000;
  // The user's list, else the installed presets, else the built-in set:
  // never empty. A source that cannot be read is logged and passed over.
  static void LoadLayouts(std::vector<VXFileWndLayout>& list);
  // False (logged) when the list could not be written.
  static bool StoreLayouts(const std::vector<VXFileWndLayout>& list);
  // The layout at the index of the list (0 for one outside it), the focus kept in view.
  void SelectLayout(int index);
  // The zoom slider at position of 0..rangeMax; false when the size stayed.
  bool Zoom(int position, int rangeMax);
  // Ctrl and the wheel: the slider a step on per notch, then Zoom.
  void ZoomByWheel(short zDelta);
  // The tool bar's slider shows the layout's size (the layout's step 10).
  void UpdateZoomSlider();
  CXTPControlSlider* GetZoomSlider() const;
  bool IsZooming() const { return m_tZoomChanged != 0; }
  const VXFileWndLayout& GetLayout() const { return m_layout; }
  int GetLayoutIndex() const { return m_nLayoutIndex; }
  int GetTopRow() const { return m_nTopRow; }
  // How many times the content was faded in.
  int GetFadeCount() const { return m_nFades; }
  // The top row, the focused file and the layout of this view of the shown object.
  void StoreViewState();
  void RestoreViewState();
  // The view-state key of the suffix ("i", "f", "lr", "lid").
  CString ViewStateKey(LPCWSTR suffix) const;
  // Selects the item alone and gives it the focus; the panes hear of both.
  void FocusItem(int index);

  // ---- layout, scrolling and painting (VXFileWndRows.cpp)
  static constexpr UINT_PTR kTimerThumbRetry = 5, kTimerFastScroll = 6, kTimerResize = 7, kTimerFadeIn = 11;
  static constexpr UINT_PTR kTimerPreloadDown = 16, kTimerPreloadUp = 17, kTimerPendingSelection = 20;
  static constexpr UINT_PTR kTimerReadyThumbs = 23;
  // After a paint, the pages next to it made ready in steps of at most
  // kReadyStepMs, each a kReadyStepDelay after the one before.
  static constexpr UINT kReadyThumbsDelay = 15, kReadyStepDelay = 1;
  static constexpr ULONGLONG kReadyStepMs = 3;
  static constexpr UINT kThumbRetryDelay = 100, kThumbQuickDelay = 200, kFastScrollTick = 50, kResizeDelay = 500;
  static constexpr UINT kPreloadDelay = 100, kPendingSelectionDelay = 500;
  static constexpr ULONGLONG kFastScrollPaintMs = 100;
  // Commands of the selection and the groups.
  static constexpr UINT kCmdSelectAll = 57642, kCmdSelectInvert = 45325, kCmdSelectGroup = 45503;
  static constexpr UINT kCmdCollapseAll = 45680, kCmdCollapseAllButThis = 45681, kCmdExpandAll = 45682;
  static constexpr UINT kCmdShowGroupsFlatten = 45688;
  enum EPreload : int { ePreloadUp = 1, ePreloadDown = 2 };
  // Hit elements of a row: none, header parts, the header's key item, cell parts.
  enum EElement : int { eElemNone = 0, eElemHeader = 1, eElemHeaderText = 2, eElemKeyItem = 3, eElemCellFrame = 4, eElemCell = 5 };
  // Lays everything out again over the client area (the hover cleared, the
  // last page full, the focused row in view).
  void RecalcLayout(bool prepareItems);
  void UpdateScrollBars();
  // Drawable rows from the top row on that fit whole; the y reached.
  int CountVisibleRows(int* bottom = nullptr) const;
  // The top row moves just as far as needed to show the row.
  void EnsureRowVisible(int row);
  void ScrollToGroup(const VXFileWndGroup* group);
  void ReapplyLayout();
  // A drawable row from the top row on holds the point (client coordinates).
  bool HitTestRow(const CPoint& point, int& row) const;
  // The element of the row under the point and the cell's index in m_items (or -1).
  int HitTestElement(const CPoint& point, int row, int& item) const;
  // Every row; with only, the rows that reach into it (client coordinates)
  // and a row on either side, for what a row draws beyond its band.
  void DrawContent(CDC* dc, const CRect* only = nullptr);
  // One cell (item) or the whole row again on the window.
  void RedrawRow(bool animate, int row, VXFileWndItem* item);
  void FadeInContent();
  // The fade after an expansion or collapse, unless a paint since the
  // notice already shows what the layout makes.
  void FadeInChangedContent();
  bool m_bPaintedSinceFadeAsked = false;
  UINT m_nPaintedLayout = 0;  // the layout generation the last paint drew
  int m_nFades = 0;
  // The item's thumbnail from the cache; false while zooming or when none
  // is ready (a retry follows 100 ms later).
  bool GetItemThumbnail(VXFileWndItem* item, VXPIP& image, bool* quick, bool* pending = nullptr);
  // The same thumbnail lent to use where the cache keeps it; false, use not
  // called, when the cache holds none ready (GetItemThumbnail then decides).
  bool UseItemThumbnail(VXFileWndItem* item, const std::function<void(const VXPIP& image, bool opaque)>& use);
  // The same thumbnail ready to copy (VXFileWndReadyThumbs), made from
  // the cache's image when none is ready for it; null when the cache holds
  // none ready or it is not opaque (UseItemThumbnail then decides).
  const VXFileWndReadyThumb* ReadyItemThumbnail(VXFileWndItem* item);
  // made (may be null): whether it was made now.
  const VXFileWndReadyThumb* ReadyThumbnailOf(CThumbCache& cache, UINT fileId, const CSize& size, DWORD flags,
                                              bool* made = nullptr);
  // Room for the cells of the page shown and of the pages on either side.
  void SizeReadyThumbnails();
  // One step of the work after a frame: the cells of the page shown, the
  // next page's and the previous page's thumbnails made ready (a file the
  // cache lacks prepared first, from its stored record); stops early for
  // input waiting. True while work is left.
  bool PrepareReadyThumbnails();
  bool IsItemWaitingForUpdate(const VXFileWndItem& item) const;
  // The item's file's shell icon (fetched once).
  HICON GetItemIcon(VXFileWndItem* item);
  void PreloadThumbnails(int direction);
  void BuildHeaderColumns();
  // The thumbnail size the cache is asked for.
  CSize ThumbnailSize() const;
  // Where a cell's thumbnail goes (in the cell's own coordinates).
  CRect ThumbRect(const CRect& cell) const;
  bool IsGroupVisible(const VXFileWndGroup* group) const;
  bool IsRowDrawable(int row) const;
  // The row's items as indexes into its group's items, [first, end), within them.
  bool RowItemRange(int row, int& first, int& end) const;
  // Each file's cell that shows, as "tile" with the file's name, for the
  // map of shown windows.
  std::vector<plat::ui::WindowMapPart> MappedTiles() const;
  const CRect& GetContentRect() const { return m_rcContent; }
  int GetHScroll() const { return m_nHScroll; }
  int GetHoverItem() const { return m_nHoverItem; }
  int GetHoverRow() const { return m_nHoverRow; }
  VXFileWndGroup* GetTopRowGroup() const;
  VXFileWndGroup* GetFocusedGroup() const;
  VXFileWndGroup* GetItemGroup(const VXFileWndItem* item) const;
  // The x ranges of the grid's leading and rating columns.
  const CPoint& GetLeadingRange() const { return m_ptLeadingRange; }
  const CPoint& GetRatingRange() const { return m_ptRatingRange; }

  // ---- creation, configuration and the workspace (VXFileWndCreate.cpp)
  class SSTip;  // the scroll tip (VXFileWndScrollTip.h)
  // The tool bar is kToolBarId with the find bar's and the sort list's ids (above).
  static constexpr UINT kToolBarResource = 40113, kHotKeysMenu = 40091;
  static constexpr UINT kCmdLayoutSelect = 45666, kCmdLayoutConfigure = 45667, kCmdLayoutRemember = 45668;
  static constexpr UINT kCmdConfigure = 45669, kCmdSortOrder = 45671, kCmdSortOrderDescending = 45672;
  static constexpr UINT kCmdCustomSplit = 45673, kCmdZoom = 45683, kCmdGroupDisplay = 45684;
  static constexpr int kZoomMin = 5, kZoomMax = 100;
  // A wheel notch with Ctrl moves a grid layout's slider by this much of 100.
  static constexpr int kZoomWheelGridStep = 10;
  static constexpr int kAppEventSharedSettings = 36;
  // Stores the find mode, the layout and the per-view settings with the
  // workspace, and the built-in layouts once when the store has none.
  virtual void OnStoreWorkspaceData();
  // The configuration with its preview on Apply: the backup, the property
  // editor dialog, then OK (stored, every other window told by event 36)
  // or Cancel (the backup back). Its layout is kept under this name.
  static constexpr const char16_t* kConfigureSettingsName = u"filewnd.conf";
  void Configure();
  // What the configuration runs in place of the dialog's DoModal.
  void SetConfigureRunnerForTesting(std::function<INT_PTR(VXPropertyEditorDlg&)> runner) {
    m_configureRunner = std::move(runner);
  }
  void BeginConfigure();
  void EndConfigure(bool ok);
  bool IsConfiguring() const { return m_pConfigBackup != nullptr; }
  // The layout editor the same way: live previews of WM_APP + 2, then OK
  // (the list stored, chosenId selected) or Cancel (the layout before).
  void EditLayouts();
  void BeginEditLayouts();
  void EndEditLayouts(bool ok, const std::vector<VXFileWndLayout>& list, const CString& chosenId);
  // The layout's sort preset becomes the current one (a reload follows
  // unless the window is being created).
  void SelectLayoutSortPreset();
  // The caption bar's text; empty while there is none.
  CString GetCaptionText() const;
  VXFileWndCaption* GetCaption() const { return m_pCaption.get(); }
  SSTip* GetSSTip() const;
  VXFileWndHeaderCtrl* GetHeader() const { return m_header.get(); }
  VXFileWndDropTarget* GetFileDropTarget() const;
  // The thumbnail tip's filter, then the window's hot keys for the main
  // window while the window has the focus. (Commands route as usual: the
  // caption bar, which would see them first, has no commands of its own.)
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The preloader in its place, as OnCreate starts it (tests).
  void SetPreloaderForTesting(std::unique_ptr<VXFileWndPreloader> preloader);
  // Without the ready thumbnails (false) every paint draws from the
  // cache's images as before, and what was ready is dropped.
  void UseReadyThumbnailsForTesting(bool use);
  // How many thumbnails are ready, and how many paints of a cell found theirs ready / made it.
  size_t ReadyThumbnailCountForTesting() const { return m_readyThumbs.Count(); }
  size_t ReadyThumbnailsFoundForTesting() const { return m_nReadyFound; }
  size_t ReadyThumbnailsMadeInPaintForTesting() const { return m_nReadyMadeInPaint; }
  // Whether the work after the last frame is still to be done (its timer set).
  bool IsReadyWorkPendingForTesting() const { return m_bReadyWorkPending; }
  // ---- what the drop target asks the window (VXFileWndDropTarget.cpp)
  // The item under the point (client coordinates) and its rectangle there.
  VXFileWndItem* DropItemAt(CPoint point, CRect* itemRect) const;
  // The object id of the group of the first shown row from the top row on.
  UINT DropFirstVisibleGroupOid() const;
  // The gap between two cells of a thumbnail layout.
  int DropCellSpacing() const;
  // The sort shown is a custom order.
  bool IsCustomOrderShown() const;

  // ---- the find bar (VXFileWndFind.cpp)
  static constexpr UINT kToolBarId = 502;
  static constexpr UINT kIdFindBox = 45692;          // ID_FILEWND_SEARCHBAR_COMBO
  static constexpr UINT kIdFindStartStop = 45693;    // ID_FILEWND_SEARCHBAR_STARTSTOP
  static constexpr UINT kIconFindRunning = 45696;
  static constexpr UINT kIdSortPresets = 45721;      // ID_FILEWND_SORT_PRESETLIST
  static constexpr UINT kCmdSortPresetEdit = 45006;  // ID_DB_SORT_PRESETS, the list's last entry
  static constexpr const char16_t* kKeyFindHistory = u"filewnd.findlru";
  static constexpr const char16_t* kKeyFindMode = u"filewnd.settings.findmode";
  static constexpr const char16_t* kKeyFindOperator = u"filewnd.settings.findop";
  static constexpr int kFindHistoryMax = 20;  // kept before a new text goes on top
  static constexpr UINT kFindTypingDelay = 250, kFindRestDelay = 1500, kFindEmptyRestDelay = 500;
  static constexpr UINT kFindBusyAbove = 200;  // items shown before the find shows the busy overlay
  // The find box's text changed (typing restarts the delay).
  void OnFindTextChanged() { ApplyFind(false); }
  // Takes the find box's text and starts the delayed find; forced restarts
  // it for an unchanged text and without the typing delay.
  void ApplyFind(bool forced);
  // The text on top of the find history, once, and the history stored.
  void AddFindHistory(const CString& text);
  // The start/stop button: a running find stops, else the text is cleared first.
  void OnFindStartStop();
  // A running find ends (waited for) and the shown set reloads after timer 4.
  void StopFind();
  // The find worker's message: lParam 1 when a result is ready.
  LRESULT OnFindResult(WPARAM wParam, LPARAM lParam);
  // The worker holds a result, and it is the one of the last applied text.
  bool IsFindResultCurrent() const;
  const CString& GetFindPattern() const { return m_strFindPattern; }
  bool IsFindPending() const { return m_bFindPending; }
  DWORD GetFindMode() const { return m_nFindMode; }
  void SetFindMode(DWORD mode, int op) { m_nFindMode = mode, m_nFindOperator = op; }
  int GetFindOperator() const { return m_nFindOperator; }
  // Tool bar 502 and its controls; null while they are not there.
  CXTPToolBar* GetToolBar() const;
  CXTPControlComboBox* GetFindBox() const;
  CXTPControlComboBox* GetSortPresetList() const;

  // ---- sort presets and the custom order (VXFileWndSort.cpp)
  // Rebuilds the list (custom orders first, in brackets) and selects name.
  void FillSortPresets(const CString& name);
  // The sort list's choice changed.
  void OnSortPresetSelected();
  bool IsCustomOrder() const { return m_bCustomOrder; }
  // The payload's files dragged before (or after) the target item inside
  // its group, stored as the group's custom order; false (nothing changed)
  // outside a custom order.
  bool ResortItems(int target, bool after, const VXDragDropData& payload);
  // The focused item's group in its shown order becomes its custom order;
  // with two or more selected files whose first is in the stored order
  // already, the others move right behind it there instead. A reload
  // follows on timer 4. False, nothing stored, for a kind without a store,
  // without focus or without the focused item's group.
  bool StoreShownOrder();

  // ---- events, activation and timers (VXFileWndEvents.cpp)
  static constexpr UINT_PTR kTimerReloadView = 2, kTimerReload = 4, kTimerChangedFolders = 12,
                            kTimerAttributes = 14, kTimerRefreshAll = 19, kTimerCollection4 = 21;
  static constexpr UINT kReloadViewDelay = 500, kFindReloadDelay = 100, kReloadDelay = 500,
                        kSortReloadDelay = 100, kChangedFoldersDelay = 2000, kAttributesDelay = 500,
                        kRefreshAllDelay = 500, kCollection4Delay = 500;
  // Marks this file window as the active one (or not); an activation
  // reloads when asked or when a reload is pending.
  virtual void SetActive(bool active, bool reload = false);
  virtual void OnAppEvent(const SAppEvent& event);
  virtual void OnSettingsChanged();
  // The shared look and behaviour of every file window read again.
  void ReloadGlobalConfig();
  // The filter panel's notice ("CFilterContainerWndMsg").
  void OnFilterNotify(int code, int value);
  // Hands the group to the filter and runs it when it applies automatically.
  void RunFilterOfGroup(VXFileWndFilter* filter);
  void OnFilterRunEnded(VXFileWndFilter* filter);
  // The last load again without the filter, and without starting it.
  void ReloadUnfiltered();
  // The set shown again as the filter's run or stop asks: a display the
  // user resumed for the set stays resumed through it.
  void ReloadForFilter(bool applyFilter);
  bool IsReloadPending() const { return m_bReloadPending; }
  int GetPendingLayout() const { return m_nPendingLayout; }
  const std::vector<CString>& GetChangedFolders() const { return m_changedFolders; }
  // Active, and neither paused nor locked.
  bool IsActiveAndShown() const { return m_bActive && !IsDisplayPaused(); }
  // The items of the file, in display order (none: empty).
  void GetFileItems(UINT fileId, std::vector<VXFileWndItem*>& items);
  // The file events' marks on items no shown row held, taken by the items
  // now (each paint takes them first).
  void TakeEventMarks() { m_items.ApplyRereads(); }
  // Each item re-render (true) or refresh (false) is told to the probe with its file.
  void SetRenderProbeForTesting(std::function<void(UINT, bool)> probe) { m_renderProbe = std::move(probe); }
  // Every application event the window is given is told to the probe first.
  void SetAppEventProbeForTesting(std::function<void(const SAppEvent&)> probe) { m_appEventProbe = std::move(probe); }

  // A set as a load leaves it, without the engine: the group (taken), one
  // root group without header over one item per record, the rows, the
  // focus on the first item and the files hidden. For the tests until the
  // loading lands.
  void LoadForTesting(CRKFileGroup* group, const std::vector<CRKCatFile5>& files, int kind, UINT refId,
                      const CBitVector& hidden);
  // The find bar's last applied text, as the find bar leaves it.
  void SetFindTextForTesting(const CString& text);
  // How often the find was applied again on resuming.
  int GetFindReappliedForTesting() const { return m_nFindReapplied; }

  // ---- commands and keys (VXFileWndCommandTable.cpp, VXFileWndCommands.cpp, VXFileWndKeys.cpp)
  // When a command of the table is enabled.
  enum ECommandRule : int {
    eRuleAlways = 0,
    eRuleWritable,          // the database is not read-only
    eRuleWritableFocus,     // writable, and a file has the focus
    eRuleWritableFile,      // writable, and the first selected file is online and may be changed
    eRuleFocus,             // a file has the focus
    eRuleClipboard,         // writable, and the clipboard offers kClipboardFiles
    eRuleNaturalOrder,      // writable, and the sort shown is no custom order
    eRuleOnline,            // the first selected file is online
    eRuleRelation,          // the focused item's relation word has a bit of the mask
    eRuleCollection,        // writable, and the shown collection may be changed
    eRuleDelete,            // writable, and deleting rejects is on or the first selected file may be changed
    eRuleWritableRelation,  // writable, and the relation word has a bit of the mask
    eRuleNotTreeNode1,      // the group levels: any kind but 1
    eRuleWritableOnline,    // writable, and the first selected file is online
    eRuleStackTop,          // the focused item heads a stack
  };
  static constexpr UINT kClipboardFiles = 513;
  static constexpr int kContextFindBar = 0x0F200101;
  // The find box's, the zoom slider's and the sort list's notification codes.
  static constexpr int kNotifyFindFocus = 3, kNotifyFindEdit = 5, kNotifyFindSelect = 1;
  static constexpr int kNotifyZoomMoved = 100, kNotifySortSelect = 1;
  // The rule (and the mask of a relation rule) of a command of the table;
  // false for a command the table does not hold.
  static bool GetCommandRule(UINT id, int& rule, DWORD& mask);
  // The command's rule holds now and its operation is there: what its
  // update handler shows and what lets it run when it is sent.
  bool IsCommandEnabled(UINT id) const;
  // The rule (with its mask) holds in the window's state now.
  bool IsRuleMet(int rule, DWORD mask) const;
  // The sort shown counts as a custom order, as choosing one leaves it.
  void SetCustomOrderForTesting(bool custom) { m_bCustomOrder = custom; }
  // The table first (a disabled command sent by its id does nothing), then
  // the message map.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  // A tool-bar popup is about to open (message 10331): wParam its CXTPPopupBar.
  LRESULT OnInitCommandsPopup(WPARAM wParam, LPARAM lParam);
  // A divider drag of the grid header ended (HDN_ENDTRACK of control 501):
  // the layout column the header item stands for takes the new width, and
  // the stored layout list keeps it.
  void OnHeaderEndTrack(int item, int width);
  // The focused item's relation status word; 0 without a focused item.
  DWORD GetFocusedRelationWord() const;

  // ---- the cells' notices and the file commands on the selection (VXFileWndNotify.cpp, VXFileWndFileCommands.cpp)
  static const UINT s_nGroupNotifyMessage;  // "Orvida_VXFileGroup_Notify"
  static constexpr UINT kGroupFadeInDelay = 250;
  static constexpr UINT kMenuSetThumbnail = 40104, kMenuRating = 40094, kMenuStackCounter = 40109,
                        kMenuVersionCounter = 40110;
  static constexpr int kElementSetThumbnail = 21, kElementMap = 28;
  static constexpr UINT kMaxLabelCommands = 20;
  // The keys of the viewer's one-time notes (setting 10045).
  static constexpr const char16_t* kKeyOpenStackInViewer = u"filewnd.openstackinviewer.stack";
  static constexpr const char16_t* kKeyOpenVersionsInViewer = u"filewnd.openstackinviewer.version";
  // wParam the code, lParam the group (codes 0 and 1, posted: never
  // followed) or a VXFileWndElementNotice (sent while the cell lives).
  LRESULT OnGroupNotify(WPARAM wParam, LPARAM lParam);
  // 0 nothing (beep and a hint), 1 the viewer, 2 the slide show, 3 open the files.
  void RunDoubleClickAction(int choice);
  // The choice of window setting 1800 to 1803 by the modifiers held.
  int DoubleClickChoice(bool ctrl, bool shift);
  // The selection (or, by settings 10040 and 10045, the window's files or
  // the focused file's collapsed family) to the container's viewer.
  void OpenInViewer(bool fromDoubleClick);
  // A version set or stack to the viewer at the focused file: the first
  // file stays first, the others follow in the window's order, with the
  // window's sort context when its sort can be read.
  void OpenSetInViewer(std::vector<UINT> ids, UINT focusFile);
  void RenameSelection();
  // The labels of the engine as commands 45552 on, after a separator.
  void AppendLabelCommands(CMenu& menu) const;
  // A menu of the resources as a pop-up of its own; false without it.
  static bool LoadResourceMenu(UINT menuId, CMenu& menu);
  // Every entry of the command goes, in the sub-menus too.
  static void RemoveMenuCommand(CMenu& menu, UINT command);

  // ---- tips and context menus (VXFileWndTips.cpp, VXFileWndContextMenu.cpp)
  static constexpr UINT kMenuCell = 40091, kMenuKeyItem = 40103, kMenuEmpty = 40105, kMenuGroupHeader = 40106;
  static constexpr int kInfoHotSpot = 32;
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
  // The item's cell in client coordinates; false for an item not laid out.
  bool GetCellClientRect(const VXFileWndItem& item, CRect& cell) const;
  // The cell's info-tip corner in client coordinates; false where it has none.
  bool GetInfoHotSpot(const VXFileWndItem& item, CRect& spot) const;
  // The cell's counter rectangles (version, stack) in client coordinates.
  void GetCounterRects(const VXFileWndItem& item, CRect& version, CRect& stack) const;
  // Without an item the empty area's menu; false when the menu resource is missing.
  bool BuildContextMenu(const VXFileWndItem* item, bool forGroupItem, CMenu& menu);
  void ShowContextMenu(CPoint point);
  // The first link master (type 20) of the item's file; 0 for none.
  UINT GetVersionMaster(const VXFileWndItem* item) const;


 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSize(UINT nType, int cx, int cy);
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  void OnSetFocus(CWnd* pOldWnd);
  void OnKillFocus(CWnd* pNewWnd);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  // The menu of the cell, key item or empty area under the cursor (Shift+F10 and the menu key: the focused cell's).
  void OnContextMenu(CWnd* pWnd, CPoint pos);
  // The keyboard navigation and the space bar's preview notice (VXFileWndKeys.cpp).
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnSelectAll();
  void OnSelectInvert();
  void OnSelectGroup();
  void OnGroupCollapseAll();
  void OnGroupCollapseAllButThis();
  void OnGroupExpandAll();
  void OnShowGroupsFlatten();
  void OnUpdateShowGroupsFlatten(CCmdUI* pCmdUI);
  // The timers of the rows and the selection; false for another timer.
  bool OnRowsTimer(UINT_PTR nIDEvent);
  void OnSelectLayout(UINT nID);
  // "CFilterContainerWndMsg": wParam the code, lParam the value.
  LRESULT OnFilterMessage(WPARAM wParam, LPARAM lParam);
  static const UINT s_nFindResultMessage, s_nFilterMessage;
  // Timer 3 ends the zoom once the button is up; timer 9 then stores the zoomed layout.
  void OnZoomTimer(UINT_PTR nIDEvent);
  // ---- creation, configuration and the workspace (VXFileWndCreate.cpp)
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  // The tool bar's hook before each control is made.
  LRESULT OnCreateControl(WPARAM wParam, LPARAM lParam);
  LRESULT OnPropertyEditorPreview(WPARAM wParam, LPARAM lParam);
  LRESULT OnLayoutEditorPreview(WPARAM wParam, LPARAM lParam);
  void OnConfigure();
  void OnEditLayouts();
  void OnUpdateDialogCommand(CCmdUI* pCmdUI);
  void OnUpdateConfigure(CCmdUI* pCmdUI);
  void OnLayoutRemember();
  void OnUpdateLayoutRemember(CCmdUI* pCmdUI);
  void OnUpdateSelectLayout(CCmdUI* pCmdUI);

 private:
  // ToggleShownSelectionRating's two halves: what the selected items showed
  // before (file id and rating), and putting it back on every item of them.
  std::vector<std::pair<UINT, double>> ShowSelectionRatingToggled(double rating);
  void PutBackShownRatings(const std::vector<std::pair<UINT, double>>& shown);
  // The steps of the cells' notices (VXFileWndNotify.cpp).
  void OnElementNotice(int code, const VXFileWndElementNotice& notice);
  void OnElementPressed(const VXFileWndElementNotice& notice);
  void OnElementReleased(const VXFileWndElementNotice& notice);
  void OnCounterNotice(int code, const VXFileWndElementNotice& notice);
  // A click on an element of one of several selected cells keeps the selection.
  void SelectAsElementClick(VXFileWndItem& item);
  void ToggleSelectionRating(double rating);
  // The steps of the tips (VXFileWndTips.cpp).
  bool IconTipText(const VXFileWndItem& item, CPoint point, CString& text) const;
  bool InfoTipText(const VXFileWndItem& item, CString& text) const;
  bool CounterTipText(const VXFileWndItem& item, CPoint point, CString& text) const;
  CString WriteBackTipText(UINT file) const;
  // The steps of BuildContextMenu (VXFileWndContextMenu.cpp).
  void RemoveByKind(CMenu& menu, const VXFileWndItem& item) const;
  void InsertScriptCommands(CMenu& menu) const;
  void NameAssociatedApplications(CMenu& menu, const VXFileWndItem& item, bool forGroupItem) const;
  // The steps of the constructor after the settings.
  void CreateHelpers();
  // The steps of a load.
  void BuildRoot(CRKEngine5* engine, bool applyFilter, bool sameRef);
  void TakeHandedFiles();
  // The filter's result over the group's files, or nothing kept without
  // a valid result (steps 10 and 14 of LoadGroup).
  void TakeFilterResult(VXFileWndFilter* filter);
  // scope: the group's files when the caller has them at hand.
  void HandOverToFilter(VXFileWndFilter* filter, const std::vector<UINT>& selected, const CBitVector* scope = nullptr);
  void InnerLoadGroup(VXFileWndGroup* target, CRKFileGroup* source, bool applyFilter, int depth,
                      const CBitVector* filterFiles);
  // A grouped load's groups: a group's own files that pass the filter, the
  // find and the hidden files, in list order; and every group's of the
  // tree put in order at once where the load's sort allows (else null).
  void CollectLoadEntries(const CRKFileGroup& source, const CBitVector* filterFiles, std::vector<SResultEntry>& entries);
  std::shared_ptr<VXFileWndGroupOrder> MakeGroupOrder(const CBitVector* filterFiles);
  bool AddLoadedItem(VXFileWndGroup* target, UINT position, UINT fileId, double score, bool keyFile,
                     const CRKCatFile5& file);
  // Files the catalogue holds, listed in the group; their items are made on
  // first need. A run of entries takes the places first + 1 on; keyOid
  // names the key file of a query's group (0 none). A run of ids shares
  // one score (at most the capped score).
  void AddListedRun(VXFileWndGroup* target, const SResultEntry* run, size_t count, UINT firstPosition, UINT keyOid);
  void AddListedRun(VXFileWndGroup* target, const UINT* ids, size_t count, UINT firstPosition, UINT keyOid,
                    double score);
  // A grouped load's group whose files the load's order handed in order as
  // one run of ids, all held by the catalogue: listed without a look at
  // each file (the clock read every so many).
  // The run's ids are given, or (ids null) those of the source's own list.
  void ListOrderedRun(VXFileWndGroup* target, const UINT* ids, const CRKFileGroup* source, size_t count, double score,
                      UINT keyOid);
  // A run of the entries from..from + count - 1 of a group's own list.
  void AddListedRun(VXFileWndGroup* target, const CRKFileGroup& source, size_t from, size_t count, UINT firstPosition,
                    UINT keyOid, double score);
  // A group's listing begun (the status bar's range shown once a load), and
  // a look at the keys between its runs (false where an Escape cancelled).
  void BeginGroupListing(const CString& name, size_t count);
  bool LookDuringListing();
  bool LoadCheckDue();
  void TakeListedRun(VXFileWndGroup* target, UINT first, size_t firstIndex, size_t count, UINT keyOid);
  VXFileWndItemList::SRunShape ListedRunShape(VXFileWndGroup* target, UINT firstPosition) const;
  // An item the list made late: its record, its window and its cell.
  void FinishListedItem(VXFileWndItem& item, const VXFileWndItemList::SSlot& slot);
  void CollectHidden(const CBitVector& files);
  void NarrowToFind(CBitVector& files) const;
  void FocusNearestSaved(const SSavedView& saved, bool selectedAny);
  bool SavedSelectionInPlace(const SSavedView& saved) const;
  int FindFirstItemOf(UINT fileId) const;
  void SetRedrawState(bool on);
  void RunLoadProbe(int where) {
    if (m_loadProbe) m_loadProbe(where);
  }
  // The steps of Clear.
  void ResetState();
  void DeleteGroupsAndItems();
  void DeleteFileGroup();
  void ResetWindow();
  // The caption bar repaints; shown and enabled, or hidden and disabled.
  void InvalidateCaption();
  void ShowCaption(bool show);
  // The steps of NotifyPanes.
  bool CanNotifyPanes() const;
  void DeferNotify(const CRKCatFile5* file, DWORD mask, short value, signed char extra);
  void TellPanes(const CRKCatFile5* file, DWORD mask, signed char extra);
  void TellPreview(VXFileWndPane* pane, const CRKCatFile5* file);
  // The display order's file ids, each once.
  void GetDisplayFileIds(std::vector<UINT>& ids) const;
  // The find bar's steps (VXFileWndFind.cpp).
  void CreateFindBar();
  void OnFindTimer();
  CString ReadFindText() const;
  void StartFindWorker(const CString& text);
  void SetFindButtonIcon(UINT icon);
  // The sort's steps (VXFileWndSort.cpp).
  bool GetListedSortDefinition(CRKSortDefinition& definition) const;
  void ReorderGroupItems(VXFileWndGroup* group, const std::vector<UINT>& dragged, UINT targetFile, bool after);
  // The events' steps (VXFileWndEvents.cpp).
  bool OnEventTimer(UINT_PTR nIDEvent);
  void OnEngineEvent(const VXEvent& event);
  void OnFileEvent(const VXEvent& event);
  void OnFileAddedOrMoved(const VXEvent& event);
  void OnFolderMoved(const VXEvent& event);
  void OnFileRemoved(const VXEvent& event);
  void OnFileMetadataEvent(const VXEvent& event);
  void OnCollectionEvent(const VXEvent& event);
  void OnCategoryEvent(const VXEvent& event);
  void OnRelationEvent(const VXEvent& event);
  void OnFileSystemEvent(const VXEvent& event);
  void OnBatchEnd();
  bool IsBatchRunning() const;
  int RunningBatchType() const;
  void ReloadThroughView();
  void ResetVarContext();
  void ResetThumbTip();
  void ResetInfoTips();
  void RenderItem(VXFileWndItem* item);
  void RefreshItem(VXFileWndItem* item);
  // The item at the index refreshed or rendered as those do, if it was made.
  void RefreshItemAt(size_t index, bool refresh, bool render);
  void RefreshAllItems(bool refresh, bool render);
  // Whether the item at the index has a row in the latest layout (no item is made).
  bool HasRowAt(size_t index) const;
  // True when any of the items lies in the visible rows.
  bool AnyVisible(const std::vector<VXFileWndItem*>& items) const;
  // The end of the rows from `top` on that start above `bottom`. The rows'
  // tops only grow down the window, so the last answer is right exactly when
  // the row before it starts above the bottom and the row at it does not:
  // two rows a look, both read by the last event too. Any change of the
  // rows, the top row or the height fails that check and counts again.
  int ShownRowsEnd(int top, int bottom) const {
    const int end = m_nShownRowsEnd, size = static_cast<int>(m_rows.size());
    if (end >= top && end <= size && (end == top || m_rows[static_cast<size_t>(end - 1)].y < bottom) &&
        (end == size || m_rows[static_cast<size_t>(end)].y >= bottom))
      return end;
    return CountShownRowsEnd(top, bottom);
  }
  int CountShownRowsEnd(int top, int bottom) const;
  // The item is among the items of its row, a drawable one.
  [[gnu::noinline]] bool IsOnShownRow(const VXFileWndItem& item) const;
  // The shown rows' slots for the present layout, order, top row and height.
  const VXFileWndShownSlots& ShownSlots();
  [[gnu::noinline]] void BuildShownSlots(const VXFileWndShownSlots::SKey& key);
  // A file event's marks of the file's items, each told to the probe as a
  // re-render or a refresh; true when the window is to be painted for them.
  bool MarkFileSlots(UINT file, bool render);
  // The mark of a slot that a shown row may hold, as MarkFileSlots answers.
  [[gnu::noinline]] bool MarkShownSlot(UINT slot);
  void InvalidateOnce();
  const CRKCatFile5* FocusedFile() const;
  bool ConcernsFolder(UINT folder) const;
  bool IsRootGroup(UINT id) const;
  void RenderChangedFolders();
  // Applying a layout (VXFileWndLayouts.cpp).
  void ApplyLayout(const VXFileWndLayout& layout);
  void ApplySortPreset();
  // The metrics of the row layout for the client area.
  VXFileWndGroup::SMetrics RowMetrics() const;
  // The steps of the rows (VXFileWndRows.cpp).
  // Drawable rows from the row on that fit the content area whole; the y reached.
  int RowsFittingFrom(int row, int* bottom) const;
  // Whether the rows of the group are drawn (IsRowDrawable by the row's group).
  bool IsGroupRowDrawable(const VXFileWndGroup* group) const;
  // The caption bar below a shown tool bar; where the content starts.
  int PlaceCaption(const CRect& client);
  void ClearHover();
  void SetTopRow(int row);
  void ScrolledBy(bool down);
  int ScrollLimit() const;
  // With area, a row of cells draws only those that reach into it.
  int DrawRow(CDC* dc, int row, int y, const VXFileWndItem* only, const CRect* area = nullptr);
  // The relation state of the shown items about to read it, in one look-up.
  void LoadPageRelations();
  void FillAroundBands(CDC* dc, const CRect& client, COLORREF back);
  class RowsPaintSource;
  CPoint RowOrigin(int row) const;
  CThumbCache* ThumbCache() const;
  // The steps of the selection (VXFileWndSelection.cpp).
  void SelectRange(int from, int to, bool select);
  void FocusRemembered(VXFileWndItem* item);
  void StartDrag();
  void FillDragSource(VXDataSource& source, const std::vector<VXFileWndItem*>& items) const;
  void HoverOff();
  void RunGroupCommand(VXFileWndGroup* target);
  VXFileWndGroup* CommandTargetGroup() const;
  std::vector<VXFileWndGroup*> ShownRootGroups() const;
  void StartTimer(UINT_PTR id, UINT elapse);
  // Says once per process that a neighbour the window would call is not there.
  static void LogMissingOnce(int which, LPCWSTR text);

  // The steps of OnCreate and OnDestroy (VXFileWndCreate.cpp).
  void ReadFindSettings();
  void ChooseLayout();
  void SetupThumbTip();
  void SetupHotKeys();
  void CreateToolBar();
  void SetupToolBarControls(CXTPToolBar* bar);
  void InsertZoomSlider(CXTPToolBar* bar);
  void InsertSortPresetBox(CXTPToolBar* bar);
  void InsertFindBox(CXTPControls* controls);
  void CreateCompanions();
  void KillWindowTimers();
  void StopWorkers();
  void EndInlineRename();
  void ApplyLiveLayout();
  std::unique_ptr<CProperties> m_pConfigBackup;  // while Configure runs
  std::function<INT_PTR(VXPropertyEditorDlg&)> m_configureRunner;

  // ---- fields, in the design's order
  std::unique_ptr<VXGUIScrollTip> m_pScrollTip;  // null until the window is created
  bool m_bActive = false;
  CProperties m_settings;
  bool m_bCreating = false;
  bool m_bLoading = false;
  VXFileWndContainerBase* m_pContainer;  // not owned
  std::unique_ptr<VXFileWndCaption> m_pCaption;  // made with the window
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  int m_nKind = eKindNone;
  UINT m_nRefId = 0;
  UINT m_nLastFocusFile = 0;
  CBitVector m_hidden;
  bool m_bFlat = false;
  CRKFileGroup* m_pGroup = nullptr;  // owned
  CBitVector m_scope;
  int m_nViewId;
  UINT m_nNextItemId = 1;
  bool m_bCancel = false;
  bool m_bResumed = false;
  bool m_bPaused = false;
  VXFileWndLayout m_layout;
  VXFileWndLayout m_layoutEdit;
  int m_nLayoutIndex = 0;
  std::unique_ptr<VXFileGroupPaintManager> m_pGroupPaintManager;  // made with the window
  CPoint m_ptTopOffset{0, 0};
  CRect m_rcContent;
  CPoint m_ptMouseDown{0, 0};
  int m_nMouseDownGroup = -1;
  VXFileWndGroup* m_pGroupPress = nullptr;  // took the press: its release and moves go there (cleared with the groups)
  CPoint GroupPoint(CPoint point) const;
  VXFileWndItemList m_items;  // owned
  UINT m_nLayoutGeneration = 0;  // counts RecalcLayout: an item made later is placed by the latest
  std::vector<VXFileWndGroup*> m_groups;  // owned
  VXFileWndRowTable m_rows;
  int m_nTopRow = 0;
  int m_nHoverRow = -1, m_nHoverItem = -1, m_nHoverElement = 0;
  int m_nFocus = -1;
  int m_nHScroll = 0;
  int m_columns[8] = {};
  bool m_bCustomOrder = false;
  bool m_bSortDescending = false;
  bool m_bShowGroups = false;
  bool m_bFlatten = false;
  std::unique_ptr<VXFileWndHeaderCtrl> m_header;  // the grid header, made with the window
  std::unique_ptr<CRKThumbTip> m_pThumbTip;
  std::unique_ptr<VXFileWndDropTarget> m_dropTarget;
  ULONGLONG m_tZoomChanged = 0;
  bool m_bFastScroll = false;
  ULONGLONG m_tThumbTrack = 0;
  SPendingNotify m_pendingNotify;
  // The file the status bar is to name once kTimerFocusedFile fires.
  UINT m_nFocusedFileShown = 0;
  bool m_bReloadPending = false;
  std::vector<CString> m_changedFolders;
  std::vector<UINT> m_pendingSelection;
  std::unique_ptr<CRKVarContext> m_pVarContext;
  std::unique_ptr<VXFileWndPreloader> m_pPreloader;  // runs from the window's creation to its destruction
  VXFileWndReadyThumbs m_readyThumbs;
  bool m_bReadyThumbs = true;
  bool m_bReadyWorkPending = false;
  bool m_bInPaint = false;
  size_t m_nReadyFound = 0, m_nReadyMadeInPaint = 0;
  // The files whose thumbnail the work after a frame asked the cache for at
  // the page and size it was asked for: each is asked once for them.
  std::vector<UINT> m_readyAsked;
  int m_nReadyAskedTop = -1;
  CSize m_readyAskedSize;
  CRKBusyOverlayWnd* m_pBusyOverlay = nullptr;  // none yet
  DWORD m_nFindMode = 1;
  CString m_strFindPattern;
  int m_nFindOperator = 20;
  std::unique_ptr<CFileWndFindDelegate> m_pFindDelegate;
  ULONGLONG m_tFindChanged = 0;
  bool m_bFindPending = false;
  SSavedView m_savedView;
  int m_nFindReapplied = 0;
  bool m_bResumedBeforeFilter = false;
  // The user resumed the display of the set shown; the filter's own reloads
  // of it (ReloadForFilter) leave it as it is, a load of the window's own
  // sets it again.
  bool m_bResumedSet = false;
  bool m_bInFilterReload = false;
  bool m_bFilterPending = false;
  // The next load shows the group unfiltered and starts no filter (a run
  // stopped, the filter paused).
  bool m_bFilterBypass = false;
  // The files of the group the filter's result keeps for this load, and
  // their scores; valid while a load applies a valid result.
  CBitVector m_filterKept;
  bool m_bFilterKeptValid = false;
  std::unordered_map<UINT, double> m_filterScores;
  bool m_bRedrawOn = true;
  UINT m_nNextGroupNo = 0;  // numbers the groups of a load
  // ---- selection and mouse
  bool m_bClickFocus = false;
  bool m_bElementCapture = false;
  bool m_bDragging = false;
  VXFileWndGroup* m_pContextGroup = nullptr;  // not owned; reset by every right press elsewhere
  UINT m_nPendingSelectionFocus = 0, m_nPendingSelectionRef = 0;
  int m_nPendingLayout = 0;  // 1 a layout waits, 2 with the items prepared
  CPoint m_ptLastMove{-1, -1};
  UINT m_nLastSpaceFile = 0;
  CPoint m_ptLeadingRange{0, 0}, m_ptRatingRange{0, 0};
  // ---- painting: the colours of the paint running, and its buffer, kept while the size stays
  COLORREF m_clrPaintBack = COLORREF(0), m_clrPaintText = COLORREF(0);
  std::function<DROPEFFECT(VXDataSource&)> m_dragRunner;
  std::function<void(int)> m_loadProbe;
  // Each file's items; dropped by every path that deletes or moves items.
  VXFileWndFileIndex m_fileIndex;
  VXFileWndShownSlots m_shownSlots;  // the file events' first look at whether a file is shown
  // A load's sort, read once for all its groups; null outside a load.
  std::shared_ptr<const CRKSortDefinition> m_pLoadSort;
  std::shared_ptr<CRKSorter> m_pLoadSorter;
  // The files the catalogue holds, kept through a load of a good share of
  // them (its columns, which the sorts of its groups read too); null
  // outside a load or where a visit of a group's files is cheaper.
  std::shared_ptr<const CBitVector> m_pLoadHeld;
  bool m_bLoadAllHeld = false;  // the catalogue holds every file of the load (m_pLoadHeld)
  bool m_bLoadEachFileOnce = false;  // while the view is restored: no file of the load shows twice
  std::vector<SResultEntry> m_loadEntries;  // a grouped load's entries of the group it lists
  // A grouped load's groups in order, made once for the load; null where
  // each group is sorted alone. Whether the load expanded a group: the
  // window hears of it once, at the end.
  std::shared_ptr<VXFileWndGroupOrder> m_pLoadOrder;
  bool m_bLoadExpanded = false;
  // Whether a grouped load hides any file (collapsed stacks): most hide none.
  bool m_bLoadHidden = true;
  // The find's result narrowing a grouped load, read once for all its groups.
  bool m_bLoadNarrow = false;
  CBitVector m_loadFound;
  // While a load clears the window, the scroll bars stay as they are: the
  // bar that would go and come back changes the client width twice, and
  // each change lays the icons out again. Stale until the next layout.
  bool m_bHoldScrollBars = false, m_bScrollBarsStale = false;
  // The group a load may take over instead of copying; null once taken.
  CRKFileGroup* m_pHandedGroup = nullptr;
  CBitVector* m_pHandedFiles = nullptr;  // the handed group's whole set, when its caller gave it
  // The status text a grouped load leaves, set once when its groups are
  // loaded (each group would set it twice).
  CString m_strLoadStatus;
  bool m_bLoadProgressShown = false;  // a grouped load set its progress range
  // A load looks at the keys at most this often: each look lets the
  // toolkit's pending events in, which costs far more than a group.
  ULONGLONG m_tNextEscapeLook = 0;
  // The clock itself costs against a small group: it is read once in so
  // many looks, unless many files were listed since the last read.
  UINT m_nEscapeLooksUnread = 0;
  size_t m_nEscapeReadAtItems = 0;
  // A grouped load's next report of its progress, one for all its groups (set as it begins).
  ULONGLONG m_tLoadNextCheck = 0;
  bool m_bEventPaintAsked = false;  // an event invalidated the window since its last paint
  mutable int m_nShownRowsEnd = 0;  // ShownRowsEnd's last answer, checked before each use
  bool IsEscapePendingDuringLoad();
  std::function<void(UINT, bool)> m_renderProbe;
  std::function<void(const SAppEvent&)> m_appEventProbe;

  // The command handlers (VXFileWndCommands.cpp) work on the window's state.
  friend class VXFileWndCommands;

  DECLARE_MESSAGE_MAP()
};
