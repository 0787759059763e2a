#pragma once
// CRKFavDropTarget: the favourites window's drop target. Folders,
// categories, collections and shortcut (".lnk") files dropped into the
// window become new favourites, placed before or after the item the marker
// shows, or at the end; files (and folders, categories or collections)
// dropped onto an item are applied by its favourite (CRKFavWnd::OnDrop).
//
// What may be dragged in at all is decided once, on entry: nothing into a
// read-only database or a system set; categories only when each one is
// readable and neither a system nor a data-driven category (a keyword child
// always is); collections only when each one takes files by hand (mutable
// and not dynamic); shell files only with a ".lnk" among them. Files can
// only go onto an item. The effect is move with Shift, else copy.
//
// Over an item, its top quarter marks "before", its bottom quarter "after"
// and the middle "onto" (files always "onto"). The markers live in the
// window's items and are cleared on every move, on leaving and after the
// drop.
//
// The script manager is still to come: scripts are refused until it lands.
//
// GUI thread only; the window outlives its target. Error rule: an exception
// is logged (source RKFavDropTarget), refuses the rest of the drag (kind 0)
// and gives no effect; OnDrop answers FALSE, so the drag source never
// removes what it dragged.
#include <vector>

#include "src/app/dataexchange/VXDropTarget.h"

class CRKFavWnd;
class CRKFavorite;

class CRKFavDropTarget : public VXDropTarget {
 public:
  // The drag scrolls within a third of a cell's height from the edges.
  static constexpr int kScrollZoneDivisor = 3;
  static constexpr const char16_t* kMsgGroupDrop = u"VXR_MSG_FAVS_GROUPDROP";
  static constexpr const char16_t* kMsgAdvertised = u"VXR_MSG_FAVS_LNK_ADVERTISED";
  // The answers of the categories' question: one favourite for all, one each.
  static constexpr int kAnswerOneForAll = 1001, kAnswerOneEach = 1002;

  explicit CRKFavDropTarget(CRKFavWnd* pWnd) : m_pWnd(pWnd) {}
  ~CRKFavDropTarget() override;

  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
  void OnDragLeave(CWnd* pWnd) override;
  // Scrolls the window a row while the point is within the zone at the top
  // or bottom of its client area; the effect of the drag.
  DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point);

  bool IsAccepted() const { return m_bAccepted; }
  bool IsItemsOnly() const { return m_bItemsOnly; }
  // The files the payload carries, in its order.
  std::vector<UINT> PayloadFiles() const;

 private:
  bool Acceptable() const;
  bool AcceptableCategories() const;
  bool AcceptableCollections() const;
  bool HasShortcut() const;
  DROPEFFECT Effect(DWORD dwKeyState) const;
  // The marker at the point: the effect, none over empty space for files.
  DROPEFFECT Mark(CPoint point, DROPEFFECT effect);
  bool Inserting(CPoint point) const;
  void Insert(CPoint point);
  void AddFavorites(const std::vector<CRKFavorite>& favorites);
  void InsertShortcuts(std::vector<CRKFavorite>& made) const;
  void InsertFolders(std::vector<CRKFavorite>& made) const;
  void InsertCategories(std::vector<CRKFavorite>& made) const;
  void InsertCollections(std::vector<CRKFavorite>& made) const;
  void LogCurrentException(int nLine);

  CRKFavWnd* m_pWnd;  // not owned
  bool m_bAccepted = true;
  bool m_bItemsOnly = false;
};
