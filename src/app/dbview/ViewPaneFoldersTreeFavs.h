#pragma once
// CViewPaneFoldersTreeFavs: the favourites sub-pane (0xF100102) of the
// Media & Folders tree pane, the window of its "Favorites" tab. It keeps
// the open database's list of favourite folders under
// "dbclient.views.fm.favs" in the per-database store (the user's value: a
// 32-bit count, then that many 32-bit folder ids, in the order added),
// shows them by the last element of their location in alphabetical order
// in a small tree (CViewPaneFoldersTreeFavsTree, control id 1000), selects
// one in the folder tree on a click or ID_CMD_DBCLIENT_FOLDERS_TREE_FAVS_GOTO,
// takes one out with ID_CMD_DBCLIENT_FOLDERS_TREE_FAVS_DELETE and takes
// folders dragged onto it. A change of the list is announced as
// application event 33 (posted); every such pane loads the list again on
// that event and on the engine's folder changed, renamed, moved and
// removed events.
//
// A load drops the ids whose folder the engine no longer finds and the
// repeats of an id (a list holds each folder once); when it dropped any,
// the shortened list is stored and announced once. A stored list that
// cannot be read (a count larger than the bytes after it) is logged and
// left as stored, and the pane stores nothing until a load has succeeded.
//
// GUI thread only. Error rule: LoadFavs and StoreFavs log every exception
// (source "ViewPaneFoldersTreeFavs") and swallow it, a failed load leaving
// the list without items; StoreFavs answers false when nothing was stored.
#include <memory>
#include <vector>

#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/dataexchange/VXDropTarget.h"
#include "src/app/dbview/ViewPaneBase.h"
#include "src/app/dbview/ViewPaneFavsTree.h"

class CViewPaneFoldersTree;
class CViewPaneFoldersTreeFavs;

// The favourites' tree: one root item per favourite, its data the folder
// id, image 22 selected or not; a click goes to the folder.
class CViewPaneFoldersTreeFavsTree : public CViewPaneFavsTree {
 public:
  // Takes folders dragged from the program's windows of this database;
  // every payload of this database shows the copy cursor, any other none.
  class CDropTarget : public VXDropTarget {
   public:
    explicit CDropTarget(CViewPaneFoldersTreeFavsTree* pTree) : m_pTree(pTree) {}
    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    // Never an effect: the source removes nothing.
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
    // The edge scroll while a payload is held: copy, else none.
    DROPEFFECT OnDragScroll(CPoint point);

    // What the drag carries, read as it entered.
    VXDataSource m_source;

   private:
    CViewPaneFoldersTreeFavsTree* m_pTree;  // not owned
  };

  static constexpr int kImage = 22;
  static constexpr const char16_t* kPrompt = u"VXR_PANEL_DBCLIENT_FOLDERS_TREE_FAVS_PROMPT";

  explicit CViewPaneFoldersTreeFavsTree(CViewPaneFoldersTreeFavs* pPane);
  ~CViewPaneFoldersTreeFavsTree() override;

  // The image list by the tree icon size, the indent, the panel colours.
  void ApplyColors();
  // Selects the item's folder in the folder tree; false (and a beep) when
  // the folder tree has no item for it.
  bool GotoFav(HTREEITEM hItem);
  CDropTarget* GetDropTarget() const { return m_pDropTarget.get(); }
  CViewPaneFoldersTreeFavs* GetFavsPane() const { return m_pPane; }

 protected:
  void OnSetUp() override;
  void OnItemClicked(HTREEITEM hItem) override { GotoFav(hItem); }
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CViewPaneFoldersTreeFavs* m_pPane;  // not owned
  std::unique_ptr<CDropTarget> m_pDropTarget;
};

class CViewPaneFoldersTreeFavs : public CViewPaneBase {
 public:
  static constexpr int kPaneId = 0xF100102;
  static constexpr UINT kTreeId = 1000;
  static constexpr LONG kMenu = 40068;  // VXR_MENU_DBCLIENT_FOLDERS_TREE_FAVS
  enum ECommand : UINT {
    eCmdGoto = 45409,    // ID_CMD_DBCLIENT_FOLDERS_TREE_FAVS_GOTO
    eCmdDelete = 45410,  // ID_CMD_DBCLIENT_FOLDERS_TREE_FAVS_DELETE
  };
  static constexpr int kAppEventFavsChanged = 33;
  static constexpr WORD kLayoutVersion = 0x0140;
  static constexpr const char16_t* kLayoutKey = u"views.database.panes.layout.folders.favs";
  static constexpr const char16_t* kFavsKey = u"dbclient.views.fm.favs";

  explicit CViewPaneFoldersTreeFavs(CViewWndClientBase* pClient);
  ~CViewPaneFoldersTreeFavs() override;

  // ---- the virtual operations overridden
  // The base's handling, then the list loaded again for event 33 and for
  // the engine's folder changed, renamed, moved and removed.
  int OnAppEvent(const SAppEvent& event) override;
  void StoreWorkspaceData() override { OnStoreWorkspaceData(); }
  void OnSettingsChanged() override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  // ----

  void OnStoreWorkspaceData();
  void LoadFavs();
  bool StoreFavs();
  // The folders not yet favourites appended, the list stored and loaded
  // again; false when none was new or nothing could be stored.
  bool AddFavourites(const std::vector<UINT>& folderIds);
  void OnGotoFavourite();
  void OnDeleteFavourite();
  // The folders tree pane that owns this sub-pane, or null.
  CViewPaneFoldersTree* TreePane() const;

  const std::vector<UINT>& GetFavourites() const { return m_ids; }
  bool IsLoaded() const { return m_bLoaded; }
  CViewPaneFoldersTreeFavsTree& GetTree() { return m_tree; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnUpdateGoto(CCmdUI* pCmdUI);
  void OnUpdateDelete(CCmdUI* pCmdUI);
  // Posts application event 33 to the main frame, which hands it to every
  // pane later.
  virtual void AnnounceChange();
  DECLARE_MESSAGE_MAP()

 private:
  enum class EStored { eNone, eRead, eUnreadable };
  EStored ReadStored(std::vector<UINT>& ids) const;
  bool WriteStored(const std::vector<UINT>& ids) const;
  void ReadLayout();
  void LogCurrentException(int line) const;

  CViewPaneFoldersTreeFavsTree m_tree;
  std::vector<UINT> m_ids;
  bool m_bLoaded = false;
};
