// Queries: their filters in a fixed order, runs that reuse each filter's
// cached result while nothing it depends on changed, the combination of the
// filters' scores, and the stored query record.
#include "engine/query/RKQuery.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXGUID.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/query/RKQueryManager.h"
// Each filter family adds its header below its line.
// name, format and size:
#include "engine/query/RKQueryFile.h"
// ratings, labels, file states and versions:
#include "engine/query/RKQueryRLI.h"
// collections, categories and folders:
#include "engine/query/RKQueryCollections.h"
// dimensions, dates and GPS:
#include "engine/query/RKQueryDateTime.h"
#include "engine/query/RKQueryDimensions.h"
#include "engine/query/RKQueryGPS.h"
// metadata and metadata values:
#include "engine/query/RKQueryMetadata.h"
// colours and visual matches:
#include "engine/query/RKQueryVisual.h"
// attribute values:
#include "engine/query/RKQueryAttributes.h"

namespace {

typedef CRKQueryBase* (*RKQueryFactory)(CRKQuery* query, CRKQueryBase::EQueryID id);

template <typename Filter>
CRKQueryBase* RKQueryNew(CRKQuery* query, CRKQueryBase::EQueryID) {
  return new Filter(query);
}

// For classes with several objects in a query, told apart by their ids.
template <typename Filter>
CRKQueryBase* RKQueryNewWithID(CRKQuery* query, CRKQueryBase::EQueryID id) {
  return new Filter(query, id);
}

struct SQueryCreation {
  CRKQueryBase::EQueryID ID;
  RKQueryFactory Create;  // null while the class is not built: no object is made
};

// The order in which a query creates its filters and runs them. Each family
// sets its factories on its own lines.
const SQueryCreation kQueryCreationOrder[] = {
    // 750
    {CRKQueryBase::eQueryRLI, &RKQueryNew<CRKQueryRLI>},
    // 1200
    {CRKQueryBase::eQueryCols, &RKQueryNew<CRKQueryCols>},
    // 1600
    {CRKQueryBase::eQueryAttr, &RKQueryNew<CRKQueryAttr>},
    // 1300
    {CRKQueryBase::eQueryCats, &RKQueryNew<CRKQueryCats>},
    // 1400
    {CRKQueryBase::eQueryFolders, &RKQueryNew<CRKQueryFolders>},
    // 300
    {CRKQueryBase::eQueryFileFormat, &RKQueryNew<CRKQueryFileFormat>},
    // 400
    {CRKQueryBase::eQueryFileSize, &RKQueryNew<CRKQueryFileSize>},
    // 500
    {CRKQueryBase::eQueryDimensions, &RKQueryNew<CRKQueryDimensions>},
    // 800
    {CRKQueryBase::eQueryDateTime, &RKQueryNew<CRKQueryDateTime>},
    // 200
    {CRKQueryBase::eQueryFileName, &RKQueryNew<CRKQueryFileName>},
    // 900
    {CRKQueryBase::eQueryGPS, &RKQueryNew<CRKQueryGPS>},
    // 1700
    {CRKQueryBase::eQueryMDValues0, &RKQueryNewWithID<CRKQueryMDValues>},
    // 1701
    {CRKQueryBase::eQueryMDValues1, &RKQueryNewWithID<CRKQueryMDValues>},
    // 1702
    {CRKQueryBase::eQueryMDValues2, &RKQueryNewWithID<CRKQueryMDValues>},
    // 1703
    {CRKQueryBase::eQueryMDValues3, &RKQueryNewWithID<CRKQueryMDValues>},
    // 1704
    {CRKQueryBase::eQueryMDValues4, &RKQueryNewWithID<CRKQueryMDValues>},
    // 1500
    {CRKQueryBase::eQueryMetadata, &RKQueryNew<CRKQueryMetadata>},
    // 1000
    {CRKQueryBase::eQueryColor, &RKQueryNew<CRKQueryColor>},
    // 1100
    {CRKQueryBase::eQueryMatch, &RKQueryNew<CRKQueryMatch>},
    // 2000
    {CRKQueryBase::eQueryVersions, &RKQueryNew<CRKQueryVersions>},
    // 1900
    {CRKQueryBase::eQueryAttributes, &RKQueryNew<CRKQueryAttributes>},
};

constexpr WORD kQueryRecordVersion = 1;
constexpr WORD kQueryResultsVersion = 1;
// The least a stored filter record takes (its id and the common head) and a
// stored intermediate result (its id, valid flag and an empty result set).
constexpr UINT kQueryFilterRecordMinBytes = 4 + 2 + 4 + 4 + 4;
constexpr UINT kQueryResultRecordMinBytes = 4 + 1 + 2 + 4 + 4;
constexpr const char16_t* kQuerySource = u"RKQuery";

void QueryLogCurrentException(CTZLLogfile* log, int line) {
  if (log) log->AddCurrentException(line, kQuerySource);
}

}  // namespace

