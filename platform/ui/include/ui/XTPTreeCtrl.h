#pragma once
// The toolkit's tree controls: CXTPTreeBase, the multi-selection, focus,
// item look and item walk over a CTreeCtrl; CXTPTreeCtrlBase, a CTreeCtrl
// with it; CXTPTreeCtrl, the class the program derives its trees from.
//
// With multi-selection on, a click selects the item alone, Ctrl with a
// click adds it to the selection or takes it out, Shift with a click
// selects the shown rows from the anchor (the last item clicked alone or
// with Ctrl) to the item, Ctrl and Shift together add that range; Shift
// with the up and down keys extends the range, Ctrl with them moves the
// focus alone and Ctrl with the space bar toggles the focused item. The
// focused item is the tree's caret. Each change tells the parent
// TVN_SELCHANGING (a nonzero answer keeps the selection) and TVN_SELCHANGED
// with the clicked item in itemNew, TVIS_SELECTED in its state when the
// item is selected now. The selected items come in the tree's order.
//
// An item's own text and background colours and font take the place of the
// tree's for that item (CLR_DEFAULT: the tree's); the parent's custom draw
// may still change them.
// Error rule: FALSE, null or CLR_DEFAULT for a stale item or no window.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ui/TreeCtrl.h"

class UIP_API CXTPTreeBase {
 public:
  CXTPTreeBase();
  virtual ~CXTPTreeBase();
  CXTPTreeBase(const CXTPTreeBase&) = delete;
  CXTPTreeBase& operator=(const CXTPTreeBase&) = delete;

  void EnableMultiSelect(BOOL bMultiSelect = TRUE);
  BOOL IsMultiSelect() const;
  HTREEITEM GetFirstSelectedItem() const;
  HTREEITEM GetNextSelectedItem(HTREEITEM hItem) const;
  UINT GetSelectedCount() const;
  // Every selected item in the order GetNextSelectedItem walks them, read
  // in one pass over the tree's items.
  void GetSelectedItems(std::vector<HTREEITEM>& items) const;
  BOOL IsSelected(HTREEITEM hItem) const;
  // Every item selected or cleared, but the one ignored keeps its state.
  void SelectAll(BOOL bSelect = TRUE);
  void SelectAllIgnore(BOOL bSelect, HTREEITEM hIgnore);
  // The shown rows from one item to the other, both included, selected
  // (the others cleared unless bAdd).
  BOOL SelectItems(HTREEITEM hFirst, HTREEITEM hLast, BOOL bAdd = FALSE);
  // Moves the focus (the caret) to the item without changing what is
  // selected; the parent hears nothing.
  BOOL FocusItem(HTREEITEM hItem);
  HTREEITEM GetFocusedItem() const;

  // The walk every item in the tree's depth-first order, whether shown or
  // not (null: from before the first, or after the last).
  HTREEITEM GetNextItem(HTREEITEM hItem) const;
  HTREEITEM GetPrevItem(HTREEITEM hItem) const;
  HTREEITEM GetLastItem(HTREEITEM hItem) const;
  // Whether a search may stop at the item (every item here).
  virtual BOOL IsFindValid(HTREEITEM hItem);
  // The first item from hItem on (null: the caret, else the first) whose
  // text holds the text, walking down or up with wrap-around; null when
  // none holds it.
  virtual HTREEITEM FindItem(LPCWSTR lpszSearch, BOOL bCaseSensitive = FALSE, BOOL bDownDir = TRUE,
                             BOOL bWholeWord = FALSE, HTREEITEM hItem = nullptr);

  BOOL SetItemColor(HTREEITEM hItem, COLORREF color);
  COLORREF GetItemColor(HTREEITEM hItem) const;
  BOOL SetItemBackColor(HTREEITEM hItem, COLORREF color);
  COLORREF GetItemBackColor(HTREEITEM hItem) const;
  BOOL SetItemBold(HTREEITEM hItem, BOOL bBold = TRUE);
  BOOL IsItemBold(HTREEITEM hItem) const;
  // The item is drawn in the font made from the record (null: the tree's).
  BOOL SetItemFont(HTREEITEM hItem, LOGFONTW* pLogFont);
  BOOL GetItemFont(HTREEITEM hItem, LOGFONTW* pLogFont) const;

 protected:
  // The tree the operations work on (set by CXTPTreeCtrlBase).
  CTreeCtrl* m_pTreeCtrl = nullptr;
  // The user's click or key on the tree: true when it was taken here.
  bool OnMultiSelectButtonDown(UINT nFlags, CPoint point);
  bool OnMultiSelectKeyDown(UINT nChar);
  // An item left the tree: its look goes with it.
  void ForgetItem(HTREEITEM hItem);
  // The tree's own click or key is selecting one item: the others let go
  // when it tells TVN_SELCHANGED.
  bool m_bSelectAlone = false;

 private:
  struct ItemLook;
  bool ChangeSelection(HTREEITEM hItem, const std::function<void()>& change);
  void ApplyLook(HTREEITEM hItem);
  ItemLook* LookOf(HTREEITEM hItem, bool make) const;
  BOOL m_bMultiSelect = FALSE;
  HTREEITEM m_hAnchor = nullptr;
  std::unique_ptr<std::map<HTREEITEM, ItemLook>> m_looks;
};

class UIP_API CXTPTreeCtrlBase : public CTreeCtrl, public CXTPTreeBase {
 public:
  CXTPTreeCtrlBase();
  ~CXTPTreeCtrlBase() override;
  using CTreeCtrl::GetNextItem;
  using CXTPTreeBase::GetNextItem;
  // With multi-selection the item becomes the only selected one, and the
  // focus.
  BOOL SelectItem(HTREEITEM hItem);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class UIP_API CXTPTreeCtrl : public CXTPTreeCtrlBase {
 public:
  CXTPTreeCtrl();
  ~CXTPTreeCtrl() override;
};
