#pragma once
// The docked arrangement of one manager: split nodes lay their children
// side by side (horizontal) or one above the other, tab nodes stand for one
// tabbed container, and one client node for the site's client area. A
// node's size is its preferred extent along its parent's axis: the child
// that holds the client takes what the others leave, and in a split
// without the client the children share the room in proportion. Beside
// the client a tab node keeps within its panes' track sizes.
#include <memory>
#include <utility>
#include <vector>

#include "ui/XTPDockingPane.h"

namespace plat::ui::docking {

enum class NodeKind : BYTE { Client = 0, Split = 1, Tabs = 2 };

struct Node {
  NodeKind kind = NodeKind::Client;
  bool horizontal = true;
  int size = 0;
  std::vector<std::unique_ptr<Node>> children;
  CXTPDockingPaneTabbedContainer* tabs = nullptr;
  Node* parent = nullptr;
  CRect rect;
};

struct DockingTree {
  std::unique_ptr<Node> root;
  Node* client = nullptr;
  bool clientHidden = false;
  int gap = 4;

  DockingTree();
  // Takes room in the layout: an open, docked container, the shown client,
  // a split with such a child.
  bool Visible(const Node* node) const;
  bool HoldsClient(const Node* node) const;
  // The node's least and greatest extent along the axis: its panes' track
  // sizes (the largest minimum and the smallest maximum of the open ones).
  std::pair<int, int> Limits(const Node* node, bool horizontal) const;
  void Lay(Node* node, CRect rc);
  // The new node beside the target on that side; the whole arrangement's
  // side without a target. Beside a pane the new node gets its size and
  // the target gives up that room (the client's side always gives it);
  // a pane laid out too small to give it while keeping as much takes its
  // own request along that axis (targetRequest) and the two share in
  // proportion.
  void InsertBeside(Node* target, std::unique_ptr<Node> added, XTPDockingPaneDirection side, int targetRequest = 0);
  // The node leaves the tree; a split left with one child gives way to it.
  std::unique_ptr<Node> Remove(Node* node);
  static int Extent(const CRect& rc, bool horizontal) { return horizontal ? rc.Width() : rc.Height(); }
};

}  // namespace plat::ui::docking
