#pragma once
// CRKSearchEngineResult and CRKSearchEngineResultItem: the matches of one
// metadata search of the search object (coclasses RKSearchEngineResult and
// RKSearchEngineResultItem). The result owns the search's records (file,
// tag, the whole stored value with its language) in the engine's order,
// file id then tag id, filled once by the search and never changed; each
// access hands out a new item holding a copy of one record. Made by their
// class objects, a result is empty and an item names file 0 and tag 0 with
// an empty value.
//
// Used on the thread of the calling script; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h). Item with an index
// that is no number, below 1 or above Count is E_INVALIDARG without error
// information (the caller's index stays as it was); an item or a File
// object that cannot be made is Nothing with S_OK; TagInfo of a tag the
// store does not know is Nothing.
#include <vector>

#include "Orvida.h"
#include "engine/query/RKQueryManager.h"
#include "src/app/atlclasses/RKComClass.h"

class CRKSearchEngineResultItem
    : public CRKComClass<CRKSearchEngineResultItem, IRKSearchEngineResultItem, CLSID_RKSearchEngineResultItem> {
 public:
  typedef CRKQueryManager::SMBResult SRecord;
  static constexpr const char16_t* kSource = u"atlclasses/RKSearchEngineResultItem";

  // A new item of a copy of the record with no reference yet; null when it cannot be made.
  static CRKSearchEngineResultItem* Create(const SRecord& record);
  CRKSearchEngineResultItem() = default;
  explicit CRKSearchEngineResultItem(const SRecord& record) : m_record(record) {}

  // IRKSearchEngineResultItem
  HRESULT get_File(IFile** File) override;
  HRESULT get_TagInfo(ITagInfo** TagInfo) override;
  HRESULT get_Data(VARIANT* Data) override;
  HRESULT get_LangID(BSTR* Lang) override;

 private:
  const SRecord m_record;
};

class CRKSearchEngineResult
    : public CRKComClass<CRKSearchEngineResult, IRKSearchEngineResult, CLSID_RKSearchEngineResult> {
 public:
  typedef CRKQueryManager::SMBResult SRecord;
  static constexpr const char16_t* kSource = u"atlclasses/RKSearchEngineResult";

  // A new, empty result with no reference yet; null when it cannot be made.
  static CRKSearchEngineResult* Create();
  CRKSearchEngineResult() = default;

  // Only the search that made the result fills the records.
  std::vector<SRecord>& Records() { return m_records; }
  const std::vector<SRecord>& Records() const { return m_records; }

  // IRKSearchEngineResult
  HRESULT get_Count(LONG* pVal) override;
  HRESULT __NewEnum(IUnknown** pVal) override;
  HRESULT Item(VARIANT Index, VARIANT* Item) override;

 private:
  std::vector<SRecord> m_records;
};

// A new tag information object of the store's definition of the tag into
// the out pointer; Nothing with S_OK for a tag the open database's store
// does not know (or with no database open); E_OUTOFMEMORY when it cannot be made.
HRESULT RKSearchEngineTagInfo(UINT tagId, ITagInfo** ppInfo);
