#include "engine/query/RKSorterNameKeys.h"

#include <algorithm>
#include <bit>
#include <cstring>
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

// Lists at least this share (1 / n) of the kept files are ordered by a walk
// along all of them, smaller ones by a sort of their ranks.
constexpr size_t kSorterNameKeysWalkShare = 16;
// Lists at least this long sort their ranks by digits, shorter ones by one sort.
constexpr size_t kSorterNameKeysRadixFrom = 2048;

// Puts into records the list's positions in the order of the ranks (each
// turned round where descending), ties in list order, each in the low 32
// bits of a record whose high ones hold its rank: sorted a digit of the
// rank at a time from the lowest, the digits in which no two ranks differ
// skipped; a short list by one plain sort of the same records, whose
// positions are the last tie-break.
void SorterNameKeysOrderByRanks(const std::vector<uint32_t>& ranks, bool descending, std::vector<uint64_t>& records,
                                std::vector<uint64_t>& buffer) {
  const size_t n = ranks.size();
  records.resize(n);
  uint32_t ored = 0, anded = ~0u;
  bool inOrder = true;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t rank = descending ? ~ranks[i] : ranks[i];
    records[i] = (static_cast<uint64_t>(rank) << 32) | i;
    ored |= rank;
    anded &= rank;
    inOrder = inOrder && (i == 0 || records[i - 1] < records[i]);
  }
  if (inOrder) return;
  if (n < kSorterNameKeysRadixFrom) {
    std::sort(records.begin(), records.end());
    return;
  }
  const uint32_t varying = ored ^ anded;
  buffer.resize(n);
  constexpr int kBits = 8;
  constexpr uint32_t kMask = (1u << kBits) - 1;
  uint32_t starts[kMask + 2];
  for (int shift = 32; shift < 64; shift += kBits) {
    if (((varying >> (shift - 32)) & kMask) == 0) continue;
    std::fill(std::begin(starts), std::end(starts), 0u);
    for (const uint64_t r : records) ++starts[((r >> shift) & kMask) + 1];
    for (size_t b = 0; b <= kMask; ++b) starts[b + 1] += starts[b];
    for (const uint64_t r : records) buffer[starts[(r >> shift) & kMask]++] = r;
    records.swap(buffer);
  }
}

// The first size of the table of entries by text, and of a block of texts.
constexpr size_t kSorterNameKeysSlots = 1024;
constexpr size_t kSorterNameKeysTextBlock = 1u << 16;

// Below this many keys a range is put in order by insertion.
constexpr size_t kSorterNameKeysInsertionRun = 12;

struct SorterNameKeysHash {
  using is_transparent = void;
  size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>()(text); }
};

// Eight bytes of a key from a depth, as one number (the first byte
// highest, zeros past the end), with how many of them the key holds: two
// keys alike before the depth order as these pairs do, and where the pairs
// are equal with fewer than eight bytes held, the keys are equal.
struct SorterNameKeysWord {
  uint64_t value = 0;
  uint32_t held = 0;
  bool operator==(const SorterNameKeysWord&) const = default;
  bool operator<(const SorterNameKeysWord& other) const {
    return value != other.value ? value < other.value : held < other.held;
  }
};

inline SorterNameKeysWord SorterNameKeysWordAt(std::string_view key, size_t depth) {
  SorterNameKeysWord word;
  if (depth >= key.size()) return word;
  word.held = static_cast<uint32_t>(std::min<size_t>(8, key.size() - depth));
  if constexpr (std::endian::native == std::endian::little) {
    if (word.held == 8) {
      std::memcpy(&word.value, key.data() + depth, 8);
      word.value = __builtin_bswap64(word.value);
      return word;
    }
  }
  for (uint32_t b = 0; b < 8; ++b)
    word.value = (word.value << 8) | (b < word.held ? static_cast<unsigned char>(key[depth + b]) : 0u);
  return word;
}

// Whether a orders before b as unsigned bytes, both alike before depth.
inline bool SorterNameKeysLess(std::string_view a, std::string_view b, size_t depth) {
  return a.substr(std::min(depth, a.size())) < b.substr(std::min(depth, b.size()));
}

