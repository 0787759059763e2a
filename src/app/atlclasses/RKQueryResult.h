#pragma once
// CRKQueryResult, CRKQueryResultGroup and CRKQueryResultItem: the result of
// a query object's last search as scripts read it (coclasses RKQueryResult,
// RKQueryResultGroup and RKQueryResultItem). The result is a copy of the
// engine query's result set taken when the query's Result was read: groups
// by ascending original id, each with its found files in the engine's
// order. A later search of the query changes no result, group or item that
// was handed out; none of them holds the query. Groups and items are new
// objects made at each access. Made by their class objects they are empty:
// no groups; original 0 without entries; similarity 100 and file 0.
//
// Used on the thread of the calling script; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h). Item with an index
// that is no number, below 1 or above Count is E_INVALIDARG without error
// information, the result an empty object reference; the group's and the
// result's Item convert the caller's index to a number in place. Original
// and File of id 0 are Nothing with S_OK.
#include <vector>

#include "Orvida.h"
#include "engine/query/RKQueryBase.h"
#include "src/app/atlclasses/RKComClass.h"

class CRKQueryResultItem : public CRKComClass<CRKQueryResultItem, IRKQueryResultItem, CLSID_RKQueryResultItem> {
 public:
  typedef CRKQueryBase::SResultEntry SEntry;
  static constexpr const char16_t* kSource = u"atlclasses/RKQueryResultItem";

  // A new item of a copy of the entry with no reference yet; null when it cannot be made.
  static CRKQueryResultItem* Create(const SEntry& entry);
  CRKQueryResultItem() : m_entry(100.0, 0) {}
  explicit CRKQueryResultItem(const SEntry& entry) : m_entry(entry) {}

  // IRKQueryResultItem
  HRESULT get_File(IFile** File) override;
  HRESULT get_Similarity(double* pVal) override;

 private:
  const SEntry m_entry;
};

class CRKQueryResultGroup : public CRKComClass<CRKQueryResultGroup, IRKQueryResultGroup, CLSID_RKQueryResultGroup> {
 public:
  typedef CRKQueryBase::CResultSet::EntryList EntryList;
  static constexpr const char16_t* kSource = u"atlclasses/RKQueryResultGroup";

  // A new group of the original and a copy of its entries, no reference yet; null when it cannot be made.
  static CRKQueryResultGroup* Create(UINT original, const EntryList& entries);
  CRKQueryResultGroup() = default;
  CRKQueryResultGroup(UINT original, const EntryList& entries) : m_original(original), m_entries(entries) {}

  // IRKQueryResultGroup
  HRESULT get_Original(IFile** pVal) override;
  HRESULT get_Count(LONG* pVal) override;
  HRESULT get_Files(IFiles** pVal) override;
  HRESULT __NewEnum(IUnknown** pVal) override;
  HRESULT Item(VARIANT* Index, VARIANT* Item) override;

 private:
  const UINT m_original = 0;
  const EntryList m_entries;
};

class CRKQueryResult : public CRKComClass<CRKQueryResult, IRKQueryResult, CLSID_RKQueryResult> {
 public:
  typedef CRKQueryBase::CResultSet CResultSet;
  static constexpr const char16_t* kSource = u"atlclasses/RKQueryResult";

  // A new result of a copy of the set and the search kind, no reference yet; null when it cannot be made.
  static CRKQueryResult* Create(const CResultSet& result, DWORD kind);
  CRKQueryResult() = default;
  CRKQueryResult(const CResultSet& result, DWORD kind) : m_result(result), m_kind(kind) {}

  // The search kind of the query when the copy was taken (0 none, 1 duplicates, 2 similar).
  DWORD Kind() const { return m_kind; }

  // IRKQueryResult
  HRESULT get_Count(LONG* pVal) override;
  HRESULT __NewEnum(IUnknown** pVal) override;
  HRESULT Item(VARIANT* Index, VARIANT* Item) override;

 private:
  const CResultSet m_result;
  const DWORD m_kind = 0;
};

// The position an Item index names, converted to a number in the caller's
// variant as the result's and the group's Item do; E_INVALIDARG for one
// that is no number or lies outside 1 to count.
HRESULT RKQueryResultPosition(VARIANT* index, size_t count, size_t& position);
