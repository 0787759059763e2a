// The docking panes' stored layout, in a binary form of our own (numbers
// little-endian):
//   "ODPL"                        4 bytes, the form's mark
//   version                       WORD, 1
//   the docked tree, one node:
//     kind                        BYTE: 0 client, 1 split, 2 tabs
//     size                        DWORD, its extent along its parent's axis
//     split: horizontal BYTE, child count WORD, the children
//     tabs: auto-hide side BYTE (0xFF docked, else XTPDockingPaneDirection),
//           auto-hide extent WORD, selected pane id DWORD, pane count WORD,
//           per pane: id DWORD, closed BYTE, docked width WORD, height WORD
//   floating count                WORD
//   per mini window: left, top, right, bottom LONG (DWORD each), selected id
//     DWORD, pane count WORD, the panes as in a tab node
//   client hidden                 BYTE
// Restoring takes what reads soundly: a pane id the manager has not, or
// one named before, is passed over; a tab node left without panes and a
// split without children go; a cut ends the reading where it falls (what
// was read before it stays); nothing is read past the end and nesting stops
// at 64 levels. Panes the layout does not place keep a place of their own
// on the side they stood on, in their old groups.
#include <algorithm>
#include <functional>
#include <set>

#include "docking/DockingTree.h"
#include "layouts/LayoutBytes.h"
#include "ui/XTPDockingPane.h"

using plat::ui::docking::DockingTree;
using plat::ui::docking::Node;
using plat::ui::docking::NodeKind;

namespace {

constexpr BYTE kDockingLayoutMark[4] = {'O', 'D', 'P', 'L'};
constexpr WORD kDockingLayoutVersion = 1;
constexpr int kDockingLayoutMaxDepth = 64;
constexpr BYTE kDockingLayoutDocked = 0xFF;

using DockingLayoutWriter = plat::ui::layouts::LayoutBytesWriter;
using DockingLayoutReader = plat::ui::layouts::LayoutBytesReader;

struct DockingStoredPane {
  int id = 0;
  bool closed = false;
  CSize docking;
};

struct DockingStoredNode {
  NodeKind kind = NodeKind::Client;
  bool horizontal = true;
  int size = 0;
  std::vector<DockingStoredNode> children;
  int autoHideSide = -1;
  int autoHideExtent = 0;
  int selected = 0;
  std::vector<DockingStoredPane> panes;
};

struct DockingStoredFloat {
  CRect rc;
  int selected = 0;
  std::vector<DockingStoredPane> panes;
};

void DockingLayoutWritePane(DockingLayoutWriter& out, const CXTPDockingPane* pane) {
  out.Dword(static_cast<DWORD>(pane->GetID()));
  out.Byte(pane->IsClosed() ? 1 : 0);
}

// Reads panes into the list until the count or a cut; false at a cut.
bool DockingLayoutReadPanes(DockingLayoutReader& in, std::vector<DockingStoredPane>& panes) {
  WORD count = 0;
  if (!in.Word(count)) return false;
  for (WORD i = 0; i < count; ++i) {
    DWORD id = 0;
    BYTE closed = 0;
    WORD cx = 0, cy = 0;
    if (!in.Dword(id) || !in.Byte(closed) || !in.Word(cx) || !in.Word(cy)) return false;
    panes.push_back({static_cast<int>(id), closed != 0, CSize(cx, cy)});
  }
  return true;
}

// The node as far as it reads; false at a cut (or too deep), where the
// reading stops.
bool DockingLayoutReadNode(DockingLayoutReader& in, DockingStoredNode& node, int depth) {
  BYTE kind = 0;
  DWORD size = 0;
  if (depth > kDockingLayoutMaxDepth || !in.Byte(kind) || kind > 2 || !in.Dword(size)) return false;
  node.kind = static_cast<NodeKind>(kind);
  node.size = static_cast<int>(std::min<DWORD>(size, 0x7FFF));
  if (node.kind == NodeKind::Split) {
    BYTE horizontal = 0;
    WORD count = 0;
    if (!in.Byte(horizontal) || !in.Word(count)) return false;
    node.horizontal = horizontal != 0;
    for (WORD i = 0; i < count; ++i) {
      DockingStoredNode child;
      const bool whole = DockingLayoutReadNode(in, child, depth + 1);
      node.children.push_back(std::move(child));
      if (!whole) return false;
    }
  } else if (node.kind == NodeKind::Tabs) {
    BYTE side = 0;
    WORD extent = 0;
    DWORD selected = 0;
    if (!in.Byte(side) || !in.Word(extent) || !in.Dword(selected)) return false;
    node.autoHideSide = side < 4 ? side : -1;
    node.autoHideExtent = extent;
    node.selected = static_cast<int>(selected);
    return DockingLayoutReadPanes(in, node.panes);
  }
  return true;
}

}  // namespace

