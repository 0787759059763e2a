#pragma once
// What the formula window's pickers (CGFWFolderTree, CGFWGroupTree,
// CGFWCollectionTree, declared beside their trees) share: the item a click
// picked and the formula window above the tree. A click on an item's icon,
// label or state icon hands it to the formula window (the tree's owner,
// else one of its parents) after the tree's own click handling.
//
// GUI thread only. Error rule: a click without a formula window above the
// tree does nothing.
#include "src/app/panes/RKCollectionTreeCtrl.h"
#include "src/app/panes/RKFolderTreeCtrl.h"
#include "src/app/panes/RKGroupTreeCtrl.h"

class CGroupFormulaWnd;
class CTreeCtrl;
class CWnd;

// The item under the cursor when it is on an item's icon, label or state
// icon; else null.
HTREEITEM GroupFormulaPickedItem(CTreeCtrl& tree);
// The formula window above the tree.
CGroupFormulaWnd* GroupFormulaWndOf(CWnd& tree);