// Entries put in the order of their keys' bytes, eight bytes at a time
// (three-way radix quicksort): names share long beginnings ("IMG_0..."),
// which a comparison sort would compare again from the first byte at every
// step. Equal keys end side by side in no set order. words runs beside
// items, each item's eight bytes at the depth (read where read is false);
// the largest part is taken in turn, the two others by recursion, so the
// recursion stays shallow whatever the keys.
template <typename KeyOf>
void SorterNameKeysSortRange(uint32_t* items, SorterNameKeysWord* words, size_t count, size_t depth, bool read,
                             const KeyOf& keyOf) {
  while (count > 1) {
    if (count < kSorterNameKeysInsertionRun) {
      for (size_t i = 1; i < count; ++i) {
        const uint32_t item = items[i];
        const std::string_view key = keyOf(item);
        size_t j = i;
        for (; j > 0 && SorterNameKeysLess(key, keyOf(items[j - 1]), depth); --j) items[j] = items[j - 1];
        items[j] = item;
      }
      return;
    }
    if (!read)
      for (size_t i = 0; i < count; ++i) words[i] = SorterNameKeysWordAt(keyOf(items[i]), depth);
    // The median of the first, middle and last word.
    SorterNameKeysWord a = words[0], b = words[count / 2], c = words[count - 1];
    if (b < a) std::swap(a, b);
    if (c < b) std::swap(b, c);
    if (b < a) std::swap(a, b);
    const SorterNameKeysWord pivot = b;
    // [0, lt) below the pivot, [lt, i) at it, [gt, count) above it.
    size_t lt = 0, i = 0, gt = count;
    while (i < gt) {
      if (words[i] < pivot) {
        std::swap(words[lt], words[i]);
        std::swap(items[lt++], items[i++]);
      } else if (pivot < words[i]) {
        --gt;
        std::swap(words[i], words[gt]);
        std::swap(items[i], items[gt]);
      } else {
        ++i;
      }
    }
    struct SPart {
      size_t from, count, depth;
      bool read;
    };
    // Keys that all ended within the word are equal: nothing more to order.
    SPart parts[3] = {{0, lt, depth, true},
                      {lt, pivot.held < 8 ? 0 : gt - lt, depth + 8, false},
                      {gt, count - gt, depth, true}};
    std::sort(std::begin(parts), std::end(parts), [](const SPart& x, const SPart& y) { return x.count < y.count; });
    for (int k = 0; k < 2; ++k)
      SorterNameKeysSortRange(items + parts[k].from, words + parts[k].from, parts[k].count, parts[k].depth,
                              parts[k].read, keyOf);
    items += parts[2].from;
    words += parts[2].from;
    count = parts[2].count;
    depth = parts[2].depth;
    read = parts[2].read;
  }
}

template <typename KeyOf>
void SorterNameKeysSort(uint32_t* items, size_t count, const KeyOf& keyOf) {
  if (count < 2) return;
  std::vector<SorterNameKeysWord> words(count);
  SorterNameKeysSortRange(items, words.data(), count, 0, false, keyOf);
}

}  // namespace

struct CRKSorterNameKeys::STable {
  struct SName {
    std::u16string_view text;  // in textBlocks, which never move
    size_t hash = 0;
    size_t keyStart = 0;  // its key's bytes in keyBytes: one block, not one allocation a name
    uint32_t keyLength = 0;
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
  std::vector<SName> names;
  // The entries by their texts: open addressing over a power-of-two table
  // of entry + 1 (0 empty), grown at half full; no allocation a name.
  std::vector<uint32_t> slots;
  // The distinct names' texts, in blocks that never move.
  std::vector<std::unique_ptr<char16_t[]>> textBlocks;
  size_t blockSize = 0, blockUsed = 0;
  std::string keyBytes;       // the keys of names
  std::vector<SFile> byFile;  // by file id
  std::u16string fileTexts;   // the names of byFile
  size_t filesHeld = 0;       // entries of byFile in use
  std::vector<uint32_t> ordered;  // the ranked entries in key order
  std::vector<uint32_t> fresh;    // entries made since the last ranking
  // Every file kept with a rank, by rank then id: made when a walk asks,
  // dropped when a file's rank changes. Beside it the stretches of it whose
  // files share a rank (two or more), and a bit per id for the files in them.
  std::vector<uint32_t> filesInOrder;
  std::vector<std::pair<uint32_t, uint32_t>> sharedRanks;
  std::vector<uint64_t> inSharedRank;
  bool filesInOrderMade = false;
  // Work arrays of Order, used under the lock.
  std::vector<uint32_t> ranks, positionOf, walked;
  std::vector<uint64_t> records, buffer, listed;
  std::vector<std::pair<size_t, size_t>> runs;
  // The copy of names the round's comparisons were made against; a round
  // without one compares every name.
  std::weak_ptr<const void> source;
  uint32_t round = 1;
  // A bit per file whose name was compared in this round (checked ==
  // round): a set of files is known to be current by words of it.
  std::vector<uint64_t> checkedBits;
  // CurrentRanks' array: dropped (never changed) when a file's rank or
  // its being current changes, made again when next asked.
  std::shared_ptr<const SRanksById> ranksById;

