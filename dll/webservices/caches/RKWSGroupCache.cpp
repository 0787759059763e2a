// The group cache: keys, records, the look-up with its build of metadata-tag
// groupings, the usage list and its store, and the statistics. The
// pseudo-tag groupings are built in RKWSGroupCacheSpecial.cpp.
#include "webservices/caches/RKWSGroupCache.h"

#include <algorithm>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/Shlwapi.h"
#include "win32/Sync.h"

namespace {

// The metadata store's slot of the exposure time, whose values sort as
// numbers inside texts ("1/8" before "1/125").
constexpr auto kGroupCacheExposureTimeSlot = static_cast<VXMetabase::ETagCacheID>(6);

}  // namespace

bool CRKWSGroupCache::SGroupCacheKey::operator<(const SGroupCacheKey& other) const {
  // The option decides only between equal names: "a" with option 5 sorts before "b" with option 0.
  const int names = TagName.Compare(other.TagName.GetString());
  return names != 0 ? names < 0 : Option < other.Option;
}

// With A holding files 1, 2, 3 and B holding 2, 3, 4, the names A, B give 1 to 4, or 2 and 3 with
// all set. An unknown name after the first does not narrow the set.
void CRKWSGroupCache::SData::GetValueFiles(const std::vector<CString>& names, CBitVector* out, bool all) const {
  out->Reset();
  for (size_t i = 0; i < names.size(); ++i) {
    const auto found = ByValue.find(names[i]);
    if (found == ByValue.end()) continue;
    const CBitVector files(Items[found->second].Oids);
    // The test is on the position in names, not on the first value found, so after an unknown
    // first name the later ones narrow an empty set.
    if (all && i > 0)
      *out &= files;
    else
      *out |= files;
  }
}

void CRKWSGroupCache::SData::GetAllFiles(CBitVector* out) const {
  out->Reset();
  for (const auto& [name, item] : ByValue) *out |= CBitVector(Items[item].Oids);
}

void CRKWSGroupCache::SData::BuildByValue() {
  ByValue.clear();
  // The map stores positions, so Items must have its final order before this runs; a later sort
  // would make the positions point at other values.
  for (size_t i = 0; i < Items.size(); ++i) ByValue.emplace(Items[i].Value, i);
}

CRKWSGroupCache::CRKWSGroupCache(COrvidaWebServices* owner) : CRKWSCacheBase(owner, 0) {}

CRKWSGroupCache::~CRKWSGroupCache() = default;

CString CRKWSGroupCache::UsageKey(const SGroupCacheKey& key) {
  CString text;
  text.Format(u"%s|%lu", key.TagName.GetString(), key.Option);
  return text;
}

CRKWSGroupCache::SGroupCacheKey CRKWSGroupCache::ParseUsageKey(const CString& text) {
  SGroupCacheKey key;
  const int bar = text.Find(u'|');
  if (bar < 0) {
    key.TagName = text;
    return key;
  }
  key.TagName = text.Left(bar);
  // Reading stops at the first character that is no digit: "ISO|257" builds 2, 25, 257, while
  // "ISO|12x" gives 12.
  for (const char16_t* c = text.GetString() + bar + 1; *c >= u'0' && *c <= u'9'; ++c)
    key.Option = key.Option * 10 + static_cast<DWORD>(*c - u'0');
  return key;
}

std::vector<CString> CRKWSGroupCache::UsageListForTesting() {
  // The copy is made under the lock, which lets Start walk it while GetData reorders the real
  // list.
  VXCriticalSectionLock lock(&m_csCache);
  return m_usage;
}

size_t CRKWSGroupCache::EntriesForTesting() {
  VXCriticalSectionLock lock(&m_csCache);
  return m_map.size();
}

