// VXFileWndGroupOrder: one ranking of a grouped load's files, distributed
// to its groups (see VXFileWndGroupOrder.h).
#include "src/app/filewnd/VXFileWndGroupOrder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "engine/query/RKSorter.h"

namespace {

constexpr uint32_t kGroupOrderNoRank = UINT32_MAX;

static_assert(sizeof(CRKFileGroup::SData) == 16 && offsetof(CRKFileGroup::SData, m_dValue) == 8,
              "a group's list is read two entries at a time");

// Whether any of the n entries' ids falls below the one before, and
// whether any score's bits differ from scoreBits: two entries a step, as
// 128-bit words (the id in the low half of the first quarter, the score's
// bits in the upper half), the bytes between left out of the answer.
void GroupOrderScan(const CRKFileGroup::SData* in, size_t n, uint64_t scoreBits, bool& differs, bool& falls) {
  size_t i = 0;
  differs = falls = false;
#if defined(__SSE2__)
  const __m128i bias = _mm_set1_epi32(INT32_MIN);  // unsigned order as signed
  const __m128i score = _mm_set1_epi64x(static_cast<long long>(scoreBits));
  __m128i diff = _mm_setzero_si128(), fall = _mm_setzero_si128();
  __m128i last = _mm_setzero_si128();  // its upper id: the entry before (0 falls below none)
  for (; i + 2 <= n; i += 2) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 1));
    const __m128i ids = _mm_unpacklo_epi64(first, second);
    diff = _mm_or_si128(diff, _mm_xor_si128(_mm_unpackhi_epi64(first, second), score));
    // The ids before them: the last of the step before, and the first of these.
    const __m128i before = _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(last), _mm_castsi128_pd(ids), 1));
    fall = _mm_or_si128(fall, _mm_cmpgt_epi32(_mm_xor_si128(before, bias), _mm_xor_si128(ids, bias)));
    last = ids;
  }
  // Only the ids' answers: the first and third of the four.
  fall = _mm_and_si128(fall, _mm_set_epi32(0, -1, 0, -1));
  const __m128i zero = _mm_setzero_si128();
  differs = _mm_movemask_epi8(_mm_cmpeq_epi8(diff, zero)) != 0xFFFF;
  falls = _mm_movemask_epi8(_mm_cmpeq_epi8(fall, zero)) != 0xFFFF;
#endif
  for (; i < n; ++i) {
    uint64_t bits = 0;
    std::memcpy(&bits, &in[i].m_dValue, sizeof bits);
    differs = differs || bits != scoreBits;
    falls = falls || (i > 0 && in[i].m_nFileID < in[i - 1].m_nFileID);
  }
}

// Whether every one of count files has a rank (rankAt(i) is not
// kGroupOrderNoRank) and whether their keys (ranks turned round by flip
// where descending) stand in order: one pass without a branch a file.
template <typename RankAt>
void GroupOrderRanksInOrder(const RankAt& rankAt, size_t count, uint32_t flip, bool& unranked, bool& outOfOrder) {
  uint32_t rank = rankAt(0);
  unranked = rank == kGroupOrderNoRank;
  outOfOrder = false;
  uint32_t last = rank ^ flip;
  for (size_t i = 1; i < count; ++i) {
    rank = rankAt(i);
    const uint32_t key = rank ^ flip;
    unranked |= rank == kGroupOrderNoRank;
    outOfOrder |= key < last;
    last = key;
  }
}

}  // namespace

void VXFileWndGroupOrder::Prepare(CRKSorter& sorter, const CRKSortDefinition& definition, size_t files,
                                  bool reverse) {
  m_bPrepared = true;
  m_bReverse = reverse;
  m_ranks = sorter.CurrentRanksById(files, definition, m_bDescending, m_bScoreKey);
  m_pRanks = m_ranks ? m_ranks->ranks.data() : nullptr;
  m_nRanksKnown = m_ranks ? m_ranks->ranks.size() : 0;
  if (m_ranks) m_pStretchFrom = m_bDescending ? m_ranks->fallingFrom.data() : m_ranks->risingFrom.data();
  m_nRankFlip = m_bDescending ? ~0u : 0u;
}

