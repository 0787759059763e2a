// The tree view's items (TreeControl.h): the table by handle, insertion at
// every place Windows knows, removal of a subtree, sorting of children and
// the walks in the order rows show. The window procedure is in
// TreeControl.cpp.
#include <algorithm>

#include "controls/TreeControl.h"
#include "win32/WinString.h"

namespace plat::ui::controls {

namespace {

// Keeps a tree in two linked structures: a table keyed by handle, which owns the inserted items,
// and each parent's child list of plain pointers, where an item's row is its index. Insertion,
// unlinking and sorting change a child list and then renumber rows, because the sibling walks step
// by row. Unlinking leaves the table alone and freeing leaves the child lists alone, so a full
// removal takes both. The observer in the state, when there is one, is called before and after
// each change of a child list. The root has no parent and no table entry, and the walks stop at
// it.
ULONG_PTR TreeItemsKey(HTREEITEM handle) { return reinterpret_cast<ULONG_PTR>(handle); }

// Restores the rule that children[i]->row equals i, starting at the first place that moved. When
// the last child was removed, from equals the new size and nothing is left to do.
void TreeItemsRenumber(TreeItem* parent, size_t from) {
  for (size_t i = from; i < parent->children.size(); ++i) parent->children[i]->row = static_cast<int>(i);
}

// Where TVI_SORT puts a text: after every sibling that does not sort after
// it, comparing without regard to case as Windows' lstrcmpi does.
size_t TreeItemsSortedPlace(const TreeItem* parent, const std::u16string& text) {
  const CString key(text.c_str());
  // The binary search needs siblings that already stand in this order. With Apple, pear, Plum and
  // a new PEAR, Plum is the first to sort after the key, so the place is 2.
  auto after = std::upper_bound(parent->children.begin(), parent->children.end(), key,
                                [](const CString& k, const TreeItem* item) {
                                  return k.CompareNoCase(CString(item->text.c_str())) < 0;
                                });
  return static_cast<size_t>(after - parent->children.begin());
}

}  // namespace

// The root comes back only for TVI_ROOT and only when the caller allows it; a null handle finds
// nothing either way. A doomed item counts as gone although the table still holds it.
TreeItem* TreeFind(TreeState& s, HTREEITEM handle, bool root) {
  if (handle == TVI_ROOT || handle == nullptr) return root && handle == TVI_ROOT ? &s.root : nullptr;
  auto it = s.items.find(TreeItemsKey(handle));
  if (it == s.items.end() || it->second->doomed) return nullptr;
  return it->second.get();
}

HTREEITEM TreeHandle(const TreeItem* item) { return item ? item->handle : nullptr; }

TreeItem* TreeInsert(TreeState& s, TreeItem* parent, HTREEITEM after, const TVITEMW& tv) {
  size_t place = 0;
  if (after == TVI_FIRST) {
    place = 0;
  } else if (after == TVI_LAST || after == nullptr) {
    place = parent->children.size();
  } else if (after == TVI_SORT) {
    place = TreeItemsSortedPlace(parent, tv.pszText && tv.pszText != LPSTR_TEXTCALLBACKW ? tv.pszText : u"");
  } else {
    TreeItem* sibling = TreeFind(s, after);
    // An unknown handle fails here, before an item is made or the observer is told, so the tree
    // stays as it was.
    if (!sibling) return nullptr;
    // After an item of another parent: last, as Windows places it.
    place = sibling->parent == parent ? static_cast<size_t>(sibling->row) + 1 : parent->children.size();
  }
  auto owned = std::make_unique<TreeItem>();
  TreeItem* item = owned.get();
  // The handle is a running number, not the item's address, so it has to go through TreeFind and
  // is never cast back to a TreeItem.
  item->handle = reinterpret_cast<HTREEITEM>(s.nextHandle++);
  item->parent = parent;
  item->depth = parent == &s.root ? 0 : parent->depth + 1;
  if (tv.mask & TVIF_TEXT) {
    item->textCallback = tv.pszText == LPSTR_TEXTCALLBACKW;
    if (!item->textCallback && tv.pszText) item->text = tv.pszText;
  }
  if (tv.mask & TVIF_IMAGE) item->image = tv.iImage;
  if (tv.mask & TVIF_SELECTEDIMAGE) item->selectedImage = tv.iSelectedImage;
  if (tv.mask & TVIF_CHILDREN) item->childCount = tv.cChildren;
  if (tv.mask & TVIF_PARAM) item->data = tv.lParam;
  // The states a program may give; selection and expansion are the control's.
  if (tv.mask & TVIF_STATE)
    item->state = tv.state & tv.stateMask & (TVIS_BOLD | TVIS_CUT | TVIS_OVERLAYMASK | TVIS_STATEIMAGEMASK);
  // The observer hears the future row before the list changes; Inserted comes once the rows are
  // renumbered and the table has the item.
  if (s.observer) s.observer->Inserting(parent, static_cast<int>(place));
  parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(place), item);
  TreeItemsRenumber(parent, place);
  // Ownership moves to the table here. The object itself does not move, so the pointer already in
  // the child list stays good.
  s.items.emplace(TreeItemsKey(item->handle), std::move(owned));
  if (s.observer) s.observer->Inserted();
  return item;
}

