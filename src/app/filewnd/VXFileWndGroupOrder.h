#pragma once
// VXFileWndGroupOrder: the order of a grouped load's groups made in one pass
// for the whole load. The load hands each group's files in list order
// (those that pass its filters); Order ranks all their files at once and
// puts each group's files in the order of their ranks, so that they stand
// as a sort of that group alone would put them, ties in list order. The
// ranks come from the sorter's array by file id where every file has one
// there (a look-up a file), else from one ranking of all the lists. A
// group whose scores differ where the score is a key is left for the load
// to sort alone.
//
// A group whose files share one score (most) is kept as its ids alone, in
// one array for all groups, and handed as a run of them (TakeRun), so
// that its files are copied once more only into the window's slots; the
// others keep their scores beside them (Take).
//
// One load at a time, on the thread of the load. Error rule: Order answers
// false, nothing ordered, where the sort has no single ranking (a custom
// order, other keys, a file the catalogue lacks); nothing throws but
// std::bad_alloc.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/catalog/RKFileGroup.h"
#include "engine/query/RKQueryBase.h"
#include "engine/query/RKSorterNameKeys.h"
#include "win32/WinTypes.h"

class CRKSortDefinition;
class CRKSorter;

class VXFileWndGroupOrder {
 public:
  using SResultEntry = CRKQueryBase::CResultSet::SResultEntry;
  // What Take gives a group.
  enum ETaken : int { eUnknown = 0, eUnsorted = 1, eSorted = 2 };
  // A group's files as TakeRun hands them.
  struct SRun {
    const UINT* ids = nullptr;  // valid while the order lives and no group is added
    // Or the group's own list, where it stands in order as it is (ids null).
    const CRKFileGroup::SData* data = nullptr;
    size_t count = 0;
    double score = 0.0;  // every file's
  };

  // The sorter's ranks by file id taken for the groups to come (Order takes
  // them itself where this was not called): each group is checked against
  // them as it is added, so that a group already in order (most) costs
  // one pass over its files.
  // A group whose list stands in order as it is (its files by id within
  // one stretch of ids in name order, one score, not turned round) is kept
  // as its list alone, without a copy of its ids.
  void Prepare(CRKSorter& sorter, const CRKSortDefinition& definition, size_t files, bool reverse);
  // The group's files, in list order; each group is handed once, and
  // every group before Order.
  void AddGroup(const CRKFileGroup* group);
  // The same for the files that keep(id) lets pass.
  template <typename Keep>
  void AddGroup(const CRKFileGroup* group, const Keep& keep) {
    const std::vector<CRKFileGroup::SData>& data = group->Data();
    const size_t first = m_ids.size();
    m_ids.resize(first + data.size());
    UINT* out = m_ids.data() + first;
    size_t n = 0;
    for (const CRKFileGroup::SData& file : data)
      if (keep(file.m_nFileID)) out[n++] = file.m_nFileID;
    m_ids.resize(first + n);
    const size_t scoresAt = m_scores.size();
    for (const CRKFileGroup::SData& file : data)
      if (keep(file.m_nFileID)) m_scores.push_back(file.m_dValue);
    CloseGroup(group, first, scoresAt);
  }
  // Room for so many files of all groups.
  void Reserve(size_t files);
  // Every group's files in the sort's order (turned round with reverse).
  bool Order(CRKSorter& sorter, const CRKSortDefinition& definition, bool reverse);
  // The group's entries into entries: eSorted when Order put them in order,
  // eUnsorted when they still need a sort of their own, eUnknown (entries
  // left as they are) for a group not handed.
  ETaken Take(const CRKFileGroup* group, std::vector<SResultEntry>& entries) const;
  // A group in order whose files share one score as its run of ids
  // (eSorted, entries untouched); any other group as Take gives it (so
  // does a group naming an id no set can hold, CBitVector::npos, which the
  // load looks up alone).
  ETaken TakeRun(const CRKFileGroup* group, SRun& run, std::vector<SResultEntry>& entries) const;
  size_t GroupCount() const { return m_groups.size(); }
  // Whether the last Order read the sorter's ranks by file id (else it ranked the lists).
  bool RankedByIdForTesting() const { return m_bRankedById; }

 private:
  static constexpr size_t kNoScores = static_cast<size_t>(-1);
  struct SGroup {
    const CRKFileGroup* source = nullptr;
    size_t first = 0, count = 0;     // its ids in m_ids
    size_t scoresAt = kNoScores;     // its scores in m_scores where they differ
    double score = 0.0;              // every file's where they are alike
    bool sorted = false;
    bool inOrder = false;  // by the prepared ranks
    bool run = false;  // whether TakeRun may hand it as a run (no id a set cannot hold)
    const CRKFileGroup::SData* data = nullptr;  // its own list, where it is kept as it is (no ids in m_ids)
  };
  const SGroup* Find(const CRKFileGroup* group) const;
  // The group of the ids from first on recorded: with the scores from
  // scoresAt on (as many, let go where they are alike), or all scoring
  // score where scoresAt is kNoScores; checked against Prepare's ranks.
  // byIdKnown: 1 where the ids are known to ascend, 0 known not to, -1 unknown.
  void CloseGroup(const CRKFileGroup* group, size_t first, size_t scoresAt, double score = 0.0, int byIdKnown = -1);
  // Each group's files put in the order of rankAt(position in m_ids);
  // with checked, only the groups AddGroup found out of order. False
  // where a file has no rank.
  template <typename RankAt>
  bool Distribute(const RankAt& rankAt, bool descending, bool checked);
  // The groups put in order turned round.
  void TurnRound();

  std::vector<SGroup> m_groups;  // in the order handed
  std::vector<UINT> m_ids;       // every group's, one after another
  std::vector<double> m_scores;  // of the groups whose scores differ, one after another
  // The groups by their source, for a Take out of turn (sorted by
  // pointer), made at the first: most loads take every group in turn.
  mutable std::vector<std::pair<const CRKFileGroup*, size_t>> m_bySource;
  mutable size_t m_nNextTaken = 0;  // the group after the one Take found last
  bool m_bScoreKey = false;
  bool m_bRankedById = false;
  // Prepare's ranks: the array, how many ids it covers, the flip of a
  // descending order; whether a group added held a file without a rank.
  std::shared_ptr<const CRKSorterNameKeys::SRanksById> m_ranks;
  const uint32_t* m_pRanks = nullptr;
  const uint32_t* m_pStretchFrom = nullptr;  // rising, or falling where descending
  size_t m_nRanksKnown = 0;
  uint32_t m_nRankFlip = 0;
  bool m_bPrepared = false, m_bDescending = false, m_bUnranked = false, m_bReverse = false;
};
