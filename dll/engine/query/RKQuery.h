#pragma once
// A query: one object of every filter the engine knows, in a fixed order,
// each switched on or off with its own parameters. A run lets every enabled
// filter narrow the files the earlier ones accepted and combines their
// scored results; the result of each filter is kept between runs and
// computed again only when the filter, its switch, the inputs or an earlier
// filter changed.
//
// A query is used by one thread at a time; Cancel alone may come from
// another thread while Run works.
#include <atomic>
#include <map>
#include <vector>

#include "base/BitVector.h"
#include "engine/RKEngineExport.h"
#include "engine/query/RKQueryBase.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;
class CRKQueryManager;

// A value of the metadata-values filter: wanted (1), excluded (2) or
// skipped (4), and its text.
struct RKENGINE_API SMDQueryValue {
  enum : DWORD { eWanted = 1, eExcluded = 2, eSkipped = 4 };
  DWORD Flags = eWanted;
  CString Value;

  SMDQueryValue() = default;
  SMDQueryValue(const CString& value, DWORD flags) : Flags(flags), Value(value) {}
  bool operator==(const SMDQueryValue& other) const { return Flags == other.Flags && Value == other.Value; }
  bool operator!=(const SMDQueryValue& other) const { return !(*this == other); }
};

class RKENGINE_API CRKQuery {
 public:
  typedef CRKQueryBase::EQueryID EQueryID;
  typedef CRKQueryBase::CResultSet CResultSet;

  // The cached result of one filter.
  struct RKENGINE_API SIntermediateResult {
    bool Valid = false;
    CResultSet Result;
    // Invalid, empty, time stamp touched.
    void Reset();
  };
  typedef std::map<int, SIntermediateResult> IntermediateResults;

  // Flags bit: start from the scope even when a filter needs the originals.
  enum : DWORD { eFlagScopeFirst = 2, eDefaultFlags = 5 };

  explicit CRKQuery(CRKQueryManager* manager);
  CRKQuery(const CRKQuery& other);
  // As the copy, but without the other's results when withResults is
  // false: a copy made to run computes them afresh on its first run anyway.
  CRKQuery(const CRKQuery& other, bool withResults);
  CRKQuery& operator=(const CRKQuery& other);
  virtual ~CRKQuery();

  virtual bool RequiresOriginals() const;
  // False after logging an exception.
  virtual bool Store(CRKFile* file, bool withResults);
  // The least a stored record takes (version, three empty texts, source type,
  // flags, recursion flag, filter count, results flag), for lists of them.
  static constexpr UINT kMinRecordBytes = 2 + 3 * 4 + 4 + 4 + 1 + 4 + 1;
  virtual bool Load(CRKFile* file, bool skipResults);

  // As assignment, but this query keeps its ID.
  void Set(const CRKQuery* other);
  void Clear();
  void ClearSubQueries();
  CRKQueryBase* GetQuery(EQueryID id);
  const CRKQueryBase* GetQuery(EQueryID id) const;
  // Switches the filter and resets its cached result and those of every
  // filter after it; nothing when it is already so.
  void EnableQuery(EQueryID id, bool on);
  void EnableQueries(bool on);
  bool HasEnabled() const;
  void ResetResults();
  // May be called from another thread while Run works.
  void Cancel();
  // Null scope: every file of the catalogue; null originals: the scope.
  void SetOriginalsAndScope(const CBitVector* originals, const CBitVector* scope);
  // True when the run finished without being cancelled.
  bool Run();
  bool Run(const CBitVector* originals, const CBitVector* scope);

  bool operator<(const CRKQuery& other) const { return m_name.Compare(other.m_name) < 0; }

  CRKQueryManager* QueryManager() { return m_manager; }
  const CRKQueryManager* QueryManager() const { return m_manager; }
  CString& ID() { return m_id; }
  const CString& ID() const { return m_id; }
  CString& Name() { return m_name; }
  const CString& Name() const { return m_name; }
  CString& Desc() { return m_desc; }
  const CString& Desc() const { return m_desc; }
  CRKQueryBase::ESourceType& SourceType() { return m_sourceType; }
  CRKQueryBase::ESourceType SourceType() const { return m_sourceType; }
  DWORD& Flags() { return m_flags; }
  DWORD Flags() const { return m_flags; }
  bool& SourceRecursive() { return m_sourceRecursive; }
  bool SourceRecursive() const { return m_sourceRecursive; }
  int RunProgress() const { return m_runProgress.load(std::memory_order_relaxed); }
  bool Canceled() const { return m_canceled.load(std::memory_order_relaxed); }
  const CBitVector* Originals() const { return m_originals; }
  const CBitVector* Scope() const { return m_scope; }
  CResultSet& Result() { return m_result; }
  const CResultSet& Result() const { return m_result; }

  const std::vector<CRKQueryBase*>& Filters() const { return m_queries; }
  const IntermediateResults& IResults() const { return m_iresults; }

  // The filter ids in the order a query creates them (21 objects).
  static const std::vector<EQueryID>& CreationOrder();

 protected:
  void CreateQueries();
  void DestroyQueries();
  void CombineIResults(const CBitVector& current, bool intersect, double minScore, UINT maxCount);

  // For the tests of the combination: the cached results as a run left them.
  IntermediateResults& IResultsForTesting() { return m_iresults; }

 private:
  void CopyFrom(const CRKQuery& other, bool keepID, bool withResults = true);
  bool RunFilters();
  // CombineIResults for results that only accept or reject; false, with
  // nothing done, for any other.
  bool CombineAcceptedOnly(const std::vector<const SIntermediateResult*>& used, const CBitVector& current);
  CBitVector* AllFiles() const;

  CRKQueryManager* m_manager;
  CString m_id;
  CString m_name;
  CString m_desc;
  CRKQueryBase::ESourceType m_sourceType = CRKQueryBase::eSourceNone;
  DWORD m_flags = eDefaultFlags;
  bool m_sourceRecursive = false;
  std::atomic<bool> m_canceled{false};
  std::atomic<int> m_runProgress{0};
  std::vector<CRKQueryBase*> m_queries;
  CBitVector* m_originals = nullptr;
  CBitVector* m_scope = nullptr;
  CResultSet m_result;
  bool m_hasLastOptions = false;
  DWORD m_lastOptions = 0;
  IntermediateResults m_iresults;
  CBitVector m_lastOriginals;
  CBitVector m_lastScope;
};

// An owning list of queries, as the query manager fills it from the stored
// definitions. It cannot be copied: it deletes its queries.
class RKENGINE_API CRKQueryStack : public std::vector<CRKQuery*> {
 public:
  CRKQueryStack() = default;
  CRKQueryStack(const CRKQueryStack&) = delete;
  CRKQueryStack& operator=(const CRKQueryStack&) = delete;
  ~CRKQueryStack();

 protected:
  // Deletes every query; the capacity stays.
  void Delete();

  friend class CRKQueryManager;
};
