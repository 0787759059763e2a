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
#include "ui/XTPTreeCtrl.h"

class CImageList;
class CViewPaneGroupTree;
class CViewPaneGroupTreeFavs;

// The favourites' tree: one item per favourite, its data the category id,
// icon 12 selected or not; no label editing.
class CViewPaneGroupTreeFavsTree : public CXTPTreeCtrl {
 public:
  // Takes categories dragged from the program's windows of this database;
  // anything else changes nothing.
  class CDropTarget : public VXDropTarget {
   public:
    static constexpr int kScrollZone = 10;
    explicit CDropTarget(CViewPaneGroupTreeFavsTree* pTree) : m_pTree(pTree) {}
    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    // Copy while a payload of this database is held, else none.
    DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
    // One line up or down within 10 pixels of the top or bottom edge.
    void OnDragScroll(CPoint point);

    // What the drag carries, read as it entered.
    VXDataSource m_source;

   private:
    CViewPaneGroupTreeFavsTree* m_pTree;  // not owned
  };

  static constexpr int kIcon = 12;
  static constexpr int kTipWidth = 300;
  static constexpr const char16_t* kPrompt = u"VXR_PANEL_DBCLIENT_GROUP_TREE_FAVS_PROMPT";

  explicit CViewPaneGroupTreeFavsTree(CViewPaneGroupTreeFavs* pPane);
  ~CViewPaneGroupTreeFavsTree() override;

  // ---- the operation this class adds
  // Settings changed (3): the look applied again.
  virtual int OnAppEvent(const SAppEvent& event);
  // ----

  // A control's window is made by its own class before its messages come
  // here: the set-up runs once Create has made it.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // The image list by the tree icon size, the indent, the panel colours.
  void ApplyLook();
  CDropTarget* GetDropTarget() const { return m_pDropTarget.get(); }
  CViewPaneGroupTreeFavs* GetFavsPane() const { return m_pPane; }
  // The item whose icon, label or state icon is at the point, else null.
  HTREEITEM ItemAt(CPoint point) const;
  // The menu of the item at the point (client pixels), the item selected.
  void ShowContextMenu(CPoint point);
  int GetMenusForTesting() const { return m_nMenus; }

 protected:
  void OnDestroy();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnKillFocus(CWnd* pNewWnd);
  void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  void OnGetInfoTip(NMHDR* pNMHDR, LRESULT* pResult);
  void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  void SetUp();
  void HideTip();

  CViewPaneGroupTreeFavs* m_pPane;  // not owned
  std::unique_ptr<CImageList> m_pImages;
  std::unique_ptr<CDropTarget> m_pDropTarget;
  bool m_bSetUp = false;
  int m_nMenus = 0;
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