BOOL CXTPDockingPaneLayout::LoadFromBlob(const BYTE* pData, size_t nSize) {
  m_blob.assign(pData, pData + (pData ? nSize : 0));
  return m_blob.size() >= 6 && std::equal(kDockingLayoutMark, kDockingLayoutMark + 4, m_blob.begin());
}

BOOL CXTPDockingPaneLayout::IsComplete() const {
  if (m_blob.size() < 6 || !std::equal(kDockingLayoutMark, kDockingLayoutMark + 4, m_blob.begin()) ||
      (m_blob[4] | (m_blob[5] << 8)) != kDockingLayoutVersion)
    return FALSE;
  DockingLayoutReader in(m_blob.data() + 6, m_blob.size() - 6);
  DockingStoredNode root;
  WORD floatCount = 0;
  if (!DockingLayoutReadNode(in, root, 0) || !in.Word(floatCount)) return FALSE;
  for (WORD i = 0; i < floatCount; ++i) {
    DWORD v = 0;
    std::vector<DockingStoredPane> panes;
    for (int k = 0; k < 5; ++k)
      if (!in.Dword(v)) return FALSE;
    if (!DockingLayoutReadPanes(in, panes)) return FALSE;
  }
  BYTE hideClient = 0;
  return in.Byte(hideClient) && in.Left() == 0 ? TRUE : FALSE;
}

CXTPDockingPaneLayout* CXTPDockingPaneManager::CreateLayout() { return new CXTPDockingPaneLayout(this); }

void CXTPDockingPaneManager::GetLayout(CXTPDockingPaneLayout* pLayout) const {
  if (!pLayout) return;
  DockingLayoutWriter out;
  auto panesOf = [&out](const CXTPDockingPaneTabbedContainer* container) {
    out.Word(static_cast<WORD>(container->GetPanes().size()));
    for (const CXTPDockingPane* pane : container->GetPanes()) {
      DockingLayoutWritePane(out, pane);
      // The docked size goes with the pane, whatever its place now.
      out.Word(static_cast<WORD>(std::clamp<LONG>(pane->m_szDocking.cx, 0, 0xFFFF)));
      out.Word(static_cast<WORD>(std::clamp<LONG>(pane->m_szDocking.cy, 0, 0xFFFF)));
    }
  };
  std::function<void(const Node*)> tree = [&](const Node* node) {
    out.Byte(static_cast<BYTE>(node->kind));
    out.Dword(static_cast<DWORD>(std::max(0, node->size)));
    if (node->kind == NodeKind::Split) {
      out.Byte(node->horizontal ? 1 : 0);
      out.Word(static_cast<WORD>(node->children.size()));
      for (const auto& child : node->children) tree(child.get());
    } else if (node->kind == NodeKind::Tabs) {
      const CXTPDockingPaneTabbedContainer* tabs = node->tabs;
      out.Byte(tabs->IsAutoHide() ? static_cast<BYTE>(tabs->m_nAutoHideSide) : kDockingLayoutDocked);
      out.Word(static_cast<WORD>(std::clamp(tabs->m_nAutoHideExtent, 0, 0xFFFF)));
      out.Dword(static_cast<DWORD>(tabs->GetSelected() ? tabs->GetSelected()->GetID() : 0));
      panesOf(tabs);
    }
  };
  for (BYTE b : kDockingLayoutMark) out.Byte(b);
  out.Word(kDockingLayoutVersion);
  tree(m_pTree->root.get());
  out.Word(static_cast<WORD>(m_miniWnds.size()));
  for (const auto& mini : m_miniWnds) {
    CRect rc = mini->m_rcWindow;
    if (mini->m_hWnd) mini->GetWindowRect(&rc);
    for (LONG v : {rc.left, rc.top, rc.right, rc.bottom}) out.Dword(static_cast<DWORD>(v));
    const CXTPDockingPaneTabbedContainer* tabs = mini->GetTopContainer();
    out.Dword(static_cast<DWORD>(tabs && tabs->GetSelected() ? tabs->GetSelected()->GetID() : 0));
    if (tabs)
      panesOf(tabs);
    else
      out.Word(0);
  }
  out.Byte(m_bHideClient ? 1 : 0);
  pLayout->m_blob = out.Take();
}

