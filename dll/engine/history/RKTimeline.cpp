#include "engine/history/RKTimeline.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <immintrin.h>
#include <vector>

#include "base/RKFile.h"
#include "base/VXNLS.h"
#include "win32/CrtStrftime.h"

namespace {

constexpr WORD kTimelineNodeVersion = 2;

// The date through the run time's strftime; empty for a date that is not valid.
CString TimelineFormatDate(const COleDateTime& date, const char16_t* format) {
  if (date.GetStatus() != COleDateTime::valid) return CString();
  std::tm t{};
  t.tm_year = date.GetYear() - 1900;
  t.tm_mon = date.GetMonth() - 1;
  t.tm_mday = date.GetDay();
  t.tm_wday = date.GetDayOfWeek() - 1;
  t.tm_yday = date.GetDayOfYear() - 1;
  char16_t buffer[128] = {};
  if (wcsftime(buffer, 128, format, &t) == 0) return CString();
  return CString(buffer);
}

CString TimelineNumber(int value) {
  CString text;
  text.Format(u"%d", value);
  return text;
}

// The sub-tree's sets that hold files, parents before children.
void TimelineNodeFilledSets(const CRKTimelineNode& node, std::vector<const CBitVector*>& sets) {
  if (!node.Data().files.IsEmpty()) sets.push_back(&node.Data().files);
  for (const VXGroupBase* child : node.Children()) TimelineNodeFilledSets(*static_cast<const CRKTimelineNode*>(child), sets);
}

// Word k of the set (eight bytes, bit 0 first).
uint64_t TimelineWord(const BYTE* list, size_t k) {
  uint64_t word;
  std::memcpy(&word, list + k * 8, 8);
  return word;
}

// The ids of one word's bits into ids from n on, never beyond count.
inline void TimelineWriteWord(uint64_t word, UINT base, size_t count, UINT* ids, size_t& n) {
  for (; word != 0 && n < count; word &= word - 1) ids[n++] = base + static_cast<UINT>(__builtin_ctzll(word));
}

// Words [from, to) of the set, empty 32-byte blocks stepped over (a day's
// few files in a long set leave many), until count ids are written.
void TimelineWriteWords(const BYTE* list, size_t from, size_t to, size_t count, UINT* ids, size_t& n) {
  size_t k = from;
  for (; k + 4 <= to && n < count; k += 4) {
    const uint64_t a = TimelineWord(list, k), b = TimelineWord(list, k + 1), c = TimelineWord(list, k + 2),
                   d = TimelineWord(list, k + 3);
    if ((a | b | c | d) == 0) continue;
    const UINT base = static_cast<UINT>(k * 64);
    TimelineWriteWord(a, base, count, ids, n);
    TimelineWriteWord(b, base + 64, count, ids, n);
    TimelineWriteWord(c, base + 128, count, ids, n);
    TimelineWriteWord(d, base + 192, count, ids, n);
  }
  for (; k < to && n < count; ++k) TimelineWriteWord(TimelineWord(list, k), static_cast<UINT>(k * 64), count, ids, n);
}

// ids has room for count; the walk ends at the count's last member. The
// number written.
size_t TimelineWriteIdsPlain(const BYTE* list, size_t bytes, size_t count, UINT* ids) {
  const size_t words = bytes / 8;
  size_t n = 0;
  TimelineWriteWords(list, 0, words, count, ids, n);
  if (words * 8 < bytes && n < count) {
    uint32_t last;
    std::memcpy(&last, list + words * 8, 4);
    TimelineWriteWord(last, static_cast<UINT>(words * 64), count, ids, n);
  }
  return n;
}

// The same four words at a time with 256-bit registers, for a set thinner
// than one member in two words (a day's files spread over the year's ids):
// a block without a member costs one test, and of the others only the
// words that hold members are read again.
__attribute__((target("avx2,bmi,popcnt"))) size_t TimelineWriteIdsHalf(const BYTE* list, size_t bytes, size_t count,
                                                                       UINT* ids) {
  const size_t words = bytes / 8;
  const __m256i zero = _mm256_setzero_si256();
  size_t n = 0, k = 0;
  for (; k + 4 <= words && n < count; k += 4) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(list + k * 8));
    if (_mm256_testz_si256(block, block)) continue;
    const int empty = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(block, zero)));
    for (unsigned live = ~static_cast<unsigned>(empty) & 0xFu; live != 0; live &= live - 1) {
      const size_t word = k + static_cast<size_t>(__builtin_ctz(live));
      TimelineWriteWord(TimelineWord(list, word), static_cast<UINT>(word * 64), count, ids, n);
    }
  }
  // The registers' upper halves cleared, or the plain code after this runs
  // slowed for a while (the compiler leaves them set in a function of its own target).
  _mm256_zeroupper();
  TimelineWriteWords(list, k, words, count, ids, n);
  if (words * 8 < bytes && n < count) {
    uint32_t last;
    std::memcpy(&last, list + words * 8, 4);
    TimelineWriteWord(last, static_cast<UINT>(words * 64), count, ids, n);
  }
  return n;
}