// ---- cached results and the stack

void CRKQuery::SIntermediateResult::Reset() {
  Valid = false;
  Result.Clear();
}

CRKQueryStack::~CRKQueryStack() {
  Delete();
  std::vector<CRKQuery*>().swap(*this);
}

void CRKQueryStack::Delete() {
  for (CRKQuery* query : *this) delete query;
  clear();
}

// ---- life

const std::vector<CRKQuery::EQueryID>& CRKQuery::CreationOrder() {
  static const std::vector<EQueryID> order = [] {
    std::vector<EQueryID> ids;
    for (const SQueryCreation& creation : kQueryCreationOrder) ids.push_back(creation.ID);
    return ids;
  }();
  return order;
}

CRKQuery::CRKQuery(CRKQueryManager* manager) : m_manager(manager) {
  Clear();
  VXGUID::GenerateGUID(m_id, false, false);
  CreateQueries();
}

CRKQuery::CRKQuery(const CRKQuery& other) : m_manager(other.m_manager) { CopyFrom(other, false); }

CRKQuery::CRKQuery(const CRKQuery& other, bool withResults) : m_manager(other.m_manager) {
  CopyFrom(other, false, withResults);
}

CRKQuery& CRKQuery::operator=(const CRKQuery& other) {
  if (this != &other) CopyFrom(other, false);
  return *this;
}

void CRKQuery::Set(const CRKQuery* other) {
  if (other && other != this) CopyFrom(*other, true);
}

void CRKQuery::CopyFrom(const CRKQuery& other, bool keepID, bool withResults) {
  m_manager = other.m_manager;
  if (!keepID) m_id = other.m_id;
  m_name = other.m_name;
  m_desc = other.m_desc;
  m_sourceType = other.m_sourceType;
  m_flags = other.m_flags;
  m_sourceRecursive = other.m_sourceRecursive;
  m_canceled.store(other.Canceled());
  m_runProgress.store(other.RunProgress());
  std::unique_ptr<CBitVector> originals(other.m_originals ? new CBitVector(*other.m_originals) : nullptr);
  std::unique_ptr<CBitVector> scope(other.m_scope ? new CBitVector(*other.m_scope) : nullptr);
  delete m_originals;
  delete m_scope;
  m_originals = originals.release();
  m_scope = scope.release();
  m_result = withResults ? other.m_result : CResultSet();
  m_lastOriginals = withResults ? other.m_lastOriginals : CBitVector();
  m_lastScope = withResults ? other.m_lastScope : CBitVector();
  // The copy's first run compares its inputs afresh.
  m_hasLastOptions = false;
  DestroyQueries();
  if (withResults) {
    m_iresults = other.m_iresults;
  } else {
    // Each filter keeps its place for a result, empty and invalid.
    m_iresults.clear();
    for (const auto& [id, result] : other.m_iresults) m_iresults.emplace(id, SIntermediateResult());
  }
  m_queries.reserve(other.m_queries.size());
  for (const CRKQueryBase* filter : other.m_queries) {
    CRKQueryBase* clone = filter->Clone();
    clone->SetQuery(this);
    m_queries.push_back(clone);
  }
}

CRKQuery::~CRKQuery() {
  delete m_originals;
  delete m_scope;
  m_originals = nullptr;
  m_scope = nullptr;
  ResetResults();
  DestroyQueries();
}

