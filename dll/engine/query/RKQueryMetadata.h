#pragma once
// The filters over the metadata values: a text search with an operator
// (the query manager's metadata search), and the files that have, or lack,
// given values of one tag.
#include <vector>

#include "engine/RKEngineExport.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryBase.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKENGINE_API CRKQueryMetadata : public CRKQueryBase {
 public:
  // Which tags the search reads.
  enum EScopeKind : int { eScopeAllTags = 0, eScopeGroups = 1, eScopeTags = 2 };
  struct RKENGINE_API SParams {
    int Op = eOpContains;
    int ScopeKind = eScopeAllTags;
    bool Option = false;  // kept with the parameters; the run does not read it
    std::vector<UINT> Groups;
    std::vector<UINT> Tags;
    CString Pattern;
    ULONG Flags = 0;  // the search flags of CRKQueryManager::SearchMetabase
    bool operator==(const SParams& other) const;
    bool operator!=(const SParams& other) const { return !(*this == other); }
  };

  explicit CRKQueryMetadata(CRKQuery* query);
  CRKQueryMetadata(CRKQuery* query, const SParams& params);
  CRKQueryMetadata(const CRKQueryMetadata& other);
  CRKQueryMetadata& operator=(const CRKQueryMetadata& other);
  ~CRKQueryMetadata() override;

  const SParams& Params() const { return m_params; }
  void SetParams(const SParams& params);

  // False when the search failed (an invalid text among others) or was cancelled.
  bool Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) override;
  CRKQueryBase* Clone() const override;
  void Clear() override;
  void Store(CRKFile* file) override;
  void Load(CRKFile* file) override;

 private:
  SParams m_params;
};

class RKENGINE_API CRKQueryMDValues : public CRKQueryBase {
 public:
  // 0 any of the values, 1 all of them, 2 any non-empty value (the list is ignored).
  enum EMode : int { eModeAny = 0, eModeAll = 1, eModeNonEmpty = 2 };
  struct RKENGINE_API SParams {
    int Mode = eModeAny;
    UINT Tag = 0;  // 0: the filter passes nothing
    bool Negate = false;
    std::vector<SMDQueryValue> Values;
    bool operator==(const SParams& other) const;
    bool operator!=(const SParams& other) const { return !(*this == other); }
  };

  // A query holds five, with the ids 1700 to 1704.
  CRKQueryMDValues(CRKQuery* query, EQueryID id);
  CRKQueryMDValues(CRKQuery* query, EQueryID id, const SParams& params);
  CRKQueryMDValues(const CRKQueryMDValues& other);
  CRKQueryMDValues& operator=(const CRKQueryMDValues& other);
  ~CRKQueryMDValues() override;

  const SParams& Params() const { return m_params; }
  void SetParams(const SParams& params);

  // Reads the owning query's scope, not the files the earlier filters passed.
  bool Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) override;
  CRKQueryBase* Clone() const override;
  void Clear() override;
  void Store(CRKFile* file) override;
  void Load(CRKFile* file) override;

 private:
  SParams m_params;
};