// Without the 512-bit instructions: a thin set four words at a time where
// the processor has 256-bit registers, any other word by word.
size_t TimelineWriteIdsNarrow(const BYTE* list, size_t bytes, size_t count, UINT* ids) {
  static const bool half = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                           __builtin_cpu_supports("popcnt");
  if (half && count * 2 < bytes / 8) return TimelineWriteIdsHalf(list, bytes, count, ids);
  return TimelineWriteIdsPlain(list, bytes, count, ids);
}

constexpr int kTimelineWideRoom = 16;  // ids the wide walk may write beyond the count

// Sixteen byte places widened to ids from base.
__attribute__((target("avx512f"))) inline __m512i TimelineWidened(__m512i base, __m128i places) {
  return _mm512_add_epi32(base, _mm512_maskz_cvtepu8_epi32(0xFFFF, places));
}

// One word's ids, however many bits it holds, in one step: the places of
// its bits packed as bytes by the word itself as the mask, widened and
// stored sixteen wide (hence the room); the rare word of more goes on.
__attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt"))) inline void TimelineWriteWordWide(
    uint64_t word, UINT base, const __m512i& places, size_t count, UINT* ids, size_t& n) {
  const size_t bits = static_cast<size_t>(__builtin_popcountll(word));
  if (n + bits > count) return TimelineWriteWord(word, base, count, ids, n);  // a set whose count is wrong
  const __m512i packed = _mm512_maskz_compress_epi8(static_cast<__mmask64>(word), places);
  const __m512i at = _mm512_set1_epi32(static_cast<int>(base));
  _mm512_storeu_si512(ids + n, TimelineWidened(at, _mm512_maskz_extracti32x4_epi32(0xF, packed, 0)));
  if (bits > 16) {
    _mm512_storeu_si512(ids + n + 16, TimelineWidened(at, _mm512_maskz_extracti32x4_epi32(0xF, packed, 1)));
    if (bits > 32) _mm512_storeu_si512(ids + n + 32, TimelineWidened(at, _mm512_maskz_extracti32x4_epi32(0xF, packed, 2)));
    if (bits > 48) _mm512_storeu_si512(ids + n + 48, TimelineWidened(at, _mm512_maskz_extracti32x4_epi32(0xF, packed, 3)));
  }
  n += bits;
}

