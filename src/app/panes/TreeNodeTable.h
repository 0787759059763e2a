#pragma once
// CTreeNodeTable: the node map of the folder and category models, from node
// id to node. Ids are handed out from 1 upwards at every load, so the table
// is a vector indexed by id: a look-up is one index, and a load of a hundred
// thousand nodes makes no map nodes of its own. An erased id stays empty
// until the next load starts the ids again.
#include <cstddef>
#include <memory>
#include <vector>

#include "win32/WinTypes.h"

template <typename Node>
class CTreeNodeTable {
 public:
  using NodePtr = std::shared_ptr<Node>;

  void Clear() {
    m_slots.clear();
    m_count = 0;
  }
  void Put(UINT id, const NodePtr& node) {
    if (id >= m_slots.size()) m_slots.resize(static_cast<size_t>(id) + 1);
    if (!m_slots[id]) ++m_count;
    m_slots[id] = node;
  }
  void Erase(UINT id) {
    if (id >= m_slots.size() || !m_slots[id]) return;
    m_slots[id].reset();
    --m_count;
  }
  // Null for an id no node has.
  NodePtr Find(UINT id) const { return id < m_slots.size() ? m_slots[id] : nullptr; }
  size_t Size() const { return m_count; }
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const NodePtr& node : m_slots)
      if (node) visit(node);
  }

 private:
  std::vector<NodePtr> m_slots;
  size_t m_count = 0;
};
