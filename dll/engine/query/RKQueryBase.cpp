// The filter base (its record head, its switches and its time stamp), the
// family table of filters, and the scored result sets.
#include "engine/query/RKQueryBase.h"

#include <algorithm>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryManager.h"

namespace {

// Each change of a filter or a result takes the next value; 0 is never given.
std::atomic<ULONGLONG> g_queryBaseChangeCounter{0};

constexpr WORD kQueryBaseHeadVersion = 1;
constexpr WORD kQueryBaseResultSetVersion = 1;
// This goes in front of each single entry, so an entry takes 2 + 4 + 8 = 14 bytes, the minimum
// that CResultSet::Load passes to ReadCount. A new field in the entry changes that figure too.
constexpr WORD kQueryBaseEntryVersion = 1;

// The rows must stay in ascending id order, because FamilyTable promises it. The class name is no
// unique key: the ids 1700 to 1704 share one.
const CRKQueryBase::SFamilyEntry kQueryBaseFamily[] = {
    {CRKQueryBase::eQueryFileName, u"CRKQueryFileName", true},
    {CRKQueryBase::eQueryFileFormat, u"CRKQueryFileFormat", true},
    {CRKQueryBase::eQueryFileSize, u"CRKQueryFileSize", true},
    {CRKQueryBase::eQueryDimensions, u"CRKQueryDimensions", true},
    {CRKQueryBase::eQueryRating, u"CRKQueryRating", false},
    {CRKQueryBase::eQueryLabel, u"CRKQueryLabel", false},
    {CRKQueryBase::eQueryRLI, u"CRKQueryRLI", true},
    {CRKQueryBase::eQueryDateTime, u"CRKQueryDateTime", true},
    {CRKQueryBase::eQueryGPS, u"CRKQueryGPS", true},
    {CRKQueryBase::eQueryColor, u"CRKQueryColor", true},
    {CRKQueryBase::eQueryMatch, u"CRKQueryMatch", true},
    {CRKQueryBase::eQueryCols, u"CRKQueryCols", true},
    {CRKQueryBase::eQueryCats, u"CRKQueryCats", true},
    {CRKQueryBase::eQueryFolders, u"CRKQueryFolders", true},
    {CRKQueryBase::eQueryMetadata, u"CRKQueryMetadata", true},
    {CRKQueryBase::eQueryAttr, u"CRKQueryAttr", true},
    {CRKQueryBase::eQueryMDValues0, u"CRKQueryMDValues", true},
    {CRKQueryBase::eQueryMDValues1, u"CRKQueryMDValues", true},
    {CRKQueryBase::eQueryMDValues2, u"CRKQueryMDValues", true},
    {CRKQueryBase::eQueryMDValues3, u"CRKQueryMDValues", true},
    {CRKQueryBase::eQueryMDValues4, u"CRKQueryMDValues", true},
    {CRKQueryBase::eQueryAttributes, u"CRKQueryAttributes", true},
    {CRKQueryBase::eQueryVersions, u"CRKQueryVersions", true},
};

}  // namespace

// ---- the family table and the change counter

const CRKQueryBase::SFamilyEntry* CRKQueryBase::FamilyTable(size_t& count) {
  count = sizeof(kQueryBaseFamily) / sizeof(kQueryBaseFamily[0]);
  return kQueryBaseFamily;
}

// fetch_add returns the value before the addition, so the first caller gets 0 + 1 = 1. As the step
// is atomic, two threads cannot get the same number.
ULONGLONG CRKQueryBase::NextChangeSequence() { return g_queryBaseChangeCounter.fetch_add(1) + 1; }

// ---- the filter base

CRKQueryBase::CRKQueryBase(EQueryID id, CRKQuery* query)
    : m_id(id), m_timestamp(COleDateTime::GetCurrentTime()), m_query(query), m_sequence(NextChangeSequence()) {}

// Written out because a std::atomic member cannot be copied by a defaulted constructor. Stamp and
// sequence come over unchanged, since a copy is no change of parameters. The query pointer is
// shared, so a clone meant for another query needs SetQuery.
CRKQueryBase::CRKQueryBase(const CRKQueryBase& other)
    : m_id(other.m_id),
      m_enabled(other.m_enabled),
      m_timestamp(other.m_timestamp),
      m_query(other.m_query),
      m_canceled(other.Canceled()),
      m_sequence(other.m_sequence) {}

