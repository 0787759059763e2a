#pragma once
// VXFileWndGroupOrder: the order of a grouped load's groups made in one pass
// for the whole load. The load hands each group's entries in list order
// (the files that pass its filters); Order ranks all their files in one
// call of the load's sorter and puts each group's entries in the order of
// their ranks, so that they stand as a sort of that group alone would put
// them, ties in list order. A group whose
// scores differ where the score is a key is left for the load to sort alone.
//
// One load at a time, on the thread of the load. Error rule: Order answers
// false, nothing ordered, where the sort has no single ranking (a custom
// order, other keys, a file the catalogue lacks); nothing throws but
// std::bad_alloc.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/query/RKQueryBase.h"
#include "win32/WinTypes.h"

class CRKFileGroup;
class CRKSortDefinition;
class CRKSorter;

class VXFileWndGroupOrder {
 public:
  using SResultEntry = CRKQueryBase::CResultSet::SResultEntry;
  // What Take gives a group.
  enum ETaken : int { eUnknown = 0, eUnsorted = 1, eSorted = 2 };

  // The group's entries, in list order; each group is handed once.
  void AddGroup(const CRKFileGroup* group, const std::vector<SResultEntry>& entries);
  // Room for so many entries of all groups.
  void Reserve(size_t entries);
  // Every group's entries in the sort's order (turned round with reverse).
  bool Order(CRKSorter& sorter, const CRKSortDefinition& definition, bool reverse);
  // The group's entries into entries: eSorted when Order put them in order,
  // eUnsorted when they still need a sort of their own, eUnknown (entries
  // left as they are) for a group not handed.
  ETaken Take(const CRKFileGroup* group, std::vector<SResultEntry>& entries) const;
  size_t GroupCount() const { return m_groups.size(); }

 private:
  struct SGroup {
    const CRKFileGroup* source = nullptr;
    size_t first = 0, count = 0;
    bool sorted = false;
  };
  // The sorted entries of every group with scores the sort may ignore.
  void Distribute(const std::vector<uint32_t>& ranks, bool descending, bool reverse);

  std::vector<SGroup> m_groups;  // in the order handed
  std::vector<SResultEntry> m_entries;  // every group's, one after another
  // The groups by their source, for Take (sorted by pointer).
  std::vector<std::pair<const CRKFileGroup*, size_t>> m_bySource;
  bool m_bScoreKey = false;
};
