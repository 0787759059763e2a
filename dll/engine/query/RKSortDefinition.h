#pragma once
// A named sort order: a list of sort keys, the first the most significant,
// each further one breaking the ties of those before it.
#include <vector>

#include "base/VXStringHelper.h"
#include "engine/RKEngineExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKENGINE_API CRKSortDefinition {
 public:
  enum EOrder : int { eAscending = 0, eDescending = 1 };
  // The key ids the engine itself sorts by.
  enum : int { eKeyFileNameLogical = 22, eKeyCaptureTime = 200, eKeyTagValue = 1000 };
  enum : UINT { eFlagDefault = 1, eFlagCustomOrder = 2 };

  struct SSortKey {
    int Key = 20;
    EOrder Order = eAscending;
    VXStringHelper::ECompareMode CompareMode = static_cast<VXStringHelper::ECompareMode>(0);
    UINT Id = 0;         // the tag id of key 1000, the attribute id of key 500
    int ValueKind = 0;   // key 1000: 0 texts, 10 texts as numbers, 100 raw texts, 110 raw texts as numbers
    bool operator==(const SSortKey&) const = default;
  };

  struct SData {
    std::vector<SSortKey> keys;
    CString name;
    CString description;
    UINT flags = 0;
  };

  CRKSortDefinition();
  CRKSortDefinition(const CRKSortDefinition&) = default;
  CRKSortDefinition& operator=(const CRKSortDefinition&) = default;
  virtual ~CRKSortDefinition();

  SData& Data() { return m_data; }
  const SData& Data() const { return m_data; }

 private:
  SData m_data;
};
