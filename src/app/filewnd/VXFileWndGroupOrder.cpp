// VXFileWndGroupOrder: one ranking of a grouped load's files, distributed
// to its groups (see VXFileWndGroupOrder.h).
#include "src/app/filewnd/VXFileWndGroupOrder.h"

#include <algorithm>

#include "engine/query/RKSorter.h"

namespace {

bool GroupOrderScoresAlike(const VXFileWndGroupOrder::SResultEntry* first, size_t count) {
  return std::all_of(first, first + count, [score = first->Score](const auto& entry) { return entry.Score == score; });
}

}  // namespace

void VXFileWndGroupOrder::AddGroup(const CRKFileGroup* group, const std::vector<SResultEntry>& entries) {
  m_groups.push_back({group, m_entries.size(), entries.size(), false});
  m_entries.insert(m_entries.end(), entries.begin(), entries.end());
}

void VXFileWndGroupOrder::Reserve(size_t entries) { m_entries.reserve(entries); }

// The entries' files ranked as one list (a file in two groups is ranked
// twice alike), without a table by id.
bool VXFileWndGroupOrder::Order(CRKSorter& sorter, const CRKSortDefinition& definition, bool reverse) {
  m_bySource.clear();
  m_bySource.reserve(m_groups.size());
  for (size_t g = 0; g < m_groups.size(); ++g) m_bySource.emplace_back(m_groups[g].source, g);
  std::sort(m_bySource.begin(), m_bySource.end());
  if (m_entries.empty()) return false;
  std::vector<UINT> ids(m_entries.size());
  for (size_t i = 0; i < m_entries.size(); ++i) ids[i] = m_entries[i].FileId;
  std::vector<uint32_t> ranks;
  bool descending = false;
  if (!sorter.RanksForLists(ids, definition, ranks, descending, m_bScoreKey) || ranks.size() != ids.size()) return false;
  Distribute(ranks, descending, reverse);
  return true;
}

// Each group by its entries' keys (rank, then place in the list: ties keep
// their list order); most groups come in order already and cost one pass.
void VXFileWndGroupOrder::Distribute(const std::vector<uint32_t>& ranks, bool descending, bool reverse) {
  std::vector<uint64_t> records;
  std::vector<SResultEntry> sorted;
  for (SGroup& group : m_groups) {
    SResultEntry* first = m_entries.data() + group.first;
    group.sorted = group.count < 2 || !m_bScoreKey || GroupOrderScoresAlike(first, group.count);
    if (!group.sorted || group.count < 2) continue;
    const uint32_t* rank = ranks.data() + group.first;
    const auto keyAt = [&](size_t i) { return descending ? ~rank[i] : rank[i]; };
    bool inOrder = true;
    for (size_t i = 1; i < group.count && inOrder; ++i) inOrder = keyAt(i - 1) <= keyAt(i);
    if (!inOrder) {
      records.resize(group.count);
      for (size_t i = 0; i < group.count; ++i) records[i] = (static_cast<uint64_t>(keyAt(i)) << 32) | i;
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
