#pragma once
// CRKFavWnd: one favourite set shown as a grid of buttons, one item per
// favourite in the set's order, each with the icon of its kind, its name,
// its colours and a markup tool tip, worked with the keys and the mouse as
// a grid of buttons is. The window owns the set it is given and draws
// everything itself into an off-screen DC.
//
// Favourites meant for another machine or another Windows user stay in the
// set but get no item: the keys and the mouse never reach them.
//
// A click posts the item kind's command to the window itself as WM_COMMAND
// (Shift chooses the other action of a kind that has one); what the
// commands do lives with their handlers, not here. The window never
// rebuilds itself after a change it asked for (AddFav): the engine's event
// for the set reaches the host, which reloads the set and calls Reload.
//
// The commands edit, move, delete, copy and paste the focused favourite and
// apply it to the files the host has selected; every change of the set is
// an undoable favourites task, and a command sent where its enabling rule
// says no (a key, a posted click) changes nothing. Objects dragged into the window make new
// favourites, files dropped onto a favourite are applied by it
// (CRKFavDropTarget, RKFavDropTarget.h).
//
// The clipboard block of a favourite (private format 519, after the
// clipboard manager's 32-bit header) is the favourite's stream followed by
// the unique id text of the database it was copied in: the object ids of a
// category, folder or collection favourite mean something only there.
//
// RKFavWnd.cpp holds the kinds, the items, the layout, the focus, the view
// state, the properties and AddFav; RKFavWndPaint.cpp the painting;
// RKFavWndInput.cpp the keys, the mouse, the menus and the tool tips;
// RKFavWndCommands.cpp the commands, the clipboard and the applying of a
// favourite to dropped objects.
//
// On the user-interface thread only. Error rule: item pictures that cannot
// be made leave the item without an icon, nothing reported; AddFav, the
// folder transfer, the category and collection commands, the clipboard and
// the drops log an exception (source RKFavWnd) and end the handler; a
// task that failed is discarded; lookups of a missing item answer null.
#include <functional>
#include <memory>
#include <vector>

#include "base/VXPropertyHandler.h"
#include "engine/catalog/RKFavorite.h"
#include "ui/AfxWin.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFavDropTarget;
class CRKFile;
class CRKThumbTip;
class CXTPCommandBars;
class VXPIP;
class VXPropertyEditorDlg;
class VXRMHotKeyManager;

// What the window needs of the favourites container that hosts it.
class CRKFavWndHost {
 public:
  virtual ~CRKFavWndHost() = default;
  // The container's property 0: the widest an item's name may be drawn.
  virtual int GetMaxTextWidth() const = 0;
  // The container's command bars, which take a type menu's hot keys.
  virtual CXTPCommandBars* GetHostCommandBars() = 0;
  // The sender the container's changes carry to the engine, by which it
  // knows its own change events again.
  virtual DWORD GetSenderId() const = 0;
  // The files selected in the active file window, in its order; false
  // when there is no active file window.
  virtual bool GetSelectedFileIds(std::vector<UINT>& fileIds) = 0;
  // Held while the window copies or moves files, so that the container
  // defers the reloads the engine asks for meanwhile.
  virtual void SetBusy(bool bBusy) = 0;
  virtual bool IsReloadPending() const = 0;
  // The container's timer 1 (500 ms), which runs the deferred reload.
  virtual void StartReloadTimer() = 0;
};

class CRKFavWnd : public CWnd {
 public:
  // The favourite kinds this window knows beyond the engine's names.
  static constexpr CRKFavorite::EType kTypePlaceholder = static_cast<CRKFavorite::EType>(5);
  // SData::Flags: the favourite has its own keyboard shortcut.
  static constexpr DWORD kFlagHotKey = 0x04;

  // The resource bitmaps: the favourites' icon cells, the symbol strip of
  // own icons, the drop markers.
  static constexpr LONG kFavIconBitmap = 41, kSymbolStripBitmap = 6, kDropMarkerBitmap = 10;
  // The menus: empty space, the folder menu whose hot keys the window
  // translates itself.
  static constexpr LONG kMenuGeneric = 40031, kMenuFolder = 40032;
  // The commands of the recently used folders and categories
  // (ID_DB_FAVORITE_LRU_FOLDER_PRIM/_SEC, ID_DB_FAVORITE_LRU_GROUP_PRIM/_SEC).
  static constexpr LONG kCmdLruFolderPrim = 45008, kCmdLruFolderSec = 45009;
  static constexpr LONG kCmdLruGroupPrim = 45010, kCmdLruGroupSec = 45011;
  // The pane's application context while the window has the focus.
  static constexpr int kAppContext = 0xF100005;
  // Timers: the waiting script, the deferred layout after a size change.
  static constexpr UINT_PTR kTimerScript = 1, kTimerLayout = 2;
  static constexpr UINT kLayoutDelay = 250;
  // A window without a host limits names to this width.
  static constexpr int kDefaultTextWidth = 300;
  // The tool tip's text block width in pixels.
  static constexpr int kTipWidth = 450;