  void MarkChecked(UINT id) {
    if (ranksById) ranksById.reset();
    if (id / 64 >= checkedBits.size()) checkedBits.resize(byFile.size() / 64 + 1, 0);
    checkedBits[id / 64] |= uint64_t{1} << (id % 64);
  }

  // A round of its own unless the names come from the same living copy.
  void BeginRound(const std::shared_ptr<const void>& names) {
    const std::shared_ptr<const void> last = source.lock();
    if (names && last == names) return;
    source = names;
    ranksById.reset();
    std::fill(checkedBits.begin(), checkedBits.end(), 0);
    if (++round == 0) {  // after four thousand million rounds
      for (SFile& file : byFile) file.checked = 0;
      round = 1;
    }
  }

  void Reset() {
    slots.clear();
    textBlocks.clear();
    blockSize = blockUsed = 0;
    names.clear();
    keyBytes.clear();
    byFile.clear();
    fileTexts.clear();
    filesHeld = 0;
    ordered.clear();
    fresh.clear();
    source.reset();
    checkedBits.clear();
    filesInOrder.clear();
    filesInOrderMade = false;
    ranksById.reset();
  }

  // Old names of renamed files and names no file holds any more are let go
  // by starting afresh once they could be as many as the files.
  bool Overgrown(size_t files) const {
    const size_t held = std::max(filesHeld, files);
    return names.size() > 2 * held + kSorterNameKeysSpare || fileTexts.size() > 64 * held + 64 * kSorterNameKeysSpare;
  }

  std::string_view KeyOf(uint32_t entry) const {
    return std::string_view(keyBytes).substr(names[entry].keyStart, names[entry].keyLength);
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
      MarkChecked(id);
    }
    rank = file.rank;
    return true;
  }

  // The entry of a name, made when the table lacks it; false where the
  // name has no key.
  bool EntryOf(std::u16string_view name, const FMakeKey& make, size_t& made, uint32_t& entry) {
    const size_t hash = SorterNameKeysHash()(name);
    if (Find(name, hash, entry)) return true;
    const size_t start = keyBytes.size();
    if (!make(name, keyBytes) || keyBytes.size() - start >= UINT32_MAX) {
      keyBytes.resize(start);
      return false;
    }
    entry = static_cast<uint32_t>(names.size());
    names.push_back({KeepText(name), hash, start, static_cast<uint32_t>(keyBytes.size() - start),
                     kSorterNameKeysUnranked});
    if (names.size() * 2 > slots.size()) {
      slots.assign(std::max<size_t>(kSorterNameKeysSlots, slots.size() * 2), 0);
      for (uint32_t e = 0; e < names.size(); ++e) Place(e);
    } else {
      Place(entry);
    }
    fresh.push_back(entry);
    ++made;
    return true;
  }

