#include "engine/query/RKSorterNameKeys.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace {

// Kinds kept at once: a window's sort has one or two name keys.
constexpr size_t kSorterNameKeysKinds = 4;
// Files are found by id where the ids lie within this many of a few times
// the list's size (the catalogue numbers its files in turn); a list of
// far-flung ids finds its files' names by their text.
constexpr size_t kSorterNameKeysIdSlack = 1u << 20;
// Names no file holds any more (after renames) are let go by starting the
// table afresh once they could be as many as the files.
constexpr size_t kSorterNameKeysSpare = 4096;
// The rank of an entry made since the last ranking.
constexpr uint32_t kSorterNameKeysUnranked = UINT32_MAX;
// Ranking every entry costs all of them: the new ones wait until they are
// this share of the ranked (1 / n), or a list that large asks, so that a
// load sorting many small groups of new names ranks a few times, not once
// a group. A list meanwhile holding a waiting name is ranked on its own.
constexpr size_t kSorterNameKeysRankShare = 4;

struct SorterNameKeysHash {
  using is_transparent = void;
  size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>()(text); }
};

}  // namespace

struct CRKSorterNameKeys::STable {
  struct SName {
    const std::u16string* text = nullptr;  // the map's key, which stays where it is
    std::string key;
    uint32_t rank = 0;
  };
  // A file's name as last keyed, with its entry and rank beside it, so that
  // a sort of files whose names are unchanged reads along two arrays.
  struct SFile {
    uint32_t entry = 0;  // plus one; 0 for none
    uint32_t rank = 0;
    uint32_t textStart = 0;
    uint32_t textLength = 0;
    uint32_t checked = 0;  // the round of names it was last compared in
  };
  SKind kind;
  std::unordered_map<std::u16string, uint32_t, SorterNameKeysHash, std::equal_to<>> entries;
  std::vector<SName> names;
  std::vector<SFile> byFile;  // by file id
  std::u16string fileTexts;   // the names of byFile
  size_t filesHeld = 0;       // entries of byFile in use
  std::vector<uint32_t> ordered;  // the ranked entries in key order
  std::vector<uint32_t> fresh;    // entries made since the last ranking
  // The copy of names the round's comparisons were made against; a round
  // without one compares every name.
  std::weak_ptr<const void> source;
  uint32_t round = 1;

  // A round of its own unless the names come from the same living copy.
  void BeginRound(const std::shared_ptr<const void>& names) {
    const std::shared_ptr<const void> last = source.lock();
    if (names && last == names) return;
    source = names;
    if (++round == 0) {  // after four thousand million rounds
      for (SFile& file : byFile) file.checked = 0;
      round = 1;
    }
  }

  void Reset() {
    entries.clear();
    names.clear();
    byFile.clear();
    fileTexts.clear();
    filesHeld = 0;
    ordered.clear();
    fresh.clear();
    source.reset();
  }

  // Old names of renamed files and names no file holds any more are let go
  // by starting afresh once they could be as many as the files.
  bool Overgrown(size_t files) const {
    const size_t held = std::max(filesHeld, files);
    return names.size() > 2 * held + kSorterNameKeysSpare || fileTexts.size() > 64 * held + 64 * kSorterNameKeysSpare;
  }

  std::u16string_view FileText(const SFile& file) const {
    return std::u16string_view(fileTexts).substr(file.textStart, file.textLength);
  }

  // The file's name kept, with its rank; false where it is not kept as it is now.
  bool Unchanged(UINT id, const FName& name, size_t i, uint32_t& rank) {
    if (id >= byFile.size() || byFile[id].entry == 0) return false;
    SFile& file = byFile[id];
    if (file.checked != round) {
      if (FileText(file) != name(i)) return false;
      file.checked = round;
    }
    rank = file.rank;
    return true;
  }

  // The entry of a name, made when the table lacks it; false where the
  // name has no key.
  bool EntryOf(std::u16string_view name, const FMakeKey& make, size_t& made, uint32_t& entry) {
    const auto found = entries.find(name);
    if (found != entries.end()) {
      entry = found->second;
      return true;
    }
    std::string key;
    if (!make(name, key)) return false;
    entry = static_cast<uint32_t>(names.size());
    const auto added = entries.emplace(std::u16string(name), entry).first;
    names.push_back({&added->first, std::move(key), kSorterNameKeysUnranked});
    fresh.push_back(entry);
    ++made;
    return true;
  }