  // The commands of the items (the resource file's ID_CMD_FAVORITE_...).
  enum ECommand : UINT {
    eCmdProperties = 45150,
    eCmdDelete = 45151,
    eCmdMoveUp = 45152,
    eCmdMoveDown = 45153,
    eCmdShortcutEdit = 45154,
    eCmdFolderGoto = 45155,
    eCmdFolderCopy = 45156,
    eCmdFolderMove = 45157,
    eCmdGroupGoto = 45158,
    eCmdGroupAssign = 45159,
    eCmdGroupUnAssign = 45160,
    eCmdColGoto = 45161,
    eCmdColAdd = 45162,
    eCmdColRemove = 45163,
    eCmdScriptRun = 45164,
    eCmdTemplAdd = 45165,
    eCmdTemplApply = 45166,
    eCmdRenamerAdd = 45167,
    eCmdRenamerApply = 45168,
    eCmdImpExpAdd = 45169,
    eCmdImpExpApply = 45170,
    eCmdAppExecute = 45171,
    eCmdPrintAdd = 45172,
    eCmdPrintExecute = 45173,
    eCmdPlaceholder = 45174,
  };
  // The private clipboard format of one favourite and its header value.
  static constexpr UINT kClipboardFormat = 519;
  static constexpr DWORD kClipboardHeader = 1;
  // The property editor's placement key and caption.
  static constexpr const char16_t* kPropertiesKey = u"dlg.favorites.config";
  static constexpr const char16_t* kPropertiesCaption = u"FILEWND_CONFIGUREDIALOGCAPTION";
  // A placeholder's name.
  static constexpr const char16_t* kPlaceholderName = u"***";

  // What one kind of favourite looks like and does.
  struct STypeInfo {
    CRKFavorite::EType type;
    int nIconCell;           // in bitmap 41; 0 no icon
    int nIconCellMulti;      // categories with two or more ids
    const char16_t* label;   // the type label's string id, or null
    const char16_t* labelMulti;
    LONG nMenu;
    LONG nClick;       // 0: a click posts nothing
    LONG nClickShift;  // the click with Shift held
    const char16_t* infoPopup;  // shown at a click, or null
  };
  // The kind's entry, or null for a kind outside the table.
  static const STypeInfo* TypeInfo(CRKFavorite::EType type);
  // The icon cell of bitmap 41 for the favourite; 0 no icon.
  static int IconCell(const CRKFavorite& favorite);
  // The command a click posts (0 none).
  static LONG ClickCommand(const CRKFavorite& favorite, bool bShift);
  // The type label: the part before ";" of the kind's string, after it
  // while Shift is held, the whole of a string without ";".
  static CString TypeLabel(const CRKFavorite& favorite, bool bShift);
  // Shown on this machine and to this user: an empty field allows all.
  static bool IsShownHere(const CRKFavorite& favorite);
  // SData's texts that hold the Windows user and the machine of a favourite.
  static const CString& UserOf(const CRKFavorite& favorite) { return favorite.Data().Extra1; }
  static const CString& MachineOf(const CRKFavorite& favorite) { return favorite.Data().Extra2; }

  struct SItem {
    enum EState : DWORD { eStateHover = 0x02, eStateFocus = 0x04, eStateDropTarget = 0x08 };
    enum EDropPos : int { eDropOnto = 0, eDropBefore = 1, eDropAfter = 2 };

    SItem(CRKFavWnd* pWnd, const CRKFavorite& favorite);
    ~SItem();
    SItem(const SItem&) = delete;
    SItem& operator=(const SItem&) = delete;

    // The icon and its soft shadow, made again from the favourite.
    void LoadImages();
    // The item's size with names limited to nMaxTextWidth.
    CSize Measure(CDC* pDC, int nMaxTextWidth) const;
    void Draw(CDC* pDC, const CRect& rcCell);
    bool IsFilled() const;

