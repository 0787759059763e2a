// The keyword cache: the one load of every keyword, the most used ones, the
// search by pattern and the statistics.
#include "webservices/caches/RKWSKeywordCache.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXRegExp.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "sq/RKSQLite.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"

namespace {

// LoadData folds the rows of this query into one entry, one file count and one bit vector of files
// per keyword; the other methods only read those lists. The sort by tdata is required: a row is
// compared with the one before it alone, so equal keywords must arrive next to each other.
constexpr const char16_t* kKeywordCacheQuery = u"SELECT tdata,oid FROM md_tag_data WHERE tag_oid = ?1 ORDER BY tdata,oid";

// A bar at index 0 does not count as a separator: "a|b|c" gives "c", but "|a" stays "|a". A
// trailing bar gives an empty leaf.
CString KeywordCacheLeaf(const CString& keyword) {
  const int bar = keyword.ReverseFind(u'|');
  return bar > 0 ? keyword.Mid(bar + 1) : keyword;
}

CString KeywordCacheUpper(CString text) {
  text.MakeUpper();
  return text;
}

}  // namespace

// LeafUpper is made from the member Leaf, so Leaf must stay declared before it in the struct.
CRKWSKeywordCache::SKeywordEntry::SKeywordEntry(const CString& keyword)
    : Keyword(keyword),
      Leaf(KeywordCacheLeaf(keyword)),
      KeywordUpper(KeywordCacheUpper(keyword)),
      LeafUpper(KeywordCacheUpper(Leaf)) {}

CRKWSKeywordCache::CRKWSKeywordCache(COrvidaWebServices* owner) : CRKWSCacheBase(owner, 0) {}

CRKWSKeywordCache::~CRKWSKeywordCache() = default;

bool CRKWSKeywordCache::Start() {
  CTZLogfileMethodTracker tracker(Owner->LogFile(), 5, u"CRKWSKeywordCache::Start", __LINE__, RK_SOURCE_FILE);
  LoadData();
  return true;
}

bool CRKWSKeywordCache::Stop() {
  CTZLogfileMethodTracker tracker(Owner->LogFile(), 5, u"CRKWSKeywordCache::Stop", __LINE__, RK_SOURCE_FILE);
  Clear();
  return true;
}

void CRKWSKeywordCache::Clear() {
  m_filesByKeyword.clear();
  m_entries.clear();
  m_byCount.clear();
  m_memoryEstimate = 0;
}

// Takes one finished keyword with all its files. The size and count are read first, because the
// last line moves the vector away.
void CRKWSKeywordCache::AddKeyword(const CString& keyword, CBitVector files) {
  const SKeywordEntry& entry = m_entries.emplace_back(keyword);
  const LONG bitBytes = static_cast<LONG>(CBitVector::BufferSizeFor(files.Size()));
  m_byCount.push_back(SKeywordCount{entry.Keyword, entry.Leaf, files.Count()});
  // Two bytes per character: "a|b" has lengths 3, 1, 3 and 1, so this step adds 36 + 16 = 52.
  m_memoryEstimate += 36 + 2 * (entry.Keyword.GetLength() + entry.Leaf.GetLength() + entry.KeywordUpper.GetLength() +
                                entry.LeafUpper.GetLength());
  m_memoryEstimate += 8 + entry.KeywordUpper.GetLength() + bitBytes;
  m_memoryEstimate += 12 + entry.Keyword.GetLength() + entry.Leaf.GetLength();
  // Keywords that differ only in case share this key: each has its own entry and count, but
  // emplace keeps the files of the first.
  m_filesByKeyword.emplace(entry.KeywordUpper, std::move(files));
}