// Erasing before appending keeps each key once: A, B, C becomes B, C, A when A is used. The list
// is cut to its limit only in Stop.
void CRKWSGroupCache::NoteUsage(const SGroupCacheKey& key) {
  const CString usage = UsageKey(key);
  const auto old = std::find(m_usage.begin(), m_usage.end(), usage);
  if (old != m_usage.end()) m_usage.erase(old);
  m_usage.push_back(usage);
}

CRKWSGroupCache::DataPtr CRKWSGroupCache::Find(const SGroupCacheKey& key) {
  VXCriticalSectionLock lock(&m_csCache);
  const auto found = m_map.find(key);
  if (found == m_map.end()) return nullptr;
  // Only a hit is noted here; a key that had to be built is noted by Publish, so a failed build
  // adds nothing to the list.
  NoteUsage(key);
  return found->second;
}

CRKWSGroupCache::DataPtr CRKWSGroupCache::Publish(const SGroupCacheKey& key, std::shared_ptr<SData> record) {
  // Done before the lock is taken: no other thread can see the record yet, and the cache lock
  // stays short.
  record->BuildByValue();
  VXCriticalSectionLock lock(&m_csCache);
  // A record another thread published first stays: every caller then holds the same one.
  const auto stored = m_map.emplace(key, std::move(record)).first;
  NoteUsage(key);
  return stored->second;
}

CRKWSGroupCache::DataPtr CRKWSGroupCache::GetData(const CString& tagName, DWORD option) {
  const SGroupCacheKey key{tagName, option};
  // The usual path for a known key takes the cache lock alone and does not wait for a build in
  // progress.
  if (DataPtr found = Find(key)) return found;
  if (CTZLLogfile* log = Owner->LogFile()) log->AddInformal((u"    " + tagName).GetString(), 0, __LINE__, RK_SOURCE_FILE);
  // The text may stand anywhere in the name. Such a name is not looked up in the metadata store,
  // even when it has no special code.
  if (tagName.Find(u"vxc-") >= 0) {
    const int code = SpecialTagCode(tagName);
    if (code == 0) return nullptr;
    // Two callers that both missed the key build one after the other; Publish then gives both the
    // first record.
    VXCriticalSectionLock build(&m_csSpecial);
    return HandleSpecialTag(code, option);
  }
  VXCriticalSectionLock build(&m_csTag);
  // A thread that missed the key at the same time may have built it meanwhile.
  if (DataPtr found = Find(key)) return found;
  return BuildTagGrouping(key);
}

// Each failure returns null before Publish, so nothing is remembered and the next request tries
// again.
CRKWSGroupCache::DataPtr CRKWSGroupCache::BuildTagGrouping(const SGroupCacheKey& key) {
  CRKEngine5* engine = Owner->Engine();
  if (!engine) return nullptr;
  VXMetabase& store = engine->Metabase();
  VXMetabase::STag tag;
  if (!store.GetTag(key.TagName, tag, true)) return nullptr;
  auto record = std::make_shared<SData>();
  record->TagId = tag.oid;
  // Option 0 stands for the default flags 0x101, used as they are; any other option gets the
  // skip-empty bit added. The key keeps the option as it was asked for, so later look-ups with it
  // match.
  const UINT flags = key.Option == 0 ? 0x101 : key.Option | VXMetabase::eGroupBySkipEmpty;
  if (!store.GroupBy(tag.oid, record->Items, flags, nullptr, nullptr)) return nullptr;
  // Sorted before Publish because of the positions in ByValue. A plain text comparison would put
  // "1/125" before "1/8", as "1" precedes "8".
  if (tag.oid == store.GetTagOid(kGroupCacheExposureTimeSlot)) {
    std::stable_sort(record->Items.begin(), record->Items.end(), [](const auto& a, const auto& b) {
      return StrCmpLogicalW(a.Value.GetString(), b.Value.GetString()) < 0;
    });
  }
  return Publish(key, std::move(record));
}

