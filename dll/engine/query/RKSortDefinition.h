#pragma once
// A named sort order: a list of sort keys, the first the most significant,
// each further one breaking the ties of those before it.
#include <vector>

#include "base/VXStringHelper.h"
#include "engine/RKEngineExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;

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

  // Keys, texts and flags replaced by the built-in sort: highest score
  // first, ties by file name in logical order.
  static void CreateDefault(CRKSortDefinition& definition, const CString& name, const CString& description,
                            bool isDefault);
  // Deletes what the vector points to (null entries skipped) and empties it.
  static void FreeTVRKPSortDefinition(std::vector<CRKSortDefinition*>& list);
  // The target's definitions deleted, then a deep copy of each source one.
  static void CopyTVRKPSortDefinition(const std::vector<CRKSortDefinition*>& source,
                                      std::vector<CRKSortDefinition*>& target);
  // By name under the locale's collation, or by the sequences of key ids.
  static void SortTVRKPSortDefinition(std::vector<CRKSortDefinition*>& list, bool byName);

 private:
  SData m_data;
};

// The stored form: word version 1, name, description, flags, key count, then
// per key word version 2, key, order, 64-bit id, value kind. The compare
// mode is not stored and reads back as 0.
RKENGINE_API CRKFile& operator<<(CRKFile& file, const CRKSortDefinition& definition);
RKENGINE_API CRKFile& operator>>(CRKFile& file, CRKSortDefinition& definition);