void CRKQuery::CreateQueries() {
  ResetResults();
  DestroyQueries();
  for (const SQueryCreation& creation : kQueryCreationOrder) {
    if (!creation.Create) continue;
    std::unique_ptr<CRKQueryBase> filter(creation.Create(this, creation.ID));
    filter->Enable(false);
    m_queries.push_back(filter.release());
  }
  for (const CRKQueryBase* filter : m_queries) m_iresults.emplace(static_cast<int>(filter->ID()), SIntermediateResult());
}

void CRKQuery::DestroyQueries() {
  for (CRKQueryBase* filter : m_queries) delete filter;
  m_queries.clear();
  m_iresults.clear();
}

// ---- state

void CRKQuery::Clear() {
  for (CRKQueryBase* filter : m_queries) filter->Clear();
  ResetResults();
  m_name.Empty();
  m_desc.Empty();
  m_sourceType = CRKQueryBase::eSourceNone;
  m_flags = eDefaultFlags;
  m_sourceRecursive = false;
  m_canceled.store(false);
  m_runProgress.store(0);
}

void CRKQuery::ClearSubQueries() {
  for (CRKQueryBase* filter : m_queries) filter->Clear();
  ResetResults();
}

CRKQueryBase* CRKQuery::GetQuery(EQueryID id) {
  for (CRKQueryBase* filter : m_queries)
    if (filter->ID() == id) return filter;
  return nullptr;
}

const CRKQueryBase* CRKQuery::GetQuery(EQueryID id) const {
  for (const CRKQueryBase* filter : m_queries)
    if (filter->ID() == id) return filter;
  return nullptr;
}

void CRKQuery::EnableQuery(EQueryID id, bool on) {
  auto found = std::find_if(m_queries.begin(), m_queries.end(), [id](const CRKQueryBase* f) { return f->ID() == id; });
  if (found == m_queries.end() || (*found)->Enabled() == on) return;
  (*found)->Enable(on);
  for (auto it = found; it != m_queries.end(); ++it) {
    auto result = m_iresults.find(static_cast<int>((*it)->ID()));
    if (result != m_iresults.end()) result->second.Reset();
  }
}

void CRKQuery::EnableQueries(bool on) {
  for (CRKQueryBase* filter : m_queries) filter->Enable(on);
}

bool CRKQuery::HasEnabled() const {
  return std::any_of(m_queries.begin(), m_queries.end(), [](const CRKQueryBase* f) { return f->Enabled(); });
}

bool CRKQuery::RequiresOriginals() const {
  return std::any_of(m_queries.begin(), m_queries.end(),
                     [](const CRKQueryBase* f) { return f->Enabled() && f->RequiresOriginals(); });
}

void CRKQuery::ResetResults() {
  try {
    for (auto& [id, result] : m_iresults) result.Reset();
    m_result.Clear();
  } catch (...) {
    // Resetting is best effort: what stays is marked invalid or is only stale.
  }
}

void CRKQuery::Cancel() {
  m_canceled.store(true);
  m_runProgress.store(0);
  for (CRKQueryBase* filter : m_queries) filter->Cancel();
}

CBitVector* CRKQuery::AllFiles() const {
  std::unique_ptr<CBitVector> files(new CBitVector());
  CRKEngine5* engine = m_manager ? m_manager->Engine() : nullptr;
  if (!engine) return files.release();
  // Filters on the file records read the catalogue's file columns: read
  // first, they give the set of all files too, without a walk of its own.
  const bool readsColumns = std::any_of(m_queries.begin(), m_queries.end(), [](const CRKQueryBase* f) {
    return f->Enabled() && (f->ID() == CRKQueryBase::eQueryFileName || f->ID() == CRKQueryBase::eQueryFileFormat ||
                            f->ID() == CRKQueryBase::eQueryFileSize);
  });
  if (readsColumns) engine->Catalog().FileColumns();
  engine->GetFiles(*files);
  return files.release();
}