BOOL CXTPDockingPaneManager::SetLayout(const CXTPDockingPaneLayout* pLayout) {
  if (!pLayout || pLayout->m_blob.size() < 6 ||
      !std::equal(kDockingLayoutMark, kDockingLayoutMark + 4, pLayout->m_blob.begin()) ||
      (pLayout->m_blob[4] | (pLayout->m_blob[5] << 8)) != kDockingLayoutVersion)
    return FALSE;
  ApplyLayout(pLayout->m_blob);
  return TRUE;
}

namespace {

// Builds the manager's tree and containers from what was read.
struct DockingLayoutBuilder {
  CXTPDockingPaneManager* manager;
  std::set<int> placed;
  bool clientPlaced = false;
  // Each pane the layout may still place: known to the manager and not
  // placed before.
  std::vector<CXTPDockingPane*> Take(const std::vector<DockingStoredPane>& stored, CXTPDockingPane* (*find)(CXTPDockingPaneManager*, int)) {
    std::vector<CXTPDockingPane*> panes;
    for (const DockingStoredPane& s : stored) {
      CXTPDockingPane* pane = find(manager, s.id);
      if (!pane || !placed.insert(s.id).second) continue;
      panes.push_back(pane);
    }
    return panes;
  }
};

}  // namespace

void CXTPDockingPaneManager::ApplyLayout(const std::vector<BYTE>& blob) {
  DockingLayoutReader in(blob.data(), blob.size());
  BYTE skip = 0;
  for (int i = 0; i < 6; ++i) in.Byte(skip);
  DockingStoredNode root;
  bool whole = DockingLayoutReadNode(in, root, 0);
  std::vector<DockingStoredFloat> floats;
  BYTE hideClient = 0;
  WORD floatCount = 0;
  if (whole && in.Word(floatCount)) {
    for (WORD i = 0; i < floatCount && whole; ++i) {
      DockingStoredFloat f;
      DWORD v[4] = {};
      DWORD selected = 0;
      whole = in.Dword(v[0]) && in.Dword(v[1]) && in.Dword(v[2]) && in.Dword(v[3]) && in.Dword(selected);
      if (!whole) break;
      f.rc = CRect(static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[2]), static_cast<LONG>(v[3]));
      f.selected = static_cast<int>(selected);
      whole = DockingLayoutReadPanes(in, f.panes);
      floats.push_back(std::move(f));
    }
    if (whole) in.Byte(hideClient);
  }

  // Where each pane stands now, for the panes the layout leaves out.
  struct OldPlace {
    std::vector<CXTPDockingPane*> panes;
    int side = xtpPaneDockRight;
    bool floating = false;
    bool autoHide = false;
    CRect rc;
  };
  std::vector<OldPlace> old;
  for (auto& container : m_containers) {
    OldPlace place;
    place.panes = container->GetPanes();
    place.floating = container->IsFloating();
    place.autoHide = container->IsAutoHide();
    place.side = place.autoHide ? container->m_nAutoHideSide : SideOf(container.get());
    if (place.floating && container->m_pMiniWnd->m_hWnd) container->m_pMiniWnd->GetWindowRect(&place.rc);
    old.push_back(std::move(place));
  }
  CXTPDockingPane* active = m_pActivePane;
  TearDownArrangement();
  m_pActivePane = nullptr;

  DockingLayoutBuilder builder{this, {}, false};
  auto find = [](CXTPDockingPaneManager* m, int id) { return m->FindPane(id); };
  auto fill = [&](CXTPDockingPaneTabbedContainer* container, const std::vector<DockingStoredPane>& stored,
                  const std::vector<CXTPDockingPane*>& panes, int selected) {
    for (CXTPDockingPane* pane : panes)
      for (const DockingStoredPane& s : stored)
        if (s.id == pane->GetID()) {
          pane->m_bClosed = s.closed;
          if (s.docking.cx > 0) pane->m_szDocking.cx = s.docking.cx;
          if (s.docking.cy > 0) pane->m_szDocking.cy = s.docking.cy;
          break;
        }
    PlaceInto(container, panes);
    for (CXTPDockingPane* pane : panes)
      if (pane->GetID() == selected && !pane->m_bClosed) container->m_pSelected = pane;
  };
  // The stored tree, node by node; null for what holds nothing.
  std::function<std::unique_ptr<Node>(const DockingStoredNode&)> build = [&](const DockingStoredNode& s) {
    std::unique_ptr<Node> node;
    if (s.kind == NodeKind::Client) {
      if (builder.clientPlaced) return node;
      builder.clientPlaced = true;
      node = std::make_unique<Node>();
      m_pTree->client = node.get();
    } else if (s.kind == NodeKind::Tabs) {
      const std::vector<CXTPDockingPane*> panes = builder.Take(s.panes, find);
      if (panes.empty()) return node;
      CXTPDockingPaneTabbedContainer* container = NewContainer(m_pSite);
      fill(container, s.panes, panes, s.selected);
      container->m_nAutoHideSide = s.autoHideSide;
      container->m_nAutoHideExtent = s.autoHideExtent;
      node = std::make_unique<Node>();
      node->kind = NodeKind::Tabs;
      node->tabs = container;
      container->m_pNode = node.get();
    } else {
      std::vector<std::unique_ptr<Node>> children;
      for (const DockingStoredNode& c : s.children)
        if (auto child = build(c)) children.push_back(std::move(child));
      if (children.empty()) return node;
      if (children.size() == 1) {
        node = std::move(children.front());
      } else {
        node = std::make_unique<Node>();
        node->kind = NodeKind::Split;
        node->horizontal = s.horizontal;
        for (auto& child : children) {
          child->parent = node.get();
          node->children.push_back(std::move(child));
        }
      }
    }
    node->size = s.size;
    return node;
  };
  std::unique_ptr<Node> built = build(root);
  if (built && builder.clientPlaced) {
    built->parent = nullptr;
    m_pTree->root = std::move(built);
  } else if (built) {
    // A layout cut before its client: the client beside what was read.
    m_pTree->client = m_pTree->root.get();
    m_pTree->InsertBeside(m_pTree->root.get(), std::move(built), xtpPaneDockLeft);
  }
  for (const DockingStoredFloat& f : floats) {
    const std::vector<CXTPDockingPane*> panes = builder.Take(f.panes, find);
    if (panes.empty()) continue;
    CXTPDockingPaneMiniWnd* mini = NewMiniWnd(f.rc);
    fill(mini->m_pContainer, f.panes, panes, f.selected);
    for (CXTPDockingPane* pane : panes) pane->m_rcFloating = f.rc;
  }
  m_bHideClient = hideClient != 0;

  // The panes it does not name: in their old groups on their old sides.
  for (const OldPlace& place : old) {
    std::vector<CXTPDockingPane*> left;
    for (CXTPDockingPane* pane : place.panes)
      if (!builder.placed.count(pane->GetID())) left.push_back(pane);
    if (left.empty()) continue;
    if (place.floating) {
      FloatPane(left.front(), place.rc);
    } else {
      DockPane(left.front(), static_cast<XTPDockingPaneDirection>(place.side), nullptr);
      if (place.autoHide) left.front()->m_pContainer->m_nAutoHideSide = place.side;
    }
    for (size_t i = 1; i < left.size(); ++i) AttachPane(left[i], left.front());
  }
  if (active && active->m_pContainer && !active->m_bClosed) m_pActivePane = active;
  RecalcFrameLayout();
}