  bool Find(std::u16string_view text, size_t hash, uint32_t& entry) const {
    if (slots.empty()) return false;
    const size_t mask = slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      const uint32_t held = slots[at];
      if (held == 0) return false;
      if (names[held - 1].hash == hash && names[held - 1].text == text) {
        entry = held - 1;
        return true;
      }
    }
  }

  // The entry of a name kept (the list's names all are): by the file where
  // it is remembered, else by its text.
  uint32_t EntryKept(UINT id, std::u16string_view text) const {
    if (id < byFile.size() && byFile[id].entry != 0 && FileText(byFile[id]) == text) return byFile[id].entry - 1;
    uint32_t entry = 0;
    Find(text, SorterNameKeysHash()(text), entry);
    return entry;
  }

  void Place(uint32_t entry) {
    const size_t mask = slots.size() - 1;
    size_t at = names[entry].hash & mask;
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = entry + 1;
  }

  std::u16string_view KeepText(std::u16string_view text) {
    if (blockUsed + text.size() > blockSize) {
      blockSize = std::max(kSorterNameKeysTextBlock, text.size());
      textBlocks.push_back(std::make_unique<char16_t[]>(blockSize));
      blockUsed = 0;
    }
    char16_t* at = textBlocks.back().get() + blockUsed;
    std::copy(text.begin(), text.end(), at);
    blockUsed += text.size();
    return std::u16string_view(at, text.size());
  }

  void Remember(UINT id, std::u16string_view name, uint32_t entry) {
    if (id >= byFile.size() || fileTexts.size() + name.size() >= UINT32_MAX) return;
    SFile& file = byFile[id];
    filesHeld += file.entry == 0;
    filesInOrderMade = false;
    file.entry = entry + 1;
    file.rank = names[entry].rank;  // a fresh entry's is set when it is ranked
    file.textStart = static_cast<uint32_t>(fileTexts.size());
    file.textLength = static_cast<uint32_t>(name.size());
    file.checked = round;
    MarkChecked(id);
    fileTexts.append(name);
  }

  // The fresh entries put in their places among the ranked ones, and every
  // entry ranked again: a merge, so that a few new names cost little. True
  // when the ranks changed.
  bool Rank() {
    if (fresh.empty()) return false;
    const auto keyOf = [this](uint32_t entry) { return KeyOf(entry); };
    const auto byKey = [this](uint32_t a, uint32_t b) { return KeyOf(a) < KeyOf(b); };
    SorterNameKeysSort(fresh.data(), fresh.size(), keyOf);
    std::vector<uint32_t> merged;
    merged.reserve(ordered.size() + fresh.size());
    std::merge(ordered.begin(), ordered.end(), fresh.begin(), fresh.end(), std::back_inserter(merged), byKey);
    ordered.swap(merged);
    fresh.clear();
    uint32_t rank = 0;
    for (size_t i = 0; i < ordered.size(); ++i) {
      if (i > 0 && KeyOf(ordered[i]) != KeyOf(ordered[i - 1])) ++rank;
      names[ordered[i]].rank = rank;
    }
    for (SFile& file : byFile)
      if (file.entry) file.rank = names[file.entry - 1].rank;
    filesInOrderMade = false;
    ranksById.reset();
    return true;
  }

  // The current files' ranks by id, made once for the ranks as they stand.
  std::shared_ptr<const SRanksById> RanksById() {
    if (ranksById) return ranksById;
    auto made = std::make_shared<SRanksById>();
    const size_t n = byFile.size();
    made->ranks.assign(n, kSorterNameKeysUnranked);
    made->risingFrom.resize(n);
    made->fallingFrom.resize(n);
    uint32_t* rank = made->ranks.data();
    for (size_t id = 0; id < n; ++id)
      if (const SFile& file = byFile[id]; file.entry != 0 && file.checked == round) rank[id] = file.rank;
    for (size_t id = 0; id < n; ++id) {
      const auto at = static_cast<uint32_t>(id);
      const bool here = rank[id] != kSorterNameKeysUnranked;
      const bool before = id > 0 && here && rank[id - 1] != kSorterNameKeysUnranked;
      made->risingFrom[id] = !here ? at + 1 : before && rank[id - 1] <= rank[id] ? made->risingFrom[id - 1] : at;
      made->fallingFrom[id] = !here ? at + 1 : before && rank[id - 1] >= rank[id] ? made->fallingFrom[id - 1] : at;
    }
    ranksById = std::move(made);
    return ranksById;
  }

  bool Ranked(const SFile& file) const { return file.entry != 0 && file.rank != kSorterNameKeysUnranked; }

  // The files by rank then id, by counting, with the stretches of shared ranks.
  void MakeFilesInOrder() {
    if (filesInOrderMade) return;
    uint32_t top = 0;
    for (const SFile& file : byFile)
      if (Ranked(file)) top = std::max(top, file.rank + 1);
    std::vector<uint32_t> starts(static_cast<size_t>(top) + 1, 0);
    for (const SFile& file : byFile)
      if (Ranked(file)) ++starts[file.rank + 1];
    for (uint32_t r = 0; r < top; ++r) starts[r + 1] += starts[r];
    filesInOrder.resize(starts[top]);
    sharedRanks.clear();
    inSharedRank.assign(byFile.size() / 64 + 1, 0);
    for (uint32_t r = 0; r < top; ++r)
      if (starts[r + 1] - starts[r] > 1) sharedRanks.emplace_back(starts[r], starts[r + 1]);
    for (size_t id = 0; id < byFile.size(); ++id)
      if (Ranked(byFile[id])) filesInOrder[starts[byFile[id].rank]++] = static_cast<uint32_t>(id);
    for (const auto& [from, to] : sharedRanks)
      for (uint32_t k = from; k < to; ++k) inSharedRank[filesInOrder[k] / 64] |= uint64_t{1} << (filesInOrder[k] % 64);
    filesInOrderMade = true;
  }

  // The listed files of filesInOrder[from, to) appended to out at taken: one
  // pass testing each against the list's bits, every file written and only
  // a listed one kept (out holds one more than the list).
  void TakeListed(uint32_t from, uint32_t to, UINT* out, size_t& taken) const {
    const uint32_t* order = filesInOrder.data();
    const uint64_t* bits = listed.data();
    size_t at = taken;
    for (uint32_t k = from; k < to; ++k) {
      const uint32_t id = order[k];
      out[at] = id;
      at += (bits[id / 64] >> (id % 64)) & 1u;
    }
    taken = at;
  }

  // The list's files in the order of their names, ties in list order, by a
  // walk along the files in order testing each against a bit per id; false
  // where the list names a file twice or one the order lacks (the caller
  // sorts the ranks then).
  bool WalkFiles(const std::vector<UINT>& ids, bool descending, std::vector<UINT>& out) {
    const size_t files = byFile.size();
    listed.assign(files / 64 + 1, 0);
    for (const UINT id : ids) {
      if (id >= files) return false;
      uint64_t& word = listed[id / 64];
      const uint64_t bit = uint64_t{1} << (id % 64);
      if ((word & bit) != 0) return false;
      word |= bit;
    }
    return WalkListed(ids.size(), &ids, descending, out);
  }

  // The walk over the n files of listed; ties put in the order of ids
  // where given, else left in id order (a list in id order has them so).
  bool WalkListed(size_t n, const std::vector<UINT>* ids, bool descending, std::vector<UINT>& out) {
    const size_t files = byFile.size();
    MakeFilesInOrder();
    runs.clear();
    // A set (no ids) holds only files of the order: as many are all of it, in its order.
    if (!ids && n == filesInOrder.size()) {
      out.assign(filesInOrder.begin(), filesInOrder.end());
      runs.assign(sharedRanks.begin(), sharedRanks.end());
      if (descending) TurnRound(out);
      return true;
    }
    out.resize(n + 1);
    size_t taken = 0;
    uint32_t cursor = 0;
    // Files of one rank come by id: the list's of each such stretch are put in list order afterwards.
    for (const auto& [from, to] : sharedRanks) {
      TakeListed(cursor, from, out.data(), taken);
      const size_t before = taken;
      TakeListed(from, to, out.data(), taken);
      if (taken - before > 1) runs.emplace_back(before, taken);
      cursor = to;
    }
    TakeListed(cursor, static_cast<uint32_t>(filesInOrder.size()), out.data(), taken);
    out.resize(n);
    if (taken != n) return false;
    if (!runs.empty() && ids) {
      positionOf.resize(files);
      for (size_t i = 0; i < n; ++i)
        if (const UINT id = (*ids)[i]; ((inSharedRank[id / 64] >> (id % 64)) & 1u) != 0)
          positionOf[id] = static_cast<uint32_t>(i);
      for (const auto& [from, to] : runs)
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(from), out.begin() + static_cast<std::ptrdiff_t>(to),
                  [this](UINT a, UINT b) { return positionOf[a] < positionOf[b]; });
    }
    if (descending) TurnRound(out);
    return true;
  }

  // Descending: the whole turned round, the stretches of runs (ties) back in their order.
  void TurnRound(std::vector<UINT>& out) const {
    const size_t n = out.size();
    std::reverse(out.begin(), out.end());
    for (const auto& [from, to] : runs)
      std::reverse(out.begin() + static_cast<std::ptrdiff_t>(n - to), out.begin() + static_cast<std::ptrdiff_t>(n - from));
  }

  // Whether every file of the set (words of a bit per id) has its name
  // compared in this round and a rank: then its entry holds its rank as
  // the name is now, and nothing is read a file.
  bool SetIsCurrent(const uint64_t* words, size_t count) const {
    if (!fresh.empty()) return false;
    for (size_t w = 0; w < count; ++w) {
      const uint64_t checked = w < checkedBits.size() ? checkedBits[w] : 0;
      if ((words[w] & ~checked) != 0) return false;
    }
    return true;
  }

  // The same as positions in the list.
  bool Walk(const std::vector<UINT>& ids, bool descending, std::vector<uint32_t>& positions) {
    if (!WalkFiles(ids, descending, walked)) return false;
    positionOf.resize(byFile.size());
    for (size_t i = 0; i < ids.size(); ++i) positionOf[ids[i]] = static_cast<uint32_t>(i);
    positions.resize(walked.size());
    for (size_t k = 0; k < walked.size(); ++k) positions[k] = positionOf[walked[k]];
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
  bool kept = false;
  return RanksOf(TableOf(kind), ids, name, make, names, ranks, kept);
}

