// The docked arrangement's tree: which nodes take room, how a split shares
// its rectangle, and the tree's two changes (a node docked beside another,
// a node taken out).
#include "docking/DockingTree.h"

#include <algorithm>

namespace plat::ui::docking {

DockingTree::DockingTree() {
  root = std::make_unique<Node>();
  client = root.get();
}

bool DockingTree::Visible(const Node* node) const {
  switch (node->kind) {
    case NodeKind::Client:
      return !clientHidden;
    case NodeKind::Tabs:
      return node->tabs && !node->tabs->IsAutoHide() && !node->tabs->GetOpenPanes().empty();
    case NodeKind::Split:
      return std::any_of(node->children.begin(), node->children.end(),
                         [this](const std::unique_ptr<Node>& child) { return Visible(child.get()); });
  }
  return false;
}

bool DockingTree::HoldsClient(const Node* node) const {
  if (clientHidden) return false;
  for (const Node* up = client; up; up = up->parent)
    if (up == node) return true;
  return false;
}

std::pair<int, int> DockingTree::Limits(const Node* node, bool horizontal) const {
  int least = 0, most = 32000;
  if (node->kind == NodeKind::Tabs && node->tabs)
    for (const CXTPDockingPane* pane : node->tabs->GetOpenPanes()) {
      least = std::max<int>(least, horizontal ? pane->GetMinTrackSize().cx : pane->GetMinTrackSize().cy);
      most = std::min<int>(most, horizontal ? pane->GetMaxTrackSize().cx : pane->GetMaxTrackSize().cy);
    }
  return {least, std::max(least, most)};
}

void DockingTree::Lay(Node* node, CRect rc) {
  node->rect = rc;
  if (node->kind != NodeKind::Split) return;
  std::vector<Node*> shown;
  for (auto& child : node->children) {
    if (Visible(child.get()))
      shown.push_back(child.get());
    else
      child->rect.SetRectEmpty();
  }
  if (shown.empty()) return;
  const int room = std::max(0, Extent(rc, node->horizontal) - gap * static_cast<int>(shown.size() - 1));
  std::vector<int> extents(shown.size(), 0);
  const auto grower = std::find_if(shown.begin(), shown.end(), [this](Node* n) { return HoldsClient(n); });
  // Beside the client each pane keeps its size within its track sizes.
  long long fixed = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    const auto [least, most] = Limits(shown[i], node->horizontal);
    extents[i] = std::clamp(std::max(0, shown[i]->size), least, most);
    if (shown.begin() + static_cast<std::ptrdiff_t>(i) != grower) fixed += extents[i];
  }
  if (grower != shown.end() && fixed <= room) {
    // The client's side takes what the panes leave.
    extents[static_cast<size_t>(grower - shown.begin())] = room - static_cast<int>(fixed);
  } else {
    // No client here, or the panes want more than there is: in proportion.
    long long total = 0;
    for (Node* n : shown) total += std::max(1, n->size);
    int given = 0;
    for (size_t i = 0; i + 1 < shown.size(); ++i) {
      extents[i] = static_cast<int>(room * std::max(1, shown[i]->size) / total);
      given += extents[i];
    }
    extents.back() = room - given;
  }
  int at = node->horizontal ? rc.left : rc.top;
  for (size_t i = 0; i < shown.size(); ++i) {
    CRect part = rc;
    if (node->horizontal) {
      part.left = at;
      part.right = at + extents[i];
    } else {
      part.top = at;
      part.bottom = at + extents[i];
    }
    Lay(shown[i], part);
    at += extents[i] + gap;
  }
}

void DockingTree::InsertBeside(Node* target, std::unique_ptr<Node> added, XTPDockingPaneDirection side,
                               int targetRequest) {
  const bool horizontal = side == xtpPaneDockLeft || side == xtpPaneDockRight;
  const bool before = side == xtpPaneDockLeft || side == xtpPaneDockTop;
  if (!target) target = root.get();
  Node* parent = target->parent;
  auto insertInto = [&](Node* split, size_t at) {
    added->parent = split;
    split->children.insert(split->children.begin() + static_cast<std::ptrdiff_t>(at), std::move(added));
  };
  if (target == root.get() && target->kind == NodeKind::Split && target->horizontal == horizontal) {
    insertInto(target, before ? 0 : target->children.size());
    return;
  }
  // What the target gives up for the new node beside it: the new node's
  // size, while the target keeps at least as much. A target laid out too
  // small for that (squeezed by panes that want more than there is, or not
  // laid out yet) would keep that sliver for good, since a split without
  // the client shares in proportion: it takes its own request instead.
  auto yield = [&](Node* giver, int extent) {
    if (HoldsClient(giver)) return;
    const int left = extent - added->size - gap;
    giver->size = left >= added->size ? left : std::max(1, targetRequest > 0 ? targetRequest : added->size);
  };
  if (parent && parent->horizontal == horizontal && target != root.get()) {
    size_t at = 0;
    while (parent->children[at].get() != target) ++at;
    yield(target, target->size);
    insertInto(parent, before ? at : at + 1);
    return;
  }
  // A split of the new orientation takes the target's place.
  auto split = std::make_unique<Node>();
  split->kind = NodeKind::Split;
  split->horizontal = horizontal;
  split->size = target->size;
  split->parent = parent;
  std::unique_ptr<Node>* slot = &root;
  if (parent)
    for (auto& child : parent->children)
      if (child.get() == target) slot = &child;
  std::unique_ptr<Node> moved = std::move(*slot);
  // Its size was along the old axis; along the new one it is its extent,
  // none while it was never laid out.
  if (!moved->rect.IsRectEmpty())
    moved->size = Extent(moved->rect, horizontal);
  else if (!HoldsClient(moved.get()))
    moved->size = 0;
  yield(moved.get(), moved->size);
  moved->parent = split.get();
  Node* made = split.get();
  *slot = std::move(split);
  made->children.push_back(std::move(moved));
  insertInto(made, before ? 0 : 1);
}

std::unique_ptr<Node> DockingTree::Remove(Node* node) {
  Node* parent = node->parent;
  if (!parent) return nullptr;  // the root holds the client and stays
  auto it = std::find_if(parent->children.begin(), parent->children.end(),
                         [node](const std::unique_ptr<Node>& child) { return child.get() == node; });
  std::unique_ptr<Node> taken = std::move(*it);
  parent->children.erase(it);
  taken->parent = nullptr;
  if (parent->children.size() == 1) {
    // The split gives way to its last child, which takes its size.
    std::unique_ptr<Node> last = std::move(parent->children.front());
    last->size = parent->size;
    Node* grand = parent->parent;
    last->parent = grand;
    if (!grand) {
      root = std::move(last);
    } else {
      for (auto& child : grand->children)
        if (child.get() == parent) {
          child = std::move(last);
          break;
        }
    }
  }
  return taken;
}

}  // namespace plat::ui::docking