// One pass without a branch a file: the ids copied, their order by id and
// the scores' bits against the first's (a score no bits match, NaN, is
// never alike; -0 beside 0 is found alike when the scores are kept).
void VXFileWndGroupOrder::AddGroup(const CRKFileGroup* group) {
  const std::vector<CRKFileGroup::SData>& data = group->Data();
  const size_t first = m_ids.size(), n = data.size();
  const CRKFileGroup::SData* in = data.data();
  const double score = n ? in[0].m_dValue : 0.0;
  uint64_t scoreBits = 0;
  std::memcpy(&scoreBits, &score, sizeof scoreBits);
  // A list known to ascend with one value needs no scan.
  bool differs = false, falls = false;
  if (!group->ListAscendsAlike()) GroupOrderScan(in, n, scoreBits, differs, falls);
  const uint64_t differ = differs || score != score ? 1 : 0;
  const uint32_t fall = falls ? 1 : 0;
  const UINT last = n ? in[n - 1].m_nFileID : 0;
  // In order as it stands: kept as the list itself.
  if (differ == 0 && fall == 0 && n != 0 && m_ranks && !m_bReverse && last != CBitVector::npos &&
      last < m_nRanksKnown && m_pStretchFrom[last] <= in[0].m_nFileID) {
    SGroup added;
    added.source = group;
    added.first = first;
    added.count = n;
    added.score = score;
    added.run = true;
    added.inOrder = true;
    added.data = in;
    m_groups.push_back(added);
    return;
  }
  m_ids.resize(first + n);
  UINT* out = m_ids.data() + first;
  for (size_t i = 0; i < n; ++i) out[i] = in[i].m_nFileID;
  if (differ == 0) {
    CloseGroup(group, first, kNoScores, score, fall == 0 ? 1 : 0);
    return;
  }
  const size_t scoresAt = m_scores.size();
  for (size_t i = 0; i < n; ++i) m_scores.push_back(in[i].m_dValue);
  CloseGroup(group, first, scoresAt, 0.0, fall == 0 ? 1 : 0);
}

void VXFileWndGroupOrder::CloseGroup(const CRKFileGroup* group, size_t first, size_t scoresAt, double score,
                                     int byIdKnown) {
  SGroup added;
  added.source = group;
  added.first = first;
  added.count = m_ids.size() - first;
  const UINT* ids = m_ids.data() + first;
  const size_t n = added.count;
  // Most groups list their files by id: then only the last can be one no
  // set holds, and the group is in order where its ids lie in one stretch
  // of ids in the order of their names.
  bool byId = byIdKnown == 1;
  if (byIdKnown < 0) {
    uint32_t fall = 0;
    for (size_t i = 1; i < n; ++i) fall |= static_cast<uint32_t>(ids[i] < ids[i - 1]);
    byId = fall == 0;
  }
  bool anyNone = false;
  if (byId)
    anyNone = n != 0 && ids[n - 1] == CBitVector::npos;
  else
    for (size_t i = 0; i < n; ++i) anyNone |= ids[i] == CBitVector::npos;
  added.run = !anyNone;
  if (scoresAt != kNoScores) {
    score = n ? m_scores[scoresAt] : 0.0;
    if (std::all_of(m_scores.begin() + static_cast<std::ptrdiff_t>(scoresAt), m_scores.end(),
                    [score](double kept) { return kept == score; })) {
      m_scores.resize(scoresAt);
      scoresAt = kNoScores;
    }
  }
  added.score = score;
  added.scoresAt = scoresAt;
  if (m_ranks && n != 0 && byId && ids[n - 1] < m_nRanksKnown && m_pStretchFrom[ids[n - 1]] <= ids[0]) {
    added.inOrder = true;
  } else if (m_ranks && n != 0) {
    // Every file has a rank, and whether they stand in order already.
    const uint32_t* ranks = m_pRanks;
    const size_t known = m_nRanksKnown;
    const uint32_t flip = m_nRankFlip;
    const auto rankOf = [ranks, known, ids](size_t i) {
      const UINT id = ids[i];
      return id < known ? ranks[id] : kGroupOrderNoRank;
    };
    bool unranked = false, outOfOrder = false;
    GroupOrderRanksInOrder(rankOf, n, flip, unranked, outOfOrder);
    added.inOrder = !outOfOrder;
    m_bUnranked = m_bUnranked || unranked;
  }
  m_groups.push_back(added);
}

void VXFileWndGroupOrder::Reserve(size_t files) { m_ids.reserve(files); }

// The files ranked by the sorter's array by id where it ranks them all (a
// look-up a file), else as one list (a file in two groups is ranked twice
// alike), without a table by id of the load's own.
bool VXFileWndGroupOrder::Order(CRKSorter& sorter, const CRKSortDefinition& definition, bool reverse) {
  m_bySource.clear();
  m_bRankedById = false;
  if (std::none_of(m_groups.begin(), m_groups.end(), [](const SGroup& group) { return group.count != 0; }))
    return false;
  // Groups added after Prepare were checked against the ranks already.
  const bool checked = m_bPrepared;
  if (!m_bPrepared) Prepare(sorter, definition, m_ids.size(), reverse);
  if (m_ranks && !(checked && m_bUnranked)) {
    const uint32_t* ranks = m_pRanks;
    const size_t known = m_nRanksKnown;
    const UINT* ids = m_ids.data();
    const auto rankAt = [ranks, known, ids](size_t at) {
      const UINT id = ids[at];
      return id < known ? ranks[id] : kGroupOrderNoRank;
    };
    // A group put in order before a file without a rank turned up is put in
    // the same order again by the ranking of the lists (ties keep their
    // order): the groups are turned round only once all are in order.
    if (Distribute(rankAt, m_bDescending, checked)) {
      m_bRankedById = true;
      if (reverse) TurnRound();
      return true;
    }
  }
  bool descending = false;
  std::vector<uint32_t> ranks;
  if (!m_ids.empty() &&
      (!sorter.RanksForLists(m_ids, definition, ranks, descending, m_bScoreKey) || ranks.size() != m_ids.size()))
    return false;
  if (!Distribute([&ranks](size_t at) { return ranks[at]; }, descending, false)) return false;
  if (reverse) TurnRound();
  return true;
}