bool CRKSorterNameKeys::RanksWhenKeyed(const SKind& kind, const std::vector<UINT>& ids, const FName& name,
                                       const FMakeKey& make, const std::shared_ptr<const void>& names,
                                       std::vector<uint32_t>& ranks) {
  std::lock_guard<std::mutex> hold(m_lock);
  STable& table = TableOf(kind);
  // A sample of a thousand files tells: a list either comes after a sort of
  // the same files or mostly not.
  const size_t step = std::max<size_t>(1, ids.size() / 1024);
  size_t unkeyed = 0, looked = 0;
  for (size_t i = 0; i < ids.size(); i += step, ++looked)
    unkeyed += ids[i] >= table.byFile.size() || table.byFile[ids[i]].entry == 0;
  if (unkeyed * kSorterNameKeysRankShare > looked) return false;
  bool kept = false;
  return RanksOf(table, ids, name, make, names, ranks, kept);
}

bool CRKSorterNameKeys::Order(const SKind& kind, const std::vector<UINT>& ids, const FName& name,
                              const FMakeKey& make, const std::shared_ptr<const void>& names, bool descending,
                              std::vector<uint32_t>& positions) {
  return OrderOf(kind, ids, name, make, names, descending, &positions, nullptr);
}

bool CRKSorterNameKeys::OrderFiles(const SKind& kind, const std::vector<UINT>& ids, const FName& name,
                                   const FMakeKey& make, const std::shared_ptr<const void>& names, bool descending,
                                   std::vector<UINT>& ordered) {
  return OrderOf(kind, ids, name, make, names, descending, nullptr, &ordered);
}