// Replaces the id and the query pointer as well as the settings. The defaulted assignments of
// derived filters run through here, so a new base field must be added both here and in the copy
// constructor.
CRKQueryBase& CRKQueryBase::operator=(const CRKQueryBase& other) {
  if (this == &other) return *this;
  m_id = other.m_id;
  m_enabled = other.m_enabled;
  m_timestamp = other.m_timestamp;
  m_query = other.m_query;
  m_canceled.store(other.Canceled());
  m_sequence = other.m_sequence;
  return *this;
}

CRKQueryBase::~CRKQueryBase() = default;

bool CRKQueryBase::RequiresOriginals() const { return false; }

// Leaves stamp and sequence alone: the switch is no search parameter, so turning a filter off and
// on does not make its cached result look outdated.
void CRKQueryBase::Enable(bool on) { m_enabled = on; }

// Only sets a flag; a running filter stops when its loop next asks Canceled. The flag is atomic,
// so the call may come from another thread.
void CRKQueryBase::Cancel() { m_canceled.store(true); }

// A derived Run calls this before its first test of Canceled, otherwise the flag of an earlier
// canceled run would end the new one at once.
bool CRKQueryBase::Run(CResultSet&, const CBitVector*, const CBitVector*) {
  m_canceled.store(false);
  return true;
}

// Copies the base part only, so a derived filter has to override it to keep its parameters. The
// caller owns the new object.
CRKQueryBase* CRKQueryBase::Clone() const { return new CRKQueryBase(*this); }

void CRKQueryBase::Clear() {
  m_enabled = false;
  Touch();
}

// Stamp and sequence move together: the stamp alone could not order two changes within the same
// second.
void CRKQueryBase::Touch() {
  m_timestamp = COleDateTime::GetCurrentTime();
  m_sequence = NextChangeSequence();
}

// A derived Store calls this first and then appends its own record with its own version, so the
// head and the filter's fields can change format separately.
void CRKQueryBase::Store(CRKFile* file) {
  *file << kQueryBaseHeadVersion << static_cast<int>(m_id) << static_cast<int>(m_enabled ? 1 : 0) << m_timestamp;
}

// Everything is read into locals first, so a stream that fails midway throws before the switch,
// the stamp or the sequence is altered.
void CRKQueryBase::Load(CRKFile* file) {
  WORD version = 0;
  int id = 0;
  int enabled = 0;
  COleDateTime timestamp;
  *file >> version >> id >> enabled >> timestamp;
  // The id before the record chose this filter; the stored one is not used.
  m_enabled = enabled != 0;
  m_timestamp = timestamp;
  // The stamp comes from the record, but sequence numbers hold only within one process, so the
  // loaded filter takes a fresh one.
  m_sequence = NextChangeSequence();
}

CRKEngine5* CRKQueryBase::Engine() const {
  if (!m_query || !m_query->QueryManager()) return nullptr;
  return m_query->QueryManager()->Engine();
}

CTZLLogfile* CRKQueryBase::LogFile() const {
  CRKEngine5* engine = Engine();
  return engine ? engine->LogFile() : nullptr;
}

// ---- result sets

CRKQueryBase::CResultSet::CResultSet()
    : m_timestamp(COleDateTime::GetCurrentTime()), m_sequence(NextChangeSequence()) {}

CRKQueryBase::CResultSet::CResultSet(const CResultSet& other) = default;

CRKQueryBase::CResultSet::CResultSet(CResultSet&& other) noexcept
    : m_timestamp(other.m_timestamp), m_entries(std::move(other.m_entries)), m_sequence(other.m_sequence) {
  // A moved-from map is only guaranteed to be valid, not empty, so it is cleared explicitly. The
  // source keeps its stamp and sequence.
  other.m_entries.clear();
}

CRKQueryBase::CResultSet& CRKQueryBase::CResultSet::operator=(const CResultSet& other) = default;