    CRKFavWnd* m_pWnd;
    CRKFavorite m_favorite;
    DWORD m_dwState = 0;
    int m_nScale = 75;
    std::unique_ptr<VXPIP> m_pImage;
    std::unique_ptr<VXPIP> m_pShadow;
    CRect m_rcCell;    // where it was painted last
    CRect m_rcLayout;  // in the unscrolled grid
    int m_nRow = 0;
    int m_nDropPos = eDropOnto;

   private:
    bool LoadApplicationIcon();
    bool LoadCell(LONG nBitmap, int nCell);
    void FinishImages();
    void DrawBackground(CDC* pDC, const CRect& rc, COLORREF c, int& nIconX, int& nIconDY, int& nTextX);
  };

  // The view of a set around a reload.
  struct SViewState {
    UINT nSetID = 0;
    int nScrollPos = 0;
    CString strFirstVisibleID;
    CString strFocusID;
  };

  // The editable properties of one favourite.
  class CProperties : public VXPropertyHandler {
   public:
    enum EProperty {
      ePropName = 0,
      ePropDesc = 1,
      ePropTextColor = 2,
      ePropBackColor = 3,
      ePropIcon = 4,
      ePropFill = 5,
      ePropCategoryList = 6,
    };
    // bCategories shows the category list.
    explicit CProperties(bool bCategories);
    ~CProperties() override;
  };

  // The window owns the set; the host may be null.
  CRKFavWnd(CRKFavoriteSet* pSet, CRKFavWndHost* pHost);
  ~CRKFavWnd() override;

  // Made as a child of the parent with the set's name as its text.
  BOOL Create(CWnd* pParent, const CRect& rect, UINT nID);

  // The items made again from the set (see the file's opening).
  void Reload();
  void RecalcLayout();
  // Adds the favourite through the undoable favourites task: at the end
  // without a reference, before it for position 1, else after it.
  bool AddFav(const CRKFavorite& favorite, const SItem* pReference, int nPosition);

  void FocusFavorite(const CString& strID);
  void SetFocusItem(SItem* pItem, bool bEnsureVisible);
  SItem* GetFocusItem() const;
  SItem* GetDropTargetItem() const;
  void ClearDropMarks();
  SItem* HitTest(CPoint point) const;
  // The menu a context menu at the client point shows.
  LONG ContextMenuAt(CPoint point) const;
  bool IsPressed(const SItem* pItem) const { return pItem && pItem == m_pPressedItem; }

  void SaveViewState(SViewState& state) const;
  // The first visible row, as far as the rows allow.
  void SetScrollPosition(int nRow);
  void RestoreViewState(const SViewState& state);

  // ---- the commands (RKFavWndCommands.cpp)
  // The favourite's clipboard block (after the header value): its stream,
  // then the database's unique id text.
  static void StoreClipboardBlock(CRKFile& stream, const CRKFavorite& favorite, const CString& strDatabaseId);
  // False, logged, for a block that does not hold a whole favourite; a
  // block without the id text gives an empty id.
  static bool LoadClipboardBlock(CRKFile& stream, CRKFavorite& favorite, CString& strDatabaseId);
  // Copies or moves the files to the favourite's folders, one task per
  // folder in order, until the first that fails; that task reports its
  // error, and a message names the folders not reached. False when not
  // every folder was reached.
  bool TransferToFolders(const CRKFavorite& favorite, const std::vector<UINT>& fileIds, bool bCopy);
  // Applies the item's favourite to what the target's payload holds, Shift
  // (the move effect) taking files out of categories and collections.
  void OnDrop(CRKFavDropTarget* pTarget, DWORD dropEffect, SItem* pItem);
  CRKFavDropTarget* GetDropTarget() const { return m_pDropTarget.get(); }
  // Runs the properties dialog in place of DoModal.
  void SetPropertiesRunnerForTesting(std::function<INT_PTR(VXPropertyEditorDlg&)> runner) {
    m_propertiesRunner = std::move(runner);
  }

  CRKFavoriteSet* GetSet() const { return m_pSet.get(); }
  CRKFavWndHost* GetHost() const { return m_pHost; }
  const std::vector<std::unique_ptr<SItem>>& GetItems() const { return m_items; }
  int GetCellWidth() const { return m_nCellWidth; }
  int GetCellHeight() const { return m_nCellHeight; }
  // The cell width the layout uses after filling the width.
  int GetCellWidthUsed() const { return m_nCellWidthUsed; }
  int GetRows() const { return m_nRows; }
  int GetColumns() const { return m_nColumns; }
  int GetFirstVisibleRow() const { return m_nFirstRow; }
  int GetVisibleRows() const;
  SItem* GetHoverItem() const { return m_pHoverItem; }

