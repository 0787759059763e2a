#pragma once
// What the tree view's window procedure (TreeControl.cpp) keeps and shares
// with its view on the screen: the items by their handles (TreeItems.cpp),
// the control's layout of rows, and the observer through which the view
// hears each change before and after it happens, as Qt's models must tell
// their views.
//
// Items live in one table by handle; a handle is a number counted up from 1
// and never handed out twice, so a stale handle finds nothing. An item
// knows its parent, its children in order and its own row among them.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "controls/ControlViews.h"
#include "ui/TreeCtrl.h"

namespace plat::ui::controls {

struct TreeItem {
  HTREEITEM handle = nullptr;
  TreeItem* parent = nullptr;
  std::vector<TreeItem*> children;
  int row = 0;
  int depth = 0;
  std::u16string text;
  bool textCallback = false;
  int image = 0;
  int selectedImage = 0;
  // 0, 1 or I_CHILDRENCALLBACK as given.
  int childCount = 0;
  UINT state = 0;
  LPARAM data = 0;
  // The toolkit's own colours and font of the item (CLR_DEFAULT, null: the
  // tree's).
  COLORREF lookText = CLR_DEFAULT;
  COLORREF lookBack = CLR_DEFAULT;
  HFONT lookFont = nullptr;
  // The view has asked for the item's rows: only then does it hear of
  // children coming and going (a closed folder's rows cost it nothing).
  bool rowsSeen = false;
  // Deleted while its own notification ran: gone for every call, freed
  // when the notification returns.
  bool doomed = false;
};

// What the view hears. Insertions and removals come in pairs around the
// change; Sorting/Sorted around a reorder of a parent's children.
class TreeObserver {
 public:
  virtual ~TreeObserver() = default;
  virtual void Inserting(TreeItem* parent, int row) = 0;
  virtual void Inserted() = 0;
  virtual void Removing(TreeItem* parent, int row) = 0;
  virtual void Removed() = 0;
  virtual void Sorting() = 0;
  virtual void Sorted() = 0;
  // An item's text, image or state changed; an item opened or closed.
  virtual void Changed(TreeItem* item) = 0;
  virtual void Expanded(TreeItem* item, bool open) = 0;
  // Another row is at the top.
  virtual void Scrolled() = 0;
  // Colours, heights, image lists, the style: everything again.
  virtual void Relayout() = 0;
};

struct TreeState {
  TreeItem root;
  std::unordered_map<ULONG_PTR, std::unique_ptr<TreeItem>> items;
  ULONG_PTR nextHandle = 1;
  TreeItem* caret = nullptr;
  TreeItem* dropHilite = nullptr;
  TreeItem* top = nullptr;
  TreeItem* insertMark = nullptr;
  // TVS_TRACKSELECT: the item under the pointer.
  TreeItem* hot = nullptr;
  bool insertAfter = true;
  int indent = 19;
  // 0: the font's height and the images' decide.
  int itemHeight = 0;
  COLORREF bkColor = CLR_DEFAULT;
  COLORREF textColor = CLR_DEFAULT;
  COLORREF insertMarkColor = COLORREF(0);
  HIMAGELIST normalImages = nullptr;
  HIMAGELIST stateImages = nullptr;
  HFONT font = nullptr;
  // The label being edited and its edit window.
  TreeItem* editing = nullptr;
  HWND edit = nullptr;
  // A button press waiting to become a click or a drag.
  TreeItem* pressed = nullptr;
  POINT pressedAt{};
  bool pressedRight = false;
  // How deep calls into the control run (the parent's handlers call back
  // while it notifies); items
  // deleted meanwhile wait in doomed until the outermost call returns.
  int busy = 0;
  std::vector<TreeItem*> doomed;
  // TVS_INFOTIP's tool-tip control, the item its one tool stands for, and
  // the text it was last given.
  HWND tips = nullptr;
  TreeItem* tipItem = nullptr;
  std::u16string tipText;
  // A DC for measuring labels, and the font's line height.
  HDC measure = nullptr;
  int textHeight = 16;
  TreeObserver* observer = nullptr;
};

// ---- items (TreeItems.cpp)
// The item of a handle, or null: TVI_ROOT (with root), a stale or made-up
// handle, a doomed item.
TreeItem* TreeFind(TreeState& s, HTREEITEM handle, bool root = false);
// Inserts a new item under parent after `after` (TVI_FIRST, TVI_LAST,
// TVI_SORT or a sibling's handle); null when the place does not exist.
TreeItem* TreeInsert(TreeState& s, TreeItem* parent, HTREEITEM after, const TVITEMW& item);
// An item and every item below it, the item first.
std::vector<TreeItem*> TreeSubtree(TreeItem* item);
// Takes an item (with its subtree) out of its parent's children, the
// observer told; the items stay in the table until TreeFree.
void TreeUnlink(TreeState& s, TreeItem* item);
// Orders a parent's children, keeping each item's data with it.
void TreeSortChildren(TreeState& s, TreeItem* parent, PFNTVCOMPARE compare, LPARAM sortParam, bool recurse);
// The walk in the order rows show: next and previous shown rows (a row is
// shown when every item above it is expanded), the last shown row.
TreeItem* TreeNextShown(TreeItem* item);
TreeItem* TreePrevShown(TreeItem* item);
TreeItem* TreeLastShown(TreeState& s);
UIP_API bool TreeIsShown(const TreeItem* item);
TreeItem* TreeFirstChild(TreeItem* item);
UIP_API TreeItem* TreeNextSibling(TreeItem* item);
TreeItem* TreePrevSibling(TreeItem* item);
HTREEITEM TreeHandle(const TreeItem* item);
int TreeCount(const TreeState& s);

// ---- what the window procedure (TreeControl.cpp) and the user's input
// (TreeInput.cpp) share
// Counts an entry into the control; the outermost one, on leaving, frees
// the items deleted meanwhile.
void TreeFree(TreeState& s, TreeItem* item);
class TreeBusy {
 public:
  explicit TreeBusy(std::shared_ptr<TreeState> s) : m_s(std::move(s)) { ++m_s->busy; }
  ~TreeBusy() {
    if (--m_s->busy > 0) return;
    std::vector<TreeItem*> doomed = std::move(m_s->doomed);
    m_s->doomed.clear();
    for (TreeItem* item : doomed) TreeFree(*m_s, item);
  }
  TreeBusy(const TreeBusy&) = delete;
  TreeBusy& operator=(const TreeBusy&) = delete;