CRKQueryBase::CResultSet& CRKQueryBase::CResultSet::operator=(CResultSet&& other) noexcept {
  if (this == &other) return *this;
  m_timestamp = other.m_timestamp;
  m_sequence = other.m_sequence;
  m_entries = std::move(other.m_entries);
  other.m_entries.clear();
  return *this;
}

CRKQueryBase::CResultSet::~CResultSet() = default;

void CRKQueryBase::CResultSet::Fill(std::vector<SResultEntry>& out, const std::vector<UINT>& fileIds,
                                    double score) {
  // Earlier content of the vector is dropped, while repeated ids in the input each give an entry.
  out.clear();
  out.reserve(fileIds.size());
  for (UINT id : fileIds) out.emplace_back(score, id);
}

void CRKQueryBase::CResultSet::Clear() {
  m_entries.clear();
  Touch();
}

void CRKQueryBase::CResultSet::Touch() {
  m_timestamp = COleDateTime::GetCurrentTime();
  m_sequence = NextChangeSequence();
}

// Touches neither stamp nor sequence; whoever fills a set calls Touch when done. The search is
// linear, so adding n new files singly costs about n * n / 2 comparisons; the bit vector form
// avoids that.
void CRKQueryBase::CResultSet::Add(UINT key, const SResultEntry& entry) {
  EntryList& list = m_entries[key];
  for (SResultEntry& existing : list) {
    if (existing.FileId == entry.FileId) {
      existing = entry;
      return;
    }
  }
  list.push_back(entry);
}

void CRKQueryBase::CResultSet::Add(UINT key, const std::vector<SResultEntry>& entries) {
  auto found = m_entries.find(key);
  if (found == m_entries.end()) {
    // The vector is copied without a search, so entries for the same file within it all remain
    // under a new key.
    m_entries.emplace(key, entries);
    return;
  }
  for (const SResultEntry& entry : entries) Add(key, entry);
}

void CRKQueryBase::CResultSet::Add(UINT key, const CBitVector& files) {
  // The key is created even when no bit is set, so a filter that accepted nothing still leaves the
  // key 0 with an empty list.
  EntryList& list = m_entries[key];
  list.reserve(list.size() + files.Count());
  for (UINT id = files.NextSet(0); id != CBitVector::npos; id = files.NextSet(id + 1)) list.emplace_back(100.0, id);
}

void CRKQueryBase::CResultSet::GetScope(CBitVector& scope) const {
  scope.Clear();
  // Keys with empty lists count as well, and the key 0 sets bit 0.
  for (const auto& [key, list] : m_entries) scope.Set(key, 32);
}

void CRKQueryBase::CResultSet::GetMatches(CBitVector& matches) const {
  matches.Clear();
  // Sized once: growing bit by bit would copy the storage again and again.
  UINT highest = 0;
  // Needed beside the highest id, which is 0 both for an empty set and for one that lists only
  // file 0.
  bool any = false;
  for (const auto& [key, list] : m_entries)
    for (const SResultEntry& entry : list)
      if (entry.FileId != CBitVector::npos) {
        highest = std::max(highest, entry.FileId);
        any = true;
      }
  if (!any) return;
  // The bits are set in a block of our own and taken in one copy: a call of
  // Set for each of a result's tens of thousands of files cost as much as
  // the rest of the hand-over.
  const UINT size = std::max(matches.Size(), highest + 1);
  // Each id is one bit, lowest bit first: id 10 goes to byte 10 >> 3 = 1, bit 10 & 7 = 2. A file
  // listed under several keys sets the same bit again.
  std::vector<BYTE> block(CBitVector::BufferSizeFor(highest + 1), 0);
  for (const auto& [key, list] : m_entries)
    for (const SResultEntry& entry : list)
      if (entry.FileId != CBitVector::npos) block[entry.FileId >> 3] |= static_cast<BYTE>(1u << (entry.FileId & 7));
  matches.AssignMemBlock(block.data(), static_cast<UINT>(block.size()), size);
}

// Counts distinct files, not entries: a file matched under two originals counts once.
UINT CRKQueryBase::CResultSet::CountMatches() const {
  CBitVector matches;
  GetMatches(matches);
  return matches.Count();
}

