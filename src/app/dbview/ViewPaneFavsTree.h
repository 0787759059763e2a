#pragma once
// CViewPaneFavsTree: the small tree of a tree pane's favourites sub-pane
// (favourite folders, favourite categories): one root item per favourite,
// its data the object's id; no label editing and no info tips; the tip
// control in the program's tip colours; a left click on an item selects it
// and goes to it, a right click or the context-menu key shows the pane's
// menu for it; an empty list shows the pane's prompt centred. The record
// of a favourites list is a 32-bit count, then that many 32-bit ids.
//
// GUI thread only. Error rule: nothing here fails; a record whose count
// its bytes do not hold is refused whole (false), never cut.
#include <memory>
#include <vector>

#include "ui/XTPTreeCtrl.h"

class CImageList;
class CRKMemFile;
class CRKPaneBase;

class CViewPaneFavsTree : public CXTPTreeCtrl {
 public:
  static constexpr int kTipWidth = 300;
  static constexpr int kScrollZone = 10;

  // The pane is the owner of the tree; the menu and prompt are its own.
  CViewPaneFavsTree(CRKPaneBase* pPane, LONG nMenu, const char16_t* pszPrompt);
  ~CViewPaneFavsTree() override;

  // A control's window is made by its own class before its messages come
  // here: the set-up (tips, then OnSetUp) runs once Create has made it.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // The item whose icon, label or state icon is at the point, else null.
  HTREEITEM ItemAt(CPoint point) const;
  // The item whose data is the id, else null.
  HTREEITEM ItemOf(UINT nId) const;
  // The menu of the item at the point (client pixels), the item selected.
  void ShowContextMenu(CPoint point);
  // A drag near the top or bottom edge scrolls one line.
  void DragScroll(CPoint point);
  int GetMenusForTesting() const { return m_nMenus; }

  // The list record.
  static void WriteIds(CRKMemFile& file, const std::vector<UINT>& ids);
  static bool ReadIds(CRKMemFile& file, std::vector<UINT>& ids);

 protected:
  // After the tips: the drop target and the look.
  virtual void OnSetUp() {}
  // The clicked item, already selected.
  virtual void OnItemClicked(HTREEITEM hItem) = 0;
  // The image list from the bitmap, the indent and the panel colours.
  void ApplyLook(LONG nBitmap, UINT nIndent);
  void HideTip();

  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnKillFocus(CWnd* pNewWnd);
  void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  void OnGetInfoTip(NMHDR* pNMHDR, LRESULT* pResult);
  void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

  CRKPaneBase* m_pFavsPane;  // not owned

 private:
  LONG m_nMenu;
  const char16_t* m_pszPrompt;
  std::unique_ptr<CImageList> m_pImages;
  bool m_bSetUp = false;
  int m_nMenus = 0;
};