void CRKQuery::SetOriginalsAndScope(const CBitVector* originals, const CBitVector* scope) {
  CTZLLogfile* log = m_manager && m_manager->Engine() ? m_manager->Engine()->LogFile() : nullptr;
  try {
    delete m_originals;
    delete m_scope;
  } catch (...) {
    QueryLogCurrentException(log, __LINE__);
  }
  m_originals = nullptr;
  m_scope = nullptr;
  if (originals) m_originals = new CBitVector(*originals);
  m_scope = scope ? new CBitVector(*scope) : AllFiles();
  if (!originals) m_originals = new CBitVector(*m_scope);
}

// ---- runs

bool CRKQuery::Run(const CBitVector* originals, const CBitVector* scope) {
  CRKEngine5* engine = m_manager ? m_manager->Engine() : nullptr;
  CTZLogfileMethodTracker tracker(engine ? engine->LogFile() : nullptr, 10, u"CRKQuery::Run", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    SetOriginalsAndScope(originals, scope);
  } catch (...) {
    QueryLogCurrentException(engine ? engine->LogFile() : nullptr, __LINE__);
    return false;
  }
  return Run();
}

bool CRKQuery::Run() {
  CRKEngine5* engine = m_manager ? m_manager->Engine() : nullptr;
  CTZLLogfile* log = engine ? engine->LogFile() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"CRKQuery::Run", __LINE__, RK_SOURCE_FILE);
  try {
    // The catalogue must not change under the run: the background queue and
    // the folder monitor wait until it ends, also when it throws.
    std::optional<CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler> enabler;
    if (engine) {
      enabler.emplace(&engine->UpdateQueue(), false, true);
      enabler->Lock();
    }
    return RunFilters();
  } catch (...) {
    QueryLogCurrentException(log, __LINE__);
    return false;
  }
}

bool CRKQuery::RunFilters() {
  m_canceled.store(false);
  m_result.Clear();
  m_runProgress.store(0);

  CBitVector current;
  if (m_scope && (m_flags & eFlagScopeFirst)) {
    current = *m_scope;
  } else if (RequiresOriginals()) {
    std::unique_ptr<CBitVector> all(AllFiles());
    current = *all;
  } else if (m_scope) {
    current = *m_scope;
  }

  bool changed = !m_hasLastOptions || m_flags != m_lastOptions || (m_originals && *m_originals != m_lastOriginals) ||
                 (m_scope && *m_scope != m_lastScope);
  size_t enabledCount = 0;
  for (const CRKQueryBase* filter : m_queries) {
    auto found = m_iresults.find(static_cast<int>(filter->ID()));
    if (found == m_iresults.end()) continue;
    SIntermediateResult& cached = found->second;
    if (filter->Enabled()) {
      ++enabledCount;
      // Reused only when computed after the filter's last change: the change
      // sequence orders changes within one second, the stamps survive storing.
      const bool fresh = cached.Valid && cached.Result.ChangeSequence() > filter->ChangeSequence() &&
                         cached.Result.Timestamp() >= filter->Timestamp();
      if (changed || !fresh) {
        changed = true;
        cached.Valid = false;
        cached.Result.Clear();
      }
    } else if (cached.Valid) {
      changed = true;
      cached.Reset();
    }
  }

  m_lastOriginals = m_originals ? *m_originals : CBitVector();
  m_lastScope = m_scope ? *m_scope : CBitVector();
  m_lastOptions = m_flags;
  m_hasLastOptions = true;

  if (enabledCount > 0) {
    const int step = static_cast<int>(m_queries.size() / enabledCount);
    bool walkedAll = true;
    for (CRKQueryBase* filter : m_queries) {
      if (!filter->Enabled()) continue;
      auto found = m_iresults.find(static_cast<int>(filter->ID()));
      if (found == m_iresults.end()) continue;
      SIntermediateResult& cached = found->second;
      CBitVector matches;
      if (cached.Valid) {
        cached.Result.Touch();
        cached.Result.GetMatches(matches);
        current &= matches;
      } else {
        filter->Run(cached.Result, m_originals, &current);
        if (Canceled()) {
          cached.Reset();
        } else {
          cached.Valid = true;
          cached.Result.Touch();
          cached.Result.GetMatches(matches);
          current &= matches;
        }
      }
      m_runProgress.fetch_add(step);
      if (Canceled()) {
        walkedAll = false;
        break;
      }
    }
    if (walkedAll) CombineIResults(current, true, -1.0, 0);
  }
  m_runProgress.store(100);
  return !Canceled();
}