// The same eight words at a time. A block whose words hold at most one bit
// each (a day's files spread thinly over the year's ids) gives its ids in
// one step with no guess per word: each word's lowest bit's place, the
// places of the words that have one packed and stored eight wide, the count
// moved by how many there were. A block with a word of more bits (a month,
// a year) goes word by word, each word in one step.
__attribute__((target("avx512f,avx512cd,avx512bw,avx512vbmi2,popcnt"))) size_t TimelineWriteIdsWide(
    const BYTE* list, size_t bytes, size_t count, UINT* ids) {
  const size_t blocks = bytes / 64;
  const __m512i lanes = _mm512_set_epi64(448, 384, 320, 256, 192, 128, 64, 0);
  const __m512i last = _mm512_set1_epi64(63), one = _mm512_set1_epi64(1), zero = _mm512_setzero_si512();
  alignas(64) static constexpr uint8_t kBytePlaces[64] = {
      0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
      22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
      44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
  const __m512i bytePlaces = _mm512_load_si512(kBytePlaces);
  size_t n = 0, k = 0;
  for (; k < blocks && n < count; ++k) {
    const __m512i words = _mm512_loadu_si512(list + k * 64);
    const __mmask8 live = _mm512_test_epi64_mask(words, words);
    if (live == 0) continue;
    if (_mm512_test_epi64_mask(words, _mm512_sub_epi64(words, one)) != 0) {
      for (size_t w = k * 8; w < k * 8 + 8; ++w)
        TimelineWriteWordWide(TimelineWord(list, w), static_cast<UINT>(w * 64), bytePlaces, count, ids, n);
      continue;
    }
    const __m512i lowest = _mm512_and_si512(words, _mm512_sub_epi64(zero, words));
    const __m512i places = _mm512_add_epi64(_mm512_add_epi64(lanes, _mm512_set1_epi64(static_cast<long long>(k * 512))),
                                            _mm512_sub_epi64(last, _mm512_lzcnt_epi64(lowest)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(ids + n),
                        _mm512_mask_cvtepi64_epi32(_mm256_setzero_si256(), 0xFF, _mm512_maskz_compress_epi64(live, places)));
    n += static_cast<size_t>(__builtin_popcount(live));
  }
  // The registers' upper halves cleared, or the plain code after this runs
  // slowed for a while (the compiler leaves them set in a function of its own target).
  _mm256_zeroupper();
  n = std::min(n, count);
  const size_t words = bytes / 8;
  TimelineWriteWords(list, blocks * 8, words, count, ids, n);
  if (words * 8 < bytes && n < count) {
    uint32_t tail;
    std::memcpy(&tail, list + words * 8, 4);
    TimelineWriteWord(tail, static_cast<UINT>(words * 64), count, ids, n);
  }
  return n;
}

using TimelineWriteIds = size_t (*)(const BYTE*, size_t, size_t, UINT*);

TimelineWriteIds TimelineChooseWriteIds() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vbmi2"))
    return TimelineWriteIdsWide;
  return TimelineWriteIdsNarrow;
}

TimelineWriteIds TimelineChosenWriteIds() {
  static const TimelineWriteIds write = TimelineChooseWriteIds();
  return write;
}

void TimelineAppendIds(const CBitVector& files, TimelineWriteIds write, std::vector<UINT>& out) {
  const size_t count = files.Count();
  if (count == 0 || files.GetList() == nullptr) return;
  const size_t from = out.size();
  out.resize(from + count + kTimelineWideRoom);
  out.resize(from + write(files.GetList(), files.BufferSize(), count, out.data() + from));
}

}  // namespace

// ---- node

bool CRKTimelineNode::SKey::operator<(const SKey& other) const {
  if (type != other.type) return type < other.type;
  if (year != other.year) return year < other.year;
  const int mine = type == eWeek ? week : value;
  const int theirs = other.type == eWeek ? other.week : other.value;
  if (mine != theirs) return mine < theirs;
  return month < other.month;
}

CRKTimelineNode::CRKTimelineNode(CRKTimeline* timeline) : m_timeline(timeline) {}

CRKTimelineNode::CRKTimelineNode(const CRKTimelineNode& other)
    : VXGroupBase(other), m_timeline(other.m_timeline), m_data(other.m_data) {}

CRKTimelineNode::~CRKTimelineNode() = default;

VXGroupBase* CRKTimelineNode::Clone() const { return new CRKTimelineNode(*this); }