bool CRKSorterNameKeys::OrderKnownSet(const SKind& kind, const BYTE* bits, size_t bytes, size_t members,
                                      const std::shared_ptr<const void>& names, bool descending,
                                      std::vector<UINT>& ordered) {
  if (!names || members == 0 || !bits) return false;
  std::lock_guard<std::mutex> hold(m_lock);
  STable& table = TableOf(kind);
  // What the listed order would do first: a table started afresh has no file current.
  if (table.Overgrown(members)) return false;
  table.BeginRound(names);
  if (members * kSorterNameKeysWalkShare < table.byFile.size()) return false;
  // The set's words as the walk reads them; a member past the kept files is not current.
  const size_t words = (bytes + 7) / 8;
  std::vector<uint64_t>& listed = table.listed;
  listed.assign(std::max(words, table.byFile.size() / 64 + 1), 0);
  std::memcpy(listed.data(), bits, bytes);
  if (!table.SetIsCurrent(listed.data(), listed.size())) return false;
  listed.resize(table.byFile.size() / 64 + 1);
  return table.WalkListed(members, nullptr, descending, ordered);
}

std::shared_ptr<const CRKSorterNameKeys::SRanksById> CRKSorterNameKeys::CurrentRanks(
    const SKind& kind, const std::shared_ptr<const void>& names) {
  if (!names) return nullptr;
  std::lock_guard<std::mutex> hold(m_lock);
  STable& table = TableOf(kind);
  // The next ranking starts the table afresh: its ranks now are not those a list would get.
  if (table.Overgrown(0)) return nullptr;
  table.BeginRound(names);
  // Keys made since the last ranking (a first load's many small groups)
  // are ranked now: the array would leave their files out at every load.
  table.Rank();
  return table.RanksById();
}