  void Remember(UINT id, std::u16string_view name, uint32_t entry) {
    if (id >= byFile.size() || fileTexts.size() + name.size() >= UINT32_MAX) return;
    SFile& file = byFile[id];
    filesHeld += file.entry == 0;
    file.entry = entry + 1;
    file.rank = names[entry].rank;  // a fresh entry's is set when it is ranked
    file.textStart = static_cast<uint32_t>(fileTexts.size());
    file.textLength = static_cast<uint32_t>(name.size());
    file.checked = round;
    fileTexts.append(name);
  }

  // The fresh entries put in their places among the ranked ones, and every
  // entry ranked again: a merge, so that a few new names cost little. True
  // when the ranks changed.
  bool Rank() {
    if (fresh.empty()) return false;
    const auto byKey = [this](uint32_t a, uint32_t b) { return names[a].key < names[b].key; };
    std::sort(fresh.begin(), fresh.end(), byKey);
    std::vector<uint32_t> merged;
    merged.reserve(ordered.size() + fresh.size());
    std::merge(ordered.begin(), ordered.end(), fresh.begin(), fresh.end(), std::back_inserter(merged), byKey);
    ordered.swap(merged);
    fresh.clear();
    uint32_t rank = 0;
    for (size_t i = 0; i < ordered.size(); ++i) {
      if (i > 0 && names[ordered[i]].key != names[ordered[i - 1]].key) ++rank;
      names[ordered[i]].rank = rank;
    }
    for (SFile& file : byFile)
      if (file.entry) file.rank = names[file.entry - 1].rank;
    return true;
  }
};

CRKSorterNameKeys::CRKSorterNameKeys() = default;

CRKSorterNameKeys::~CRKSorterNameKeys() = default;

CRKSorterNameKeys::STable& CRKSorterNameKeys::TableOf(const SKind& kind) {
  const auto found =
      std::find_if(m_tables.begin(), m_tables.end(), [&kind](const auto& table) { return table->kind == kind; });
  if (found != m_tables.end()) {
    std::rotate(found, found + 1, m_tables.end());
    return *m_tables.back();
  }
  if (m_tables.size() >= kSorterNameKeysKinds) m_tables.erase(m_tables.begin());
  m_tables.push_back(std::make_unique<STable>());
  m_tables.back()->kind = kind;
  return *m_tables.back();
}

bool CRKSorterNameKeys::Ranks(const SKind& kind, const std::vector<UINT>& ids, const FName& name,
                              const FMakeKey& make, const std::shared_ptr<const void>& names,
                              std::vector<uint32_t>& ranks) {
  std::lock_guard<std::mutex> hold(m_lock);
  STable& table = TableOf(kind);
  if (table.Overgrown(ids.size())) table.Reset();
  table.BeginRound(names);
  const size_t maxId = ids.empty() ? 0 : *std::max_element(ids.begin(), ids.end());
  if (maxId >= table.byFile.size() &&
      maxId <= std::max(4 * ids.size(), 2 * table.byFile.size()) + kSorterNameKeysIdSlack)
    table.byFile.resize(maxId + 1);
  // The kept ranks; a name keyed since the last ranking has none yet.
  ranks.resize(ids.size());
  bool waiting = false;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (!table.Unchanged(ids[i], name, i, ranks[i])) {
      const std::u16string_view text = name(i);
      uint32_t entry = 0;
      if (!table.EntryOf(text, make, m_keysMade, entry)) return false;
      table.Remember(ids[i], text, entry);
      ranks[i] = table.names[entry].rank;
    }
    waiting = waiting || ranks[i] == kSorterNameKeysUnranked;
  }
  if (!waiting) return true;
  const size_t ranked = table.ordered.size();
  if (table.fresh.size() * kSorterNameKeysRankShare >= ranked || ids.size() * kSorterNameKeysRankShare >= ranked) {
    table.Rank();
    for (size_t i = 0; i < ids.size(); ++i) ranks[i] = table.names[table.entries.find(name(i))->second].rank;
    return true;
  }
  // The list's own ranks: its names by their keys alone.
  std::vector<uint32_t> entryOf(ids.size()), order(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    entryOf[i] = table.entries.find(name(i))->second;
    order[i] = static_cast<uint32_t>(i);
  }
  const auto keyOf = [&](uint32_t i) -> const std::string& { return table.names[entryOf[i]].key; };
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keyOf(a) < keyOf(b); });
  uint32_t rank = 0;
  for (size_t k = 0; k < order.size(); ++k) {
    if (k > 0 && keyOf(order[k]) != keyOf(order[k - 1])) ++rank;
    ranks[order[k]] = rank;
  }
  return true;
}

void CRKSorterNameKeys::Clear() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_tables.clear();
}

size_t CRKSorterNameKeys::KeysMadeForTesting() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_keysMade;
}
