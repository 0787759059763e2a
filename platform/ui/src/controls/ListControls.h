#pragma once
// The items of list boxes and of combo boxes' lists, as both keep them:
// texts, item data, owner-draw heights, selection and checks, with the
// operations their messages share (ListItems.cpp): sorted insertion through
// CString's locale-aware comparison without case (or the owner's
// WM_COMPAREITEM), the owner's WM_MEASUREITEM and WM_DELETEITEM, searches,
// and texts copied exactly. Their views read the same state.
#include <memory>
#include <string>
#include <vector>

#include "controls/ControlViews.h"

namespace plat::ui::controls {

struct ListItem {
  std::u16string text;
  ULONG_PTR data = 0;
  UINT height = 0;
  bool selected = false;
  // A check list's check (BST_...) and whether the item takes input.
  int check = BST_UNCHECKED;
  bool enabled = true;
};

// How a list holds its items, from its control's style.
struct ListKind {
  HWND control = nullptr;
  UINT ctlType = ODT_LISTBOX;
  bool sorted = false;
  bool hasStrings = true;
  bool ownerFixed = false;
  bool ownerVariable = false;
  bool OwnerDraw() const { return ownerFixed || ownerVariable; }
  // Without strings an owner-drawn list keeps what it is given as item data.
  bool KeepsText() const { return hasStrings || !OwnerDraw(); }
};

struct ListState {
  std::vector<ListItem> items;
  // The focus item (the selection of a single-selection list), the anchor
  // of a range, the item at the top.
  int caret = -1;
  int anchor = -1;
  int top = 0;
  // The height of every item of a list that is not variable.
  UINT itemHeight = 0;
  HFONT font = nullptr;
  // A check list's style (BS_CHECKBOX, BS_AUTOCHECKBOX, BS_3STATE,
  // BS_AUTO3STATE), 0 for a plain list.
  UINT checkStyle = 0;
};

// The owner of a list: the parent of a list box, of a combo box's list the
// combo box's parent.
HWND ListOwner(const ListKind& kind);
// Inserts at index (-1: the end; a sorted list finds its place) what
// LB_ADDSTRING's lParam is: a string, or the item data of an owner-drawn
// list without strings. The item's index, or -1 past the end.
int ListInsert(ListState& s, const ListKind& kind, int index, LPARAM value);
// Removes one item (the owner hears WM_DELETEITEM for item data); the count
// left, or -1 for no such item.
int ListDelete(ListState& s, const ListKind& kind, int index);
void ListReset(ListState& s, const ListKind& kind);
// The first item from after start on (wrapping around; -1: from the first)
// whose text begins with (or is, exact) the string without regard to case;
// an owner-drawn list without strings compares item data. -1 when none.
int ListFind(const ListState& s, const ListKind& kind, int start, LPARAM value, bool exact);
// The text (with its terminator) into the buffer, its length; -1 for no
// such item, nothing written.
LRESULT ListGetText(const ListState& s, const ListKind& kind, int index, LPWSTR buffer);
LRESULT ListGetTextLength(const ListState& s, const ListKind& kind, int index);
// The owner's WM_MEASUREITEM for an item (index -1: a fixed list's one
// height); the height it answers, or the font's line height.
UINT ListMeasure(const ListKind& kind, const ListState& s, int index);
UINT ListDefaultHeight(const ListState& s);
UIP_API bool ListValid(const ListState& s, int index);
UIP_API int ListCount(const ListState& s);

// ---- the list box's state and its view's calls (ListBoxControl.cpp)
void RegisterListBoxClass();
UIP_API std::shared_ptr<ListState> ListBoxOf(HWND hwnd);
UIP_API ListKind ListBoxKind(HWND hwnd);
// A fixed owner-drawn list made by its CWnd's Create asks its height again
// once the CWnd holds it, so the CWnd's MeasureItem answers (the window's
// creation came before): the list box's and the combo box's.
void ListBoxMeasureAgain(HWND hwnd);
void ComboBoxMeasureAgain(HWND hwnd);
// The view scrolled itself (its scroll bar): the list's top index follows.
UIP_API void ListBoxViewScrolled(HWND hwnd, int top);
// Where the items are drawn inside the control's client area (a view's
// frame moves them), from the view host; the client area without one.
RECT ListItemsArea(HWND hwnd);
// A check list's checks (CCheckListBox).
void SetListCheckStyle(HWND hwnd, UINT style);
UIP_API std::shared_ptr<const ListState> ListStateForView(HWND hwnd);

// ---- the combo box's state and its view's calls (ComboBoxControl.cpp)
struct ComboState {
  ListState list;
  // The selection field: the edit's text and selection (a drop-down list
  // shows its selected item's text).
  std::u16string text;
  size_t editStart = 0, editEnd = 0;
  size_t limit = 0x7FFFFFFE;
  std::u16string cueBanner;
  bool dropped = false;
  // The selection when the list dropped, and the list's width (0: the box's).
  int droppedFrom = -1;
  UINT droppedWidth = 0;
  UINT fieldHeight = 0;
};
void RegisterComboBoxClass();
UIP_API std::shared_ptr<ComboState> ComboBoxOf(HWND hwnd);
UIP_API ListKind ComboBoxKind(HWND hwnd);
// The view's list closed by itself (a click outside it): the combo box
// closes it as Escape does.
UIP_API void ComboBoxViewClosed(HWND hwnd);

}  // namespace plat::ui::controls