bool CRKQueryBase::CResultSet::GetEntry(UINT key, UINT fileId, SResultEntry& entry) const {
  auto found = m_entries.find(key);
  if (found == m_entries.end()) return false;
  for (const SResultEntry& existing : found->second) {
    if (existing.FileId == fileId) {
      entry = existing;
      return true;
    }
  }
  return false;
}

void CRKQueryBase::CResultSet::AdjustOriginals(const CBitVector& set, bool keep) {
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    // With the set {5} and keep true only the key 5 survives; with keep false only that key goes.
    // The key 0 is treated like the others, by bit 0.
    if (set.Test(it->first) == keep)
      ++it;
    else
      it = m_entries.erase(it);
  }
}

void CRKQueryBase::CResultSet::AdjustMatches(const CBitVector& set, bool keep) {
  for (auto& [key, list] : m_entries) {
    // The remaining entries keep their order. With files 3, 4, 5, the set {4} and keep false, 3
    // and 5 remain.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const SResultEntry& entry) { return set.Test(entry.FileId) != keep; }),
               list.end());
  }
}

void CRKQueryBase::CResultSet::Validate(CRKQueryManager* manager) {
  CRKEngine5* engine = manager ? manager->Engine() : nullptr;
  if (!engine) return;
  CBitVector files;
  // Without the list of files nothing can be told missing: the set stays.
  if (engine->GetFiles(files) != 10001) return;
  EntryMap kept;
  for (auto& [key, list] : m_entries) {
    // The key 0 names no file, so it is kept without a lookup.
    if (!files.Test(key) && key != 0) continue;
    // Creates the key before its entries are checked, so an original that still exists stays even
    // when its matches are all gone.
    EntryList& target = kept[key];
    for (const SResultEntry& entry : list)
      if (files.Test(entry.FileId)) target.push_back(entry);
  }
  m_entries = std::move(kept);
}

void CRKQueryBase::CResultSet::CutOff(double minScore, UINT maxCount, const std::atomic<bool>* cancel) {
  for (auto& [key, list] : m_entries) {
    // Entries of equal score may change places, since std::sort is not stable.
    std::sort(list.begin(), list.end(),
              [](const SResultEntry& a, const SResultEntry& b) { return a.Score > b.Score; });
    if (minScore > 0.0) {
      // Works only on the sorted list: after the first score below the minimum come only lower or
      // equal ones. Scores 90, 70, 40 with a minimum of 50 and a count of 1 leave 90, 70 and then
      // 90.
      auto low = std::find_if(list.begin(), list.end(), [&](const SResultEntry& e) { return e.Score < minScore; });
      list.erase(low, list.end());
    }
    if (maxCount > 0 && list.size() > maxCount) list.resize(maxCount);
    if (cancel && cancel->load()) break;
  }
}

void CRKQueryBase::CResultSet::Store(CRKFile* file) const {
  *file << kQueryBaseResultSetVersion << m_timestamp << static_cast<UINT>(m_entries.size());
  for (const auto& [key, list] : m_entries) {
    *file << key << static_cast<UINT>(list.size());
    for (const SResultEntry& entry : list) *file << kQueryBaseEntryVersion << entry.FileId << entry.Score;
  }
}

void CRKQueryBase::CResultSet::Load(CRKFile* file) {
  Clear();
  WORD version = 0;
  COleDateTime timestamp;
  *file >> version >> timestamp;
  // Replaces the current time that Clear has just set; the new sequence number from Clear stays.
  m_timestamp = timestamp;
  // A key: itself and its count; an entry: version, file id and score.
  const UINT keys = file->ReadCount(8);
  for (UINT k = 0; k < keys; ++k) {
    UINT key = 0;
    *file >> key;
    const UINT count = file->ReadCount(14);
    EntryList list;
    list.reserve(count);
    for (UINT i = 0; i < count; ++i) {
      WORD entryVersion = 0;
      SResultEntry entry;
      *file >> entryVersion >> entry.FileId >> entry.Score;
      list.push_back(entry);
    }
    // If a key occurs twice in the record, emplace keeps the first list.
    m_entries.emplace(key, std::move(list));
  }
}
