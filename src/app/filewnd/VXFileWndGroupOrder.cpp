// VXFileWndGroupOrder: one ranking of a grouped load's files, distributed
// to its groups (see VXFileWndGroupOrder.h).
#include "src/app/filewnd/VXFileWndGroupOrder.h"

#include <algorithm>

#include "engine/query/RKSorter.h"

namespace {

// Ids past this many times the entries (plus a margin) are too sparse for a
// table by id: the load sorts its groups alone then.
constexpr size_t kGroupOrderSparseIds = 64, kGroupOrderIdMargin = 1u << 20;

bool GroupOrderScoresAlike(const VXFileWndGroupOrder::SResultEntry* first, size_t count) {
  return std::all_of(first, first + count, [score = first->Score](const auto& entry) { return entry.Score == score; });
}

}  // namespace

void VXFileWndGroupOrder::AddGroup(const CRKFileGroup* group, const std::vector<SResultEntry>& entries) {
  m_groups.push_back({group, m_entries.size(), entries.size(), false});
  m_entries.insert(m_entries.end(), entries.begin(), entries.end());
}

bool VXFileWndGroupOrder::Order(CRKSorter& sorter, const CRKSortDefinition& definition, bool reverse) {
  m_bySource.clear();
  m_bySource.reserve(m_groups.size());
  for (size_t g = 0; g < m_groups.size(); ++g) m_bySource.emplace_back(m_groups[g].source, g);
  std::sort(m_bySource.begin(), m_bySource.end());
  // The load's files once each, ascending.
  UINT top = 0;
  for (const SResultEntry& entry : m_entries) top = std::max(top, entry.FileId);
  if (m_entries.empty() || top >= m_entries.size() * kGroupOrderSparseIds + kGroupOrderIdMargin) return false;
  std::vector<uint32_t> rankOf(static_cast<size_t>(top) + 1, 0);
  for (const SResultEntry& entry : m_entries) rankOf[entry.FileId] = 1;
  std::vector<UINT> ids;
  for (UINT id = 0; id <= top; ++id)
    if (rankOf[id]) ids.push_back(id);
  std::vector<uint32_t> ranks;
  bool descending = false;
  if (!sorter.RanksForLists(ids, definition, ranks, descending, m_bScoreKey) || ranks.size() != ids.size()) return false;
  uint32_t topRank = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    rankOf[ids[i]] = ranks[i];
    topRank = std::max(topRank, ranks[i]);
  }
  Distribute(rankOf, topRank, descending, reverse);
  return true;
}

// Each group by its entries' keys (rank, then place in the list: ties keep
// their list order); most groups come in order already and cost one pass.
void VXFileWndGroupOrder::Distribute(const std::vector<uint32_t>& rankOf, uint32_t topRank, bool descending,
                                     bool reverse) {
  std::vector<uint64_t> records;
  std::vector<SResultEntry> sorted;
  for (SGroup& group : m_groups) {
    SResultEntry* first = m_entries.data() + group.first;
    group.sorted = group.count < 2 || !m_bScoreKey || GroupOrderScoresAlike(first, group.count);
    if (!group.sorted || group.count < 2) continue;
    records.resize(group.count);
    bool inOrder = true;
    for (size_t i = 0; i < group.count; ++i) {
      const uint32_t rank = rankOf[first[i].FileId];
      records[i] = (static_cast<uint64_t>(descending ? topRank - rank : rank) << 32) | i;
      inOrder = inOrder && (i == 0 || records[i - 1] < records[i]);
    }
    if (!inOrder) {
      std::sort(records.begin(), records.end());
      sorted.assign(first, first + group.count);
      for (size_t i = 0; i < group.count; ++i) first[i] = sorted[static_cast<uint32_t>(records[i])];
    }
    if (reverse) std::reverse(first, first + group.count);
  }
}

VXFileWndGroupOrder::ETaken VXFileWndGroupOrder::Take(const CRKFileGroup* group,
                                                      std::vector<SResultEntry>& entries) const {
  const auto at = std::lower_bound(m_bySource.begin(), m_bySource.end(), std::make_pair(group, size_t{0}));
  if (at == m_bySource.end() || at->first != group) return eUnknown;
  const SGroup& found = m_groups[at->second];
  const auto first = m_entries.begin() + static_cast<std::ptrdiff_t>(found.first);
  entries.assign(first, first + static_cast<std::ptrdiff_t>(found.count));
  return found.sorted ? eSorted : eUnsorted;
}
