#pragma once
// CViewPaneGroupTreeFavs: the favourites sub-pane (0xF100305) of the
// category tree pane, the window of its "Favorites" tab. It keeps each
// database's short list of favourite categories under
// "dbclient.views.groups.favs" in the per-database store (a 32-bit count,
// then that many 32-bit category ids, in the order added), shows them by
// full name in alphabetical order in a small tree (CViewPaneGroupTreeFavsTree,
// control id 1000), goes to one in the category tree on a click or
// ID_CMD_DBCLIENT_GROUP_TREE_FAVS_GOTO, takes one out with
// ID_CMD_DBCLIENT_GROUP_TREE_FAVS_DELETE and takes categories dragged onto
// it. A change of the list is announced as application event 34; the pane
// loads the list again on that event and on the engine's category changes.
//
// The list is the user's and is never lost to a passing failure: an id
// leaves it only when the engine says its category does not exist; a
// stored list that cannot be read (an error, a count larger than the bytes
// that follow it) is logged and left as it is stored, and the pane stores
// nothing until a load has succeeded.
//
// GUI thread only. Error rule: LoadFavs and StoreFavs log every exception
// (source "ViewPaneGroupTreeFavs.cpp") and swallow it; StoreFavs answers
// false when nothing was stored.
#include <memory>
#include <vector>

#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/dataexchange/VXDropTarget.h"
#include "src/app/dbview/ViewPaneBase.h"
#include "src/app/dbview/ViewPaneFavsTree.h"

class CViewPaneGroupTree;
class CViewPaneGroupTreeFavs;

// The favourites' tree: one item per favourite, its data the category id,
// icon 12 selected or not; a click goes to the category.
class CViewPaneGroupTreeFavsTree : public CViewPaneFavsTree {
 public:
  // Takes categories dragged from the program's windows of this database;
  // anything else changes nothing.
  class CDropTarget : public VXDropTarget {
   public:
    explicit CDropTarget(CViewPaneGroupTreeFavsTree* pTree) : m_pTree(pTree) {}
    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    // Copy while a payload of this database is held, else none.
    DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;

    // What the drag carries, read as it entered.
    VXDataSource m_source;

   private:
    CViewPaneGroupTreeFavsTree* m_pTree;  // not owned
  };

  static constexpr int kIcon = 12;
  static constexpr const char16_t* kPrompt = u"VXR_PANEL_DBCLIENT_GROUP_TREE_FAVS_PROMPT";

  explicit CViewPaneGroupTreeFavsTree(CViewPaneGroupTreeFavs* pPane);
  ~CViewPaneGroupTreeFavsTree() override;

  // ---- the operation this class adds
  // Settings changed (3): the look applied again.
  virtual int OnAppEvent(const SAppEvent& event);
  // ----

  // The image list by the tree icon size, the indent, the panel colours.
  void ApplyLook();
  CDropTarget* GetDropTarget() const { return m_pDropTarget.get(); }
  CViewPaneGroupTreeFavs* GetFavsPane() const { return m_pPane; }

 protected:
  void OnSetUp() override;
  void OnItemClicked(HTREEITEM hItem) override;
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CViewPaneGroupTreeFavs* m_pPane;  // not owned
  std::unique_ptr<CDropTarget> m_pDropTarget;
};

class CViewPaneGroupTreeFavs : public CViewPaneBase {
 public:
  static constexpr int kPaneId = 0xF100305;
  static constexpr UINT kTreeId = 1000;
  static constexpr LONG kMenu = 40080;  // VXR_MENU_DBCLIENT_GROUP_TREE_FAVS
  enum ECommand : UINT {
    eCmdGoto = 45615,    // ID_CMD_DBCLIENT_GROUP_TREE_FAVS_GOTO
    eCmdDelete = 45616,  // ID_CMD_DBCLIENT_GROUP_TREE_FAVS_DELETE
  };
  static constexpr int kAppEventFavsChanged = 34;
  static constexpr WORD kLayoutVersion = 0x0140;
  static constexpr const char16_t* kLayoutKey = u"views.database.panes.layout.groups.favs";
  static constexpr const char16_t* kFavsKey = u"dbclient.views.groups.favs";

  explicit CViewPaneGroupTreeFavs(CViewWndClientBase* pClient);
  ~CViewPaneGroupTreeFavs() override;

  // ---- the virtual operations overridden
  // The base's handling, then the list loaded again for event 34 and for
  // the engine's category changed, removed and moved.
  int OnAppEvent(const SAppEvent& event) override;
  void StoreWorkspaceData() override { OnStoreWorkspaceData(); }
  // ----

  void OnStoreWorkspaceData();
  void LoadFavs();
  bool StoreFavs();
  // The categories not yet favourites appended, the list stored and loaded
  // again; false when none was new or nothing could be stored.
  bool AddFavourites(const std::vector<UINT>& categoryIds);
  void OnGotoFavourite();
  void OnDeleteFavourite();
  // The item's category selected in the category tree.
  void GotoItem(HTREEITEM hItem);

  const std::vector<UINT>& GetFavourites() const { return m_ids; }
  // The last load read the stored list (or found none).
  bool IsLoaded() const { return m_bLoaded; }
  CViewPaneGroupTreeFavsTree& GetTree() { return m_tree; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnUpdateGoto(CCmdUI* pCmdUI);
  void OnUpdateDelete(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  enum class EStored { eNone, eRead, eUnreadable };
  EStored ReadStored(std::vector<UINT>& ids) const;
  bool WriteStored(const std::vector<UINT>& ids) const;
  void ReadLayout();
  CViewPaneGroupTree* TreePane() const;
  void DispatchChanged();
  void LogCurrentException(int line) const;

  CViewPaneGroupTreeFavsTree m_tree;
  std::vector<UINT> m_ids;
  bool m_bLoaded = false;
};