std::vector<TreeItem*> TreeSubtree(TreeItem* item) {
  std::vector<TreeItem*> order;
  std::vector<TreeItem*> stack{item};
  while (!stack.empty()) {
    TreeItem* at = stack.back();
    stack.pop_back();
    order.push_back(at);
    // Children go on the stack last to first so that the first is popped next. For A with children
    // B and C, and D under B, the order is A, B, D, C: parents before their children.
    for (auto it = at->children.rbegin(); it != at->children.rend(); ++it) stack.push_back(*it);
  }
  return order;
}

void TreeUnlink(TreeState& s, TreeItem* item) {
  TreeItem* parent = item->parent;
  // The root and an item already unlinked have no parent, and nothing happens for them. Otherwise
  // the item keeps its own children, and its handle stays in the table.
  if (!parent) return;
  const size_t row = static_cast<size_t>(item->row);
  if (s.observer) s.observer->Removing(parent, item->row);
  parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(row));
  TreeItemsRenumber(parent, row);
  item->parent = nullptr;
  if (s.observer) s.observer->Removed();
}

void TreeFree(TreeState& s, TreeItem* item) {
  // Every pointer the state may hold to the item is cleared before the erase destroys it. Children
  // are not visited, so each item of a subtree needs its own call.
  if (s.caret == item) s.caret = nullptr;
  if (s.dropHilite == item) s.dropHilite = nullptr;
  if (s.top == item) s.top = nullptr;
  if (s.insertMark == item) s.insertMark = nullptr;
  if (s.hot == item) s.hot = nullptr;
  if (s.pressed == item) s.pressed = nullptr;
  if (s.editing == item) s.editing = nullptr;
  s.items.erase(TreeItemsKey(item->handle));
}

void TreeSortChildren(TreeState& s, TreeItem* parent, PFNTVCOMPARE compare, LPARAM sortParam, bool recurse) {
  if (s.observer) s.observer->Sorting();
  std::vector<TreeItem*> todo{parent};
  while (!todo.empty()) {
    TreeItem* at = todo.back();
    todo.pop_back();
    auto& children = at->children;
    if (compare) {
      // The program's function sees the items' lParam values, not their texts or handles. The
      // stable sort leaves items that compare equal in their earlier order.
      std::stable_sort(children.begin(), children.end(), [&](const TreeItem* a, const TreeItem* b) {
        return compare(a->data, b->data, sortParam) < 0;
      });
    } else {
      std::stable_sort(children.begin(), children.end(), [](const TreeItem* a, const TreeItem* b) {
        return CString(a->text.c_str()).CompareNoCase(CString(b->text.c_str())) < 0;
      });
    }
    TreeItemsRenumber(at, 0);
    if (recurse)
      for (TreeItem* child : children) todo.push_back(child);
  }
  if (s.observer) s.observer->Sorted();
}

TreeItem* TreeFirstChild(TreeItem* item) { return item && !item->children.empty() ? item->children.front() : nullptr; }

TreeItem* TreeNextSibling(TreeItem* item) {
  if (!item || !item->parent) return nullptr;
  const size_t next = static_cast<size_t>(item->row) + 1;
  return next < item->parent->children.size() ? item->parent->children[next] : nullptr;
}

TreeItem* TreePrevSibling(TreeItem* item) {
  if (!item || !item->parent || item->row == 0) return nullptr;
  return item->parent->children[static_cast<size_t>(item->row) - 1];
}

// Only the ancestors' expansion counts, not the item's own and not whether the row is scrolled
// into view. The root's state is never read, so top-level items are shown.
bool TreeIsShown(const TreeItem* item) {
  for (const TreeItem* p = item ? item->parent : nullptr; p && p->parent; p = p->parent)
    if (!(p->state & TVIS_EXPANDED)) return false;
  return item && item->parent;
}

TreeItem* TreeNextShown(TreeItem* item) {
  if (!item) return nullptr;
  if ((item->state & TVIS_EXPANDED) && !item->children.empty()) return item->children.front();
  // With no open children to enter, climbs until some level has a next sibling. From the last
  // child of A this gives the item after A.
  for (TreeItem* at = item; at && at->parent; at = at->parent)
    if (TreeItem* next = TreeNextSibling(at)) return next;
  return nullptr;
}

TreeItem* TreePrevShown(TreeItem* item) {
  if (!item || !item->parent) return nullptr;
  TreeItem* prev = TreePrevSibling(item);
  // A first child follows its parent's row; the first top-level item has none before it, since the
  // root is not a row.
  if (!prev) return item->parent->parent ? item->parent : nullptr;
  while ((prev->state & TVIS_EXPANDED) && !prev->children.empty()) prev = prev->children.back();
  return prev;
}

TreeItem* TreeLastShown(TreeState& s) {
  TreeItem* last = s.root.children.empty() ? nullptr : s.root.children.back();
  while (last && (last->state & TVIS_EXPANDED) && !last->children.empty()) last = last->children.back();
  return last;
}

// Doomed items stay in the table until they are freed, so they are taken off the count.
int TreeCount(const TreeState& s) { return static_cast<int>(s.items.size() - s.doomed.size()); }

}  // namespace plat::ui::controls
