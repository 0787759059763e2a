// Merging the level trees: each later level's nodes are copied below every
// node of the levels before it that shares files with them, limited to the
// files they share; what a node keeps of its own goes to an Other node.
#include "engine/catalog/VXDataGrouper.h"

#include "engine/catalog/RKFileSetDifference.h"

int VXDataGrouper::LevelRank(int level) const {
  int rank = 0;
  for (int i = 0; i < level && i < static_cast<int>(m_Data.levels.size()); ++i)
    if (m_Data.levels[static_cast<size_t>(i)].IsEnabled()) ++rank;
  return rank;
}

int VXDataGrouper::NextEnabledLevel(int level) const {
  for (int i = level + 1; i < static_cast<int>(m_Data.levels.size()); ++i)
    if (m_Data.levels[static_cast<size_t>(i)].IsEnabled()) return i;
  return level + 1;
}

std::unique_ptr<VXDataGrouperGroup> VXDataGrouper::CloneLimited(const VXDataGrouperGroup& source,
                                                                const CBitVector& limit) {
  auto copy = std::make_unique<VXDataGrouperGroup>(NextGroupID(), source.Name(), source.Level(), source.Flags());
  copy->Files() = source.Files();
  copy->Files() &= limit;
  for (const VXGroupBase* child : source.Children()) {
    std::unique_ptr<VXDataGrouperGroup> part = CloneLimited(*static_cast<const VXDataGrouperGroup*>(child), limit);
    if (part) copy->AddChild(part.release(), true);
  }
  // A value none of whose files lie below the node does not occur there.
  if (copy->Files().IsEmpty() && copy->Children().empty()) return nullptr;
  return copy;
}

void VXDataGrouper::Merge(std::unique_ptr<VXDataGrouperGroup>& result, const VXDataGrouperGroup& levelRoot) {
  if (!result) return;
  const VXGroupBase::ChildArray children = result->Children();
  for (VXGroupBase* child : children) InnerMerge(*static_cast<VXDataGrouperGroup*>(child), levelRoot, false);
}

void VXDataGrouper::InnerMerge(VXDataGrouperGroup& node, const VXDataGrouperGroup& levelRoot, bool noOther) {
  // The children that were there before this merge; copies added below are
  // not merged into again.
  const VXGroupBase::ChildArray existing = node.Children();
  for (VXGroupBase* child : existing) InnerMerge(*static_cast<VXDataGrouperGroup*>(child), levelRoot, noOther);

  CBitVector covered;
  node.Calculate(covered, true);
  int level = -1;
  if (levelRoot.Children().empty()) {
    level = NextEnabledLevel(node.Level());
  } else if (!node.Files().IsEmpty()) {
    const int nodeRank = LevelRank(node.Level());
    for (const VXGroupBase* base : levelRoot.Children()) {
      const auto& top = *static_cast<const VXDataGrouperGroup*>(base);
      level = top.Level();
      if (LevelRank(top.Level()) > nodeRank + 1) continue;
      CBitVector shared;
      top.Calculate(shared, false);
      shared &= node.Files();
      if (shared.IsEmpty()) continue;
      std::unique_ptr<VXDataGrouperGroup> copy = CloneLimited(top, node.Files());
      if (!copy) continue;
      copy->InnerCalculate(covered, false);
      node.AddChild(copy.release(), true);
    }
  }

  if (noOther) return;
  if (level >= 0 && level < static_cast<int>(m_Data.levels.size())) {
    const SLevel& definition = m_Data.levels[static_cast<size_t>(level)];
    if ((definition.flags & SLevel::eOther) && definition.filter.empty()) {
      CBitVector rest(node.Files());
      rk::SubtractFiles(rest, covered);
      if (!rest.IsEmpty()) {
        const int otherLevel = levelRoot.Children().empty()
                                   ? level
                                   : static_cast<const VXDataGrouperGroup*>(levelRoot.Children().front())->Level();
        auto other = std::make_unique<VXDataGrouperGroup>(NextGroupID(), definition.othername, otherLevel,
                                                          VXDataGrouperGroup::eFlagOther);
        other->Files() = rest;
        node.AddChild(other.release(), true);
        rk::SubtractFiles(node.Files(), rest);
      }
    }
  }
  if (!node.Children().empty()) {
    CBitVector below;
    node.Calculate(below, true);
    rk::SubtractFiles(node.Files(), below);
  } else if (!(node.Flags() & VXDataGrouperGroup::eFlagOther)) {
    node.Files().Clear();
  }
}