void CRKQuery::CombineIResults(const CBitVector& current, bool intersect, double minScore, UINT maxCount) {
  m_result.Clear();
  std::vector<const SIntermediateResult*> used;
  for (const auto& [id, cached] : m_iresults) {
    if (!cached.Valid) continue;
    const CRKQueryBase* filter = GetQuery(static_cast<EQueryID>(id));
    if (filter && filter->Enabled()) used.push_back(&cached);
  }
  if (used.empty()) return;
  if (used.size() == 1) {
    m_result = used.front()->Result;
    m_result.CutOff(minScore, maxCount);
    return;
  }

  if (intersect && CombineAcceptedOnly(used, current)) {
    m_result.CutOff(minScore, maxCount);
    return;
  }

  struct SGroup {
    CBitVector Allowed;
    std::vector<CResultSet::SResultEntry> Scores;  // summed by file once all are in
  };
  std::map<UINT, SGroup> groups;
  for (const SIntermediateResult* cached : used)
    for (const auto& [key, list] : cached->Result.Entries())
      if (groups.find(key) == groups.end()) groups[key].Allowed = current;

  // Without a minimum or a count the cut-off only orders the entries, which
  // the sums do not depend on: the results are then read as they are.
  const bool trims = minScore > 0.0 || maxCount > 0;
  for (const SIntermediateResult* cached : used) {
    CResultSet trimmed;
    if (trims) {
      trimmed = cached->Result;
      trimmed.CutOff(minScore, maxCount);
    }
    for (const auto& [key, list] : (trims ? trimmed : cached->Result).Entries()) {
      SGroup& group = groups[key];
      if (intersect) {
        CBitVector listed(group.Allowed.Size());
        for (const auto& entry : list) listed.Set(entry.FileId, 32);
        group.Allowed &= listed;
      }
      group.Scores.insert(group.Scores.end(), list.begin(), list.end());
    }
  }

  const double n = static_cast<double>(used.size());
  const bool onlyKeyZero = groups.size() == 1 && groups.begin()->first == 0;
  for (auto& [key, group] : groups) {
    if (group.Allowed.IsEmpty()) {
      m_result.Entries()[key];
      continue;
    }
    if (key == 0 && !onlyKeyZero) continue;
    CResultSet::EntryList& target = m_result.Entries()[key];
    UINT highest = 0;
    for (const auto& entry : group.Scores) highest = std::max(highest, entry.FileId);
    if (group.Scores.size() >= highest / 8) {
      // Dense lists (a filter that accepts many files): sums by id in one
      // array, read in ascending order; the same sums as the sorted walk.
      std::vector<double> sums(static_cast<size_t>(highest) + 1, 0.0);
      CBitVector listed;
      listed.Init(highest + 1);
      for (const auto& entry : group.Scores) {
        sums[entry.FileId] += entry.Score;
        listed.Set(entry.FileId);
      }
      listed &= group.Allowed;
      target.reserve(listed.Count());
      for (UINT file = listed.NextSet(0); file != CBitVector::npos; file = listed.NextSet(file + 1))
        target.emplace_back(sums[file] / n, file);
      continue;
    }
    std::stable_sort(group.Scores.begin(), group.Scores.end(),
                     [](const auto& a, const auto& b) { return a.FileId < b.FileId; });
    for (size_t i = 0; i < group.Scores.size();) {
      const UINT file = group.Scores[i].FileId;
      double sum = 0.0;
      for (; i < group.Scores.size() && group.Scores[i].FileId == file; ++i) sum += group.Scores[i].Score;
      if (group.Allowed.Test(file)) target.emplace_back(sum / n, file);
    }
  }
  m_result.CutOff(minScore, maxCount);
}