// Each group by its files' keys (rank, then place in the list: ties keep
// their list order); most groups come in order already and cost one pass.
// False where a file has no rank (rankAt gives kGroupOrderNoRank).
template <typename RankAt>
bool VXFileWndGroupOrder::Distribute(const RankAt& rankAt, bool descending, bool checked) {
  std::vector<uint64_t> records;
  std::vector<UINT> sortedIds;
  std::vector<double> sortedScores;
  const uint32_t flip = descending ? ~0u : 0u;
  for (SGroup& group : m_groups) {
    group.sorted = group.count < 2 || !m_bScoreKey || group.scoresAt == kNoScores;
    // A group kept as its list is in order by any ranking of its names.
    if (!group.sorted || group.count < 2 || (checked && group.inOrder) || group.data) continue;
    bool unranked = false, outOfOrder = false;
    GroupOrderRanksInOrder([&rankAt, from = group.first](size_t i) { return rankAt(from + i); }, group.count, flip,
                           unranked, outOfOrder);
    if (unranked) return false;
    const bool inOrder = !outOfOrder;
    UINT* ids = m_ids.data() + group.first;
    double* scores = group.scoresAt == kNoScores ? nullptr : m_scores.data() + group.scoresAt;
    if (!inOrder) {
      records.resize(group.count);
      for (size_t i = 0; i < group.count; ++i)
        records[i] = (static_cast<uint64_t>(rankAt(group.first + i) ^ flip) << 32) | i;
      std::sort(records.begin(), records.end());
      sortedIds.assign(ids, ids + group.count);
      for (size_t i = 0; i < group.count; ++i) ids[i] = sortedIds[static_cast<uint32_t>(records[i])];
      if (scores) {
        sortedScores.assign(scores, scores + group.count);
        for (size_t i = 0; i < group.count; ++i) scores[i] = sortedScores[static_cast<uint32_t>(records[i])];
      }
    }
  }
  return true;
}

void VXFileWndGroupOrder::TurnRound() {
  for (const SGroup& group : m_groups) {
    if (!group.sorted || group.count < 2 || group.data) continue;  // none kept as its list where turned round
    std::reverse(m_ids.begin() + static_cast<std::ptrdiff_t>(group.first),
                 m_ids.begin() + static_cast<std::ptrdiff_t>(group.first + group.count));
    if (group.scoresAt != kNoScores)
      std::reverse(m_scores.begin() + static_cast<std::ptrdiff_t>(group.scoresAt),
                   m_scores.begin() + static_cast<std::ptrdiff_t>(group.scoresAt + group.count));
  }
}

// The load takes the groups in the order they were added: the one after
// the last taken is looked at first.
const VXFileWndGroupOrder::SGroup* VXFileWndGroupOrder::Find(const CRKFileGroup* group) const {
  if (m_nNextTaken < m_groups.size() && m_groups[m_nNextTaken].source == group) return &m_groups[m_nNextTaken++];
  if (m_bySource.empty() && !m_groups.empty()) {
    m_bySource.reserve(m_groups.size());
    for (size_t g = 0; g < m_groups.size(); ++g) m_bySource.emplace_back(m_groups[g].source, g);
    std::sort(m_bySource.begin(), m_bySource.end());
  }
  const auto at = std::lower_bound(m_bySource.begin(), m_bySource.end(), std::make_pair(group, size_t{0}));
  if (at == m_bySource.end() || at->first != group) return nullptr;
  m_nNextTaken = at->second + 1;
  return &m_groups[at->second];
}

VXFileWndGroupOrder::ETaken VXFileWndGroupOrder::Take(const CRKFileGroup* group,
                                                      std::vector<SResultEntry>& entries) const {
  const SGroup* found = Find(group);
  if (!found) return eUnknown;
  entries.resize(found->count);
  if (found->data) {
    for (size_t i = 0; i < found->count; ++i) entries[i] = SResultEntry(found->score, found->data[i].m_nFileID);
    return eSorted;
  }
  const UINT* ids = m_ids.data() + found->first;
  const double* scores = found->scoresAt == kNoScores ? nullptr : m_scores.data() + found->scoresAt;
  for (size_t i = 0; i < found->count; ++i) entries[i] = SResultEntry(scores ? scores[i] : found->score, ids[i]);
  return found->sorted ? eSorted : eUnsorted;
}

VXFileWndGroupOrder::ETaken VXFileWndGroupOrder::TakeRun(const CRKFileGroup* group, SRun& run,
                                                         std::vector<SResultEntry>& entries) const {
  run = SRun();
  const SGroup* found = Find(group);
  if (!found) return eUnknown;
  if (!found->sorted || !found->run || found->scoresAt != kNoScores) return Take(group, entries);
  if (found->data)
    run.data = found->data;
  else
    run.ids = m_ids.data() + found->first;
  run.count = found->count;
  run.score = found->score;
  return eSorted;
}