bool CRKWSKeywordCache::LoadData() {
  CTZLLogfile* log = Owner->LogFile();
  CTZLogfileMethodTracker tracker(log, 50, u"CRKWSKeywordCache::LoadData", __LINE__, RK_SOURCE_FILE);
  Clear();
  CRKEngine5* engine = Owner->Engine();
  // Stays 1 without an engine, so that case ends in the failure branch below.
  int result = 1;
  try {
    if (engine) {
      CRKSQLite::CStatement statement(&engine->DB());
      result = statement.Prepare(kKeywordCacheQuery);
      if (result == 0) result = statement.BindInt(1, engine->Metabase().GetTagOid(mbslot::kHierarchicalKeywords));
      if (result == 0) result = statement.Execute();
      CString keyword;
      CBitVector files;
      bool open = false;
      // 100 is SQLite's code for a row, 101 for the end. Rows (a,1), (a,4), (b,2) add "a" with two
      // files when "b" arrives; "b" itself is added after the loop.
      for (; result == 100; result = statement.Step()) {
        const CString text = statement.GetString(0);
        // Without open, the first row would add an empty keyword that was never read. The exchange
        // leaves a fresh vector for the next keyword.
        if (open && text != keyword) AddKeyword(keyword, std::exchange(files, CBitVector()));
        keyword = text;
        open = true;
        files.Set(static_cast<UINT>(statement.GetInt(1)));
      }
      // Any other code skips the last group and stays non-zero, so the lists are emptied below. No
      // rows at all is a success with empty lists.
      if (result == 101 || result == 0) {
        if (open) AddKeyword(keyword, std::move(files));
        result = 0;
      }
    }
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    Clear();
    return false;
  }
  if (result != 0) {
    // A partial list would be served as the whole one.
    Clear();
    if (log) {
      CString text;
      text.Format(u"Keyword Cache: the keywords could not be read (%d); the keyword lists stay empty.", result);
      log->AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
    }
    return false;
  }
  // Stable, so equal counts keep the query's order: a=2, b=5, c=2 becomes b, a, c. m_entries is
  // not reordered.
  std::stable_sort(m_byCount.begin(), m_byCount.end(),
                   [](const SKeywordCount& a, const SKeywordCount& b) { return a.Count > b.Count; });
  m_memoryEstimate += 8 * static_cast<LONG>(m_entries.size() + m_filesByKeyword.size() + m_byCount.size());
  if (log) log->AddFormat(u"Keyword Cache: %lu keywords.", 2, __LINE__, RK_SOURCE_FILE, static_cast<ULONG>(m_entries.size()));
  return true;
}

void CRKWSKeywordCache::GetTopN(size_t n, std::vector<SKeywordCount>& result) const {
  CTZLogfileMethodTracker tracker(Owner->LogFile(), 50, u"CRKWSKeywordCache::GetTopN", __LINE__, RK_SOURCE_FILE);
  // The bound keeps the end iterator inside the list when n is larger than it.
  result.assign(m_byCount.begin(), m_byCount.begin() + static_cast<std::ptrdiff_t>(std::min(n, m_byCount.size())));
}

void CRKWSKeywordCache::Find(std::vector<SKeywordEntry>& result, const CString& pattern, bool leafOnly,
                             size_t maximum) const {
  CTZLogfileMethodTracker tracker(Owner->LogFile(), 50, u"CRKWSKeywordCache::Find", __LINE__, RK_SOURCE_FILE);
  result.clear();
  VXRegExp expression;
  if (expression.SetPattern(pattern.GetString(), false) != VXRegExp::RePatternSet) return;
  for (const SKeywordEntry& entry : m_entries) {
    // Only the match uses the upper-case form; the result carries the whole entry, with the
    // keyword as stored.
    const CString& text = leafOnly ? entry.LeafUpper : entry.KeywordUpper;
    if (expression.Match(text.GetString()) != VXRegExp::ReMatch) continue;
    result.push_back(entry);
    // Stops at the first matches in keyword order, not at the most used ones.
    if (maximum != 0 && result.size() >= maximum) return;
  }
}

void CRKWSKeywordCache::AddStatistics(std::shared_ptr<VXJSONNode> parent) {
  auto keywords = std::make_shared<VXJSONNode>(u"keywords", VXJSONNode::TypeObject);
  // Both figures are 0 after Stop or a failed load, since Clear resets them together.
  keywords->AddElement(std::make_shared<VXJSONNode>(u"entries", static_cast<__int64>(m_entries.size())));
  keywords->AddElement(std::make_shared<VXJSONNode>(u"memoryUsage", static_cast<__int64>(m_memoryEstimate)));
  parent->AddElement(keywords);
}