// Results that only accept or reject (every entry under the key 0 with the
// full score, each file once, in ascending order) meet as bit vectors: the
// files of the scope every one accepted, each with the mean of full scores,
// summed as the general combination sums them.
bool CRKQuery::CombineAcceptedOnly(const std::vector<const SIntermediateResult*>& used, const CBitVector& current) {
  for (const SIntermediateResult* cached : used) {
    const CResultSet::EntryMap& entries = cached->Result.Entries();
    if (entries.size() != 1 || entries.begin()->first != 0) return false;
    const CResultSet::EntryList& list = entries.begin()->second;
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].Score != 100.0 || (i > 0 && list[i - 1].FileId >= list[i].FileId)) return false;
  }
  CBitVector accepted(current);
  for (const SIntermediateResult* cached : used) {
    const CResultSet::EntryList& list = cached->Result.Entries().begin()->second;
    CBitVector listed(list.empty() ? 0 : list.back().FileId + 1);
    for (const CResultSet::SResultEntry& entry : list) listed.Set(entry.FileId);
    accepted &= listed;
  }
  double sum = 0.0;
  for (size_t i = 0; i < used.size(); ++i) sum += 100.0;
  const double score = sum / static_cast<double>(used.size());
  CResultSet::EntryList& target = m_result.Entries()[0];
  target.reserve(accepted.Count());
  for (UINT file = accepted.NextSet(0); file != CBitVector::npos; file = accepted.NextSet(file + 1))
    target.emplace_back(score, file);
  return true;
}

// ---- the stored record

bool CRKQuery::Store(CRKFile* file, bool withResults) {
  CTZLLogfile* log = m_manager && m_manager->Engine() ? m_manager->Engine()->LogFile() : nullptr;
  try {
    *file << kQueryRecordVersion << m_id << m_name << m_desc << static_cast<int>(m_sourceType) << m_flags
          << m_sourceRecursive << static_cast<UINT>(m_queries.size());
    for (CRKQueryBase* filter : m_queries) {
      *file << static_cast<int>(filter->ID());
      filter->Store(file);
    }
    *file << withResults;
    if (withResults) {
      *file << kQueryResultsVersion << static_cast<UINT>(m_iresults.size());
      for (const auto& [id, cached] : m_iresults) {
        *file << id << cached.Valid;
        cached.Result.Store(file);
      }
      m_result.Store(file);
    }
    return true;
  } catch (...) {
    QueryLogCurrentException(log, __LINE__);
    return false;
  }
}

bool CRKQuery::Load(CRKFile* file, bool skipResults) {
  CTZLLogfile* log = m_manager && m_manager->Engine() ? m_manager->Engine()->LogFile() : nullptr;
  try {
    ResetResults();
    WORD version = 0;
    int sourceType = 0;
    *file >> version >> m_id >> m_name >> m_desc >> sourceType;
    m_sourceType = static_cast<CRKQueryBase::ESourceType>(sourceType);
    *file >> m_flags >> m_sourceRecursive;
    const UINT filterCount = file->ReadCount(kQueryFilterRecordMinBytes);
    for (UINT i = 0; i < filterCount; ++i) {
      int id = 0;
      *file >> id;
      // Filter records carry no length: an unknown filter ends them.
      CRKQueryBase* filter = GetQuery(static_cast<EQueryID>(id));
      if (!filter) break;
      filter->Load(file);
    }
    bool resultsFollow = false;
    *file >> resultsFollow;
    if (resultsFollow && !skipResults) {
      WORD resultsVersion = 0;
      *file >> resultsVersion;
      const UINT count = file->ReadCount(kQueryResultRecordMinBytes);
      for (UINT i = 0; i < count; ++i) {
        int id = 0;
        SIntermediateResult read;
        *file >> id >> read.Valid;
        read.Result.Load(file);
        auto found = m_iresults.find(id);
        if (found != m_iresults.end()) found->second = std::move(read);
      }
      m_result.Load(file);
    }
    if (!skipResults)
      for (auto& [id, cached] : m_iresults) cached.Result.Validate(m_manager);
    m_result.Validate(m_manager);
    return true;
  } catch (...) {
    QueryLogCurrentException(log, __LINE__);
    return false;
  }
}
