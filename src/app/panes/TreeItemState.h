#pragma once
// The view state of a tree's items, kept by item key across reloads and
// program runs: STreeItemState, the ordered map of them, the block every
// tree writes into its stored layout, and the way one record is applied to
// an item. Which key a tree uses and what the second value means is the
// tree's own (the trees of the panes store the item's check state there).
//
// The block (CRKFile encoding): the format version (16-bit, 1), the count
// (32-bit), then per record in key order: the key (text), the record
// version (16-bit, 2), the flags (32-bit) and, from record version 2 on,
// the second value (signed 32-bit). The first value is never stored.
//
// Error rule: RKStoreTreeState lets the stream's own exception through, as
// every layout writer does; RKLoadTreeState never throws: a stored layout
// cut short, damaged or of a newer record version reads as no states at
// all (false, one log line), so the tree shows its default expansion.
// Applying touches the tree's window and is for the GUI thread only.
#include <map>

#include "ui/TreeCtrl.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;
class CXTPTreeCtrlBase;

struct STreeItemState {
  enum : DWORD { eExpanded = 0x1, eSelected = 0x2, eFocused = 0x4 };

  DWORD m_dwFlags = 0;
  // Always 0 here, and not stored.
  DWORD m_dwValue1 = 0;
  int m_nValue2 = 0;

  // Expands or collapses the item; selects it or clears its selected bit;
  // focuses it (the toolkit's focus in a tree with multiple selection, else
  // the caret) or clears its focused bit. A tree with multiple selection
  // adds the item to what is selected, so that a stored selection of
  // several items comes back whole as the items are walked.
  void Apply(CXTPTreeCtrlBase& tree, HTREEITEM hItem) const;
  // The same for a plain tree control: selecting and focusing both make
  // the item the caret.
  void ApplyToTreeCtrl(CTreeCtrl& tree, HTREEITEM hItem) const;

  bool operator==(const STreeItemState& other) const {
    return m_dwFlags == other.m_dwFlags && m_dwValue1 == other.m_dwValue1 && m_nValue2 == other.m_nValue2;
  }
};

// Plain comparison of the code units: case-sensitive, by character code.
struct STreeItemKeyLess {
  bool operator()(const CString& a, const CString& b) const { return a.str() < b.str(); }
};
typedef std::map<CString, STreeItemState, STreeItemKeyLess> CTreeItemStateMap;

// Writes the block; answers the stream.
CRKFile& RKStoreTreeState(CRKFile& file, const CTreeItemStateMap& states);
// Empties the map, then reads the block; the first of two records with one
// key stays. False, with the map empty and a line in the program's log,
// when the stream does not hold the block it announces: it ends early, its
// count exceeds what the bytes left could hold, or a record has a version
// above 2.
bool RKLoadTreeState(CRKFile& file, CTreeItemStateMap& states);