CRKTimelineNode* CRKTimelineNode::CreateInstance() const { return new CRKTimelineNode(m_timeline); }

CRKTimelineNode& CRKTimelineNode::operator=(const CRKTimelineNode& other) {
  if (this != &other) {
    m_timeline = other.m_timeline;
    m_data = other.m_data;
  }
  return *this;
}

CString CRKTimelineNode::GetName() const {
  std::unique_ptr<VXCriticalSectionLock> lock;
  if (m_timeline) lock = std::make_unique<VXCriticalSectionLock>(&m_timeline->Data().lock);
  const SKey& key = m_data.key;
  switch (key.type) {
    case eYear:
    case eHalfYear:
    case eQuarter:
    case eWeek:
      return TimelineNumber(key.value);
    case eMonth:
      return TimelineFormatDate(COleDateTime(key.year, key.value, 1, 0, 0, 0), u"%B");
    case eDay: {
      COleDateTime day(key.year, 1, 1, 0, 0, 0);
      if (day.GetStatus() == COleDateTime::valid) day = COleDateTime(DATE(day) + (key.value - 1));
      return TimelineFormatDate(day, u"%d %A");
    }
    default:
      return CString();
  }
}

void CRKTimelineNode::SortChildren(bool recursive) {
  std::unique_ptr<VXCriticalSectionLock> lock;
  if (m_timeline) lock = std::make_unique<VXCriticalSectionLock>(&m_timeline->Data().lock);
  std::stable_sort(m_Children.begin(), m_Children.end(), [](const VXGroupBase* a, const VXGroupBase* b) {
    return *static_cast<const CRKTimelineNode*>(a) < *static_cast<const CRKTimelineNode*>(b);
  });
  if (recursive)
    for (VXGroupBase* child : m_Children) static_cast<CRKTimelineNode*>(child)->SortChildren(true);
}

void CRKTimelineNode::Calculate(CBitVector& out) const {
  std::unique_ptr<VXCriticalSectionLock> lock;
  if (m_timeline) lock = std::make_unique<VXCriticalSectionLock>(&m_timeline->Data().lock);
  out.Reset();
  InnerCalculate(out);
}

// The output grows once to the largest set: or-ed in one by one, each
// larger day would copy it afresh.
void CRKTimelineNode::InnerCalculate(CBitVector& out) const {
  std::vector<const CBitVector*> sets;
  TimelineNodeFilledSets(*this, sets);
  UINT size = out.Size();
  for (const CBitVector* set : sets) size = std::max(size, set->Size());
  if (size > out.Size()) out.Resize(size);
  for (const CBitVector* set : sets) out |= *set;
}

void CRKTimelineNode::AppendIds(const CBitVector& files, std::vector<UINT>& out) {
  TimelineAppendIds(files, TimelineChosenWriteIds(), out);
}

bool CRKTimelineNode::AppendsIdsWide() { return TimelineChosenWriteIds() == TimelineWriteIdsWide; }

void CRKTimelineNode::AppendIdsNarrow(const CBitVector& files, std::vector<UINT>& out) {
  TimelineAppendIds(files, TimelineWriteIdsNarrow, out);
}

bool CRKTimelineNode::DetachChild(CRKTimelineNode* child) {
  auto found = std::find(m_Children.begin(), m_Children.end(), child);
  if (found == m_Children.end()) return false;
  m_Children.erase(found);
  for (auto entry = m_ChildIndex.begin(); entry != m_ChildIndex.end();) {
    if (entry->second == child)
      entry = m_ChildIndex.erase(entry);
    else
      ++entry;
  }
  child->m_pParent = nullptr;
  return true;
}