 private:
  std::shared_ptr<TreeState> m_s;
};
LONG_PTR TreeStyle(HWND hwnd);
// WM_NOTIFY to the parent with the control's id; the parent's answer.
LRESULT TreeNotify(HWND hwnd, UINT code, NMHDR* hdr);
LRESULT TreeNotifyItems(HWND hwnd, UINT code, UINT action, const TreeItem* oldItem, const TreeItem* newItem,
                        POINT at = {});
TVITEMW TreeRecord(const TreeItem* item);
std::u16string TreeText(HWND hwnd, TreeItem* item);
void TreeChanged(TreeState& s, TreeItem* item);
void TreeScrolled(TreeState& s);
void TreeStateChanged(HWND hwnd, TreeItem* item, UINT before);
int TreeFullRows(HWND hwnd, const TreeState& s);
TreeItem* TreeTop(TreeState& s);
BOOL TreeSelectCaret(HWND hwnd, TreeState& s, TreeItem* item, UINT action);
BOOL TreeExpand(HWND hwnd, TreeState& s, TreeItem* item, UINT code, UINT action = TVC_UNKNOWN);
BOOL TreeEnsureVisible(HWND hwnd, TreeState& s, TreeItem* item);
void TreeDelete(HWND hwnd, TreeState& s, TreeItem* item, bool moveCaret = true);
HTREEITEM TreeHitTest(HWND hwnd, TreeState& s, TVHITTESTINFO* info);
BOOL TreeItemRect(HWND hwnd, TreeState& s, RECT* rect, bool textOnly);
// The user's input (TreeInput.cpp).
bool TreeIsInput(UINT msg);
LRESULT TreeInput(HWND hwnd, TreeState& s, UINT msg, WPARAM wParam, LPARAM lParam);
HWND TreeEditLabel(HWND hwnd, TreeState& s, TreeItem* item);
void TreeEndEdit(HWND hwnd, TreeState& s, bool cancel);
HIMAGELIST TreeDragImage(HWND hwnd, TreeState& s, TreeItem* item);
void TreeTipsMake(HWND hwnd, TreeState& s);
void TreeTipFollow(HWND hwnd, TreeState& s, TreeItem* item);
LRESULT TreeTipText(HWND hwnd, TreeState& s, NMTTDISPINFOW* info);

// ---- the control (TreeControl.cpp)
void RegisterTreeViewClass();
UIP_API std::shared_ptr<TreeState> TreeOf(HWND hwnd);
// The state image (0: none) and whether the item shows a button.
UIP_API int TreeStateImage(const TreeItem& item);
UIP_API bool TreeShowsButton(HWND hwnd, TreeState& s, TreeItem* item);
// The text, images and child count the view shows, callbacks asked of the
// parent.
UIP_API std::u16string TreeShownText(HWND hwnd, TreeState& s, TreeItem* item);
UIP_API int TreeShownImage(HWND hwnd, TreeState& s, TreeItem* item);
// The height of every row, and the parts of an item's row in client
// coordinates (at the row's top y): the button's box, the state image, the
// image and the label (its width measured with the control's font unless
// the caller measures it itself).
UIP_API int TreeRowHeight(HWND hwnd, const TreeState& s);
// The width of one level as the rows are laid out: the indent, widened in
// a tree with buttons to what a button needs.
UIP_API int TreeLevelWidth(HWND hwnd, const TreeState& s);
struct TreeRowParts {
  RECT row{};
  RECT button{};
  RECT stateImage{};
  RECT image{};
  RECT label{};
};
UIP_API TreeRowParts TreeRowLayout(HWND hwnd, TreeState& s, TreeItem* item, int top, bool measure = true);
// The view scrolled: the item at the top follows.
UIP_API void TreeViewScrolled(HWND hwnd, TreeItem* top);
// The toolkit trees' calls: the caret moves to the item without a
// notification or a change of any item's selected state; an item's own
// colours and font. False for a stale item.
UIP_API bool TreeMoveCaretQuietly(HWND hwnd, HTREEITEM item);
UIP_API bool TreeSetItemLook(HWND hwnd, HTREEITEM item, COLORREF text, COLORREF back, HFONT font);
// Custom draw, from the view as it paints: the stage's answer, with the
// record's colours for an item's pre-paint.
UIP_API LRESULT TreeCustomDraw(HWND hwnd, DWORD stage, HDC dc, const RECT& rect, TreeItem* item,
                               NMTVCUSTOMDRAW* record);

}  // namespace plat::ui::controls