bool CRKSorterNameKeys::OrderOf(const SKind& kind, const std::vector<UINT>& ids, const FName& name,
                                const FMakeKey& make, const std::shared_ptr<const void>& names, bool descending,
                                std::vector<uint32_t>* positions, std::vector<UINT>* files) {
  std::lock_guard<std::mutex> hold(m_lock);
  STable& table = TableOf(kind);
  bool kept = false;
  if (!RanksOf(table, ids, name, make, names, table.ranks, kept)) return false;
  // The walk costs every kept file, the sort of ranks a few passes over the list.
  if (kept && ids.size() * kSorterNameKeysWalkShare >= table.byFile.size() &&
      (positions ? table.Walk(ids, descending, *positions) : table.WalkFiles(ids, descending, *files)))
    return true;
  SorterNameKeysOrderByRanks(table.ranks, descending, table.records, table.buffer);
  const size_t n = ids.size();
  if (positions) {
    positions->resize(n);
    for (size_t i = 0; i < n; ++i) (*positions)[i] = static_cast<uint32_t>(table.records[i]);
  } else {
    files->resize(n);
    for (size_t i = 0; i < n; ++i) (*files)[i] = ids[static_cast<uint32_t>(table.records[i])];
  }
  return true;
}

bool CRKSorterNameKeys::RanksOf(STable& table, const std::vector<UINT>& ids, const FName& name, const FMakeKey& make,
                                const std::shared_ptr<const void>& names, std::vector<uint32_t>& ranks, bool& kept) {
  kept = false;
  if (table.Overgrown(ids.size())) table.Reset();
  table.BeginRound(names);
  const size_t maxId = ids.empty() ? 0 : *std::max_element(ids.begin(), ids.end());
  if (maxId >= table.byFile.size() &&
      maxId <= std::max(4 * ids.size(), 2 * table.byFile.size()) + kSorterNameKeysIdSlack)
    table.byFile.resize(maxId + 1);
  // The kept ranks; a name keyed since the last ranking has none yet.
  ranks.resize(ids.size());
  bool waiting = false;
  // A file whose name was compared in this round is read from its entry alone.
  const STable::SFile* files = table.byFile.data();
  const size_t fileCount = table.byFile.size();
  const uint32_t round = table.round;
  const UINT* listed = ids.data();
  uint32_t* out = ranks.data();
  const size_t n = ids.size();
  for (size_t i = 0; i < n; ++i) {
    // Most files: a read of their entry (no branch on the rank).
    if (const UINT id = listed[i]; id < fileCount) {
      const STable::SFile& file = files[id];
      if (file.entry != 0 && file.checked == round) {
        out[i] = file.rank;
        waiting |= file.rank == kSorterNameKeysUnranked;
        continue;
      }
    }
    if (!table.Unchanged(ids[i], name, i, ranks[i])) {
      const std::u16string_view text = name(i);
      uint32_t entry = 0;
      if (!table.EntryOf(text, make, m_keysMade, entry)) return false;
      table.Remember(ids[i], text, entry);
      ranks[i] = table.names[entry].rank;
    }
    waiting = waiting || ranks[i] == kSorterNameKeysUnranked;
  }
  kept = !waiting;
  if (!waiting) return true;
  const size_t ranked = table.ordered.size();
  if (table.fresh.size() * kSorterNameKeysRankShare >= ranked || ids.size() * kSorterNameKeysRankShare >= ranked) {
    table.Rank();
    for (size_t i = 0; i < ids.size(); ++i) ranks[i] = table.names[table.EntryKept(ids[i], name(i))].rank;
    kept = true;
    return true;
  }
  // The list's own ranks: its names by their keys alone.
  std::vector<uint32_t> entryOf(ids.size()), order(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    entryOf[i] = table.EntryKept(ids[i], name(i));
    order[i] = static_cast<uint32_t>(i);
  }
  const auto keyOf = [&](uint32_t i) { return table.KeyOf(entryOf[i]); };
  SorterNameKeysSort(order.data(), order.size(), keyOf);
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
