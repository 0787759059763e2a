#pragma once
// The filter over the files' attribute values: a chain of attribute
// searches, each combined with the files so far by the previous one's link.
#include <vector>

#include "engine/RKEngineExport.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryBase.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKENGINE_API CRKQueryAttributes : public CRKQueryBase {
 public:
  // How the next condition's files join those so far; any other value
  // leaves the next condition's files out.
  enum ELink : int { eLinkOr = 0, eLinkAnd = 1 };
  struct RKENGINE_API SCondition {
    int Op = eOpContains;
    int Link = eLinkAnd;
    UINT Set = 0;
    UINT Attribute = 0;
    CString Value;
    CString SecondValue;  // the upper bound of "between"
    bool operator==(const SCondition& other) const;
    bool operator!=(const SCondition& other) const { return !(*this == other); }
  };
  struct RKENGINE_API SParams {
    bool Negate = false;
    std::vector<SCondition> Conditions;
    bool operator==(const SParams& other) const;
    bool operator!=(const SParams& other) const { return !(*this == other); }
  };

  explicit CRKQueryAttributes(CRKQuery* query);
  CRKQueryAttributes(CRKQuery* query, const SParams& params);
  CRKQueryAttributes(const CRKQueryAttributes& other);
  CRKQueryAttributes& operator=(const CRKQueryAttributes& other);
  ~CRKQueryAttributes() override;

  const SParams& Params() const { return m_params; }
  void SetParams(const SParams& params);

  // False, with nothing added, when one of the searches fails.
  bool Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) override;
  CRKQueryBase* Clone() const override;
  void Clear() override;
  void Store(CRKFile* file) override;
  void Load(CRKFile* file) override;

 private:
  SParams m_params;
};