CString CRKWSGroupCache::StoreKey() const {
  CRKEngine5* engine = Owner->Engine();
  CString key;
  // The database's id keeps the lists of different databases apart; without an engine the key ends
  // after the dot.
  key.Format(u"caches.groups.%s", engine ? engine->GetUniqueIDString().GetString() : u"");
  return key;
}

void CRKWSGroupCache::LoadStoredUsage(std::vector<CString>& stored) {
  stored.clear();
  {
    // This lock is released before the cache lock is taken. Stop takes the store lock while
    // holding the cache lock, so nesting them the other way round here could deadlock.
    VXCriticalSectionLock lock(&Owner->CSServerStore());
    if (VXSettingsStore* server = Owner->ServerStore()) server->Get(StoreKey().GetString(), stored);
  }
  VXCriticalSectionLock lock(&m_csCache);
  m_usage.clear();
  // Each key once, in its normal form, where it was last used: lists of
  // earlier runs may hold a name without option or a key twice.
  for (const CString& entry : stored) NoteUsage(ParseUsageKey(entry));
}

bool CRKWSGroupCache::Start() {
  CTZLogfileMethodTracker tracker(Owner->LogFile(), 5, u"CRKWSGroupCache::Start", __LINE__, RK_SOURCE_FILE);
  std::vector<CString> stored;
  LoadStoredUsage(stored);
  const ULONGLONG began = ::GetTickCount64();
  // Walking from least to most recently used restores the order: A, B, C is again A, B, C after
  // three successful builds. A key that cannot be built is not moved, so it drifts to the front,
  // where Stop cuts first.
  for (const CString& usage : UsageListForTesting()) {
    const SGroupCacheKey key = ParseUsageKey(usage);
    GetData(key.TagName, key.Option);
  }
  if (CTZLLogfile* log = Owner->LogFile())
    log->AddFormat(u"    CRKWSGroupCache: %lu caches pre-loaded in %lu s.", 2, __LINE__, RK_SOURCE_FILE,
                   static_cast<ULONG>(stored.size()), static_cast<ULONG>((::GetTickCount64() - began) / 1000));
  return true;
}

bool CRKWSGroupCache::Stop() {
  CTZLogfileMethodTracker tracker(Owner->LogFile(), 5, u"CRKWSGroupCache::Stop", __LINE__, RK_SOURCE_FILE);
  VXCriticalSectionLock lock(&m_csCache);
  // Only the cache's references go; a record that a caller still holds lives on until that caller
  // releases it.
  m_map.clear();
  if (!m_usage.empty()) {
    // The most recently used keys are at the end.
    if (m_usage.size() > kStoredUsageKeys) m_usage.erase(m_usage.begin(), m_usage.end() - kStoredUsageKeys);
    VXCriticalSectionLock store(&Owner->CSServerStore());
    if (VXSettingsStore* server = Owner->ServerStore()) server->Set(StoreKey().GetString(), m_usage);
  }
  m_usage.clear();
  return true;
}

// An estimate from fixed amounts, not a measurement. One record with the single value "Canon" and
// 3 files gives 32 + 12 + 1 + 56 + 10 + 12 = 123.
void CRKWSGroupCache::AddStatistics(std::shared_ptr<VXJSONNode> parent) {
  VXCriticalSectionLock lock(&m_csCache);
  __int64 memory = 32 * static_cast<__int64>(m_map.size());
  for (const auto& [key, record] : m_map) {
    memory += 12 + static_cast<__int64>(record->Items.size());
    for (const VXMetabase::SGroupResultItem& item : record->Items)
      memory += 56 + 2 * static_cast<__int64>(item.Value.GetLength()) + 4 * static_cast<__int64>(item.Oids.size());
  }
  auto groups = std::make_shared<VXJSONNode>(u"groups", VXJSONNode::TypeObject);
  groups->AddElement(std::make_shared<VXJSONNode>(u"entries", static_cast<__int64>(m_map.size())));
  groups->AddElement(std::make_shared<VXJSONNode>(u"memoryUsage", memory));
  parent->AddElement(groups);
}