  // The tool tip's markup for the item with Shift up or down.
  CString BuildToolTip(const SItem& item, bool bShift) const;
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSize(UINT nType, int cx, int cy);
  void OnTimer(UINT_PTR nIDEvent);
  void OnSetFocus(CWnd* pOldWnd);
  void OnKillFocus(CWnd* pNewWnd);
  UINT OnGetDlgCode();
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnContextMenu(CWnd* pWnd, CPoint pos);
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);

  // ---- the commands (RKFavWndCommands.cpp)
  void OnFavProperties();
  void OnFavDelete();
  void OnFavMoveUp();
  void OnFavMoveDown();
  void OnFavPlaceholder();
  void OnFavFolderCopy();
  void OnFavFolderMove();
  void OnFavGroupAssign();
  void OnFavGroupUnAssign();
  void OnFavColAdd();
  void OnFavColRemove();
  void OnFavTemplApply();
  void OnFavRenamerApply();
  void OnFavAppExecute();
  void OnFavFolderGoto();
  void OnFavGroupGoto();
  void OnFavColGoto();
  void OnEditCopy();
  void OnEditCut() {}
  void OnEditPaste();
  void OnUpdateEdit(CCmdUI* pCmdUI);
  void OnUpdateAdd(CCmdUI* pCmdUI);
  void OnUpdateApply(CCmdUI* pCmdUI);
  void OnUpdateAny(CCmdUI* pCmdUI);
  void OnUpdatePaste(CCmdUI* pCmdUI);
  void OnUpdateNotYetBuilt(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  int MaxTextWidth() const;
  void SetFirstRow(int nRow);
  void EnsureRowVisible(int nRow);
  int IndexOf(const SItem* pItem) const;
  SItem* ItemAt(int nIndex) const;
  void FocusIndex(int nIndex, bool bEnsureVisible);
  void PaintItems(CDC* pDC, const CRect& client);
  void PaintDropPrompt(CDC* pDC, const CRect& client);
  void ShowInfoPopup(const SItem& item);
  void PostClick(const SItem& item);
  CString ShortcutNote(const SItem& item) const;
  CString CategoryNames(const CRKFavorite& favorite) const;
  CString FolderPath(const CRKFavorite& favorite) const;
  void HideToolTips();
  // ---- the commands (RKFavWndCommands.cpp)
  bool IsDatabaseWritable() const;
  bool CanEdit() const;
  CRKFavorite* FocusedFavorite() const;
  DWORD Sender() const;
  // The host's selected files; false (after a beep when asked) without an
  // active file window.
  bool SelectedFiles(std::vector<UINT>& fileIds, bool bBeepWithoutWindow) const;
  void MoveFocused(bool bUp);
  void FillProperties(CProperties& properties, const CRKFavorite& favorite) const;
  void TakeProperties(const CProperties& properties, CRKFavorite& favorite) const;
  void AssignFocused(bool bAssign, const std::vector<UINT>& fileIds);
  void CollectFocused(bool bAdd, const std::vector<UINT>& fileIds);
  void ApplyGroups(const CRKFavorite& favorite, const std::vector<UINT>& fileIds, bool bAssign);
  void ApplyCollection(const CRKFavorite& favorite, const std::vector<UINT>& fileIds, bool bAdd);
  void ApplyFolders(const CRKFavorite& favorite, const std::vector<UINT>& fileIds, bool bCopy);
  void ReportFoldersNotReached(const std::vector<UINT>& folders);
  bool PasteRefused(const CRKFavorite& favorite, const CString& strDatabaseId);
  void LogCurrentException(int nLine) const;

  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  std::unique_ptr<CRKThumbTip> m_pToolTip;
  CRKFavWndHost* m_pHost;
  std::unique_ptr<CRKFavoriteSet> m_pSet;
  std::vector<std::unique_ptr<SItem>> m_items;
  int m_nCellWidth = 0;
  int m_nCellHeight = 0;
  int m_nCellWidthUsed = 0;
  int m_nRows = 0;
  int m_nColumns = 0;
  int m_nFirstRow = 0;
  SItem* m_pHoverItem = nullptr;
  bool m_bTrackingLeave = false;
  // The item the left button went down on, until it comes up.
  SItem* m_pPressedItem = nullptr;
  std::unique_ptr<CRKFavDropTarget> m_pDropTarget;
  std::function<INT_PTR(VXPropertyEditorDlg&)> m_propertiesRunner;
};