void CRKTimelineNode::PartDT(const COleDateTime& date, bool sundayFirst, SDTParts& parts) {
  parts = SDTParts();
  parts.year = date.GetYear();
  parts.month = date.GetMonth();
  parts.halfyear = parts.month < 7 ? 1 : 2;
  parts.quarter = (parts.month - 1) / 3 + 1;
  // strftime's %U and %W: weeks begin on Sunday or Monday, days before the
  // first such day are in week 0.
  if (date.GetStatus() == COleDateTime::valid) {
    const int yday = date.GetDayOfYear() - 1;
    const int wday = date.GetDayOfWeek() - 1;
    parts.week = (yday + 7 - (sundayFirst ? wday : (wday + 6) % 7)) / 7;
  }
  parts.isoweek = VXNLS::GetISO8601Week(date);
  parts.day = date.GetDay();
  parts.dayofyear = date.GetDayOfYear();
  parts.dayofweek = date.GetDayOfWeek();
}

bool CRKTimelineNode::Store(CRKFile* file) const {
  const SKey& key = m_data.key;
  *file << kTimelineNodeVersion << m_nID << m_strName << m_strDesc << key.type << key.year << key.value << key.month
        << m_data.reserved << m_data.icon << m_data.comment << m_data.files << key.week;
  return true;
}

bool CRKTimelineNode::Load(CRKFile* file) {
  WORD version = 0;
  SKey& key = m_data.key;
  *file >> version >> m_nID >> m_strName >> m_strDesc >> key.type >> key.year >> key.value >> key.month >>
      m_data.reserved >> m_data.icon >> m_data.comment >> m_data.files;
  if (version >= 2)
    *file >> key.week;
  else
    key.week = key.type == eWeek ? key.value : 0;
  return true;
}

// ---- timeline

CRKTimeline::CRKTimeline(CRKEngine5* engine) {
  m_data.engine = engine;
  m_data.root = std::make_unique<CRKTimelineNode>(this);
  ListenToTransactions();
}

CRKTimeline::~CRKTimeline() {
  StopLoad();
  StopListening();
  // The maps point into the tree: they go first.
  m_data.nodesByKey.clear();
  m_data.nodesById.clear();
  m_data.root.reset();
}

void CRKTimeline::Close() {
  // A load behind the opening ends first: it fills the tree emptied here.
  StopLoad();
  // Readers on other threads walk the tree under the lock.
  VXCriticalSectionLock lock(&m_data.lock);
  DropHeld();
  m_data.nodesByKey.clear();
  m_data.nodesById.clear();
  m_data.root->ClearChildren();
}

CRKTimelineNode* CRKTimeline::GetNode(const CRKTimelineNode::SKey& key) {
  VXCriticalSectionLock lock(&m_data.lock);
  auto found = m_data.nodesByKey.find(key);
  return found == m_data.nodesByKey.end() ? nullptr : found->second;
}

CRKTimelineNode* CRKTimeline::GetNode(int nodeId) {
  VXCriticalSectionLock lock(&m_data.lock);
  if (nodeId == 0) return m_data.root.get();
  auto found = m_data.nodesById.find(nodeId);
  return found == m_data.nodesById.end() ? nullptr : found->second;
}

bool CRKTimeline::GetNodeFiles(int nodeId, CBitVector& out) {
  VXCriticalSectionLock lock(&m_data.lock);
  out.Reset();
  const CRKTimelineNode* node = GetNode(nodeId);
  if (!node) return false;
  node->InnerCalculate(out);
  return true;
}

bool CRKTimeline::GetNodeChildren(int nodeId, std::vector<UINT>& out, bool recursive) {
  VXCriticalSectionLock lock(&m_data.lock);
  const CRKTimelineNode* node = GetNode(nodeId);
  return node && InnerGetNodeChildren(node, out, recursive);
}

bool CRKTimeline::InnerGetNodeChildren(const CRKTimelineNode* node, std::vector<UINT>& out, bool recursive) {
  for (const VXGroupBase* child : node->Children()) {
    out.push_back(static_cast<UINT>(child->ID()));
    if (recursive && !InnerGetNodeChildren(static_cast<const CRKTimelineNode*>(child), out, true)) return false;
  }
  return true;
}
