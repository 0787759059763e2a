#pragma once
// CCollectionsScript: a read-only list of collections for scripts (coclass
// Collections, interface ICollections). Made empty of the default maker it
// takes every collection of the open database in the collection manager's
// order; other makers set the ids they stand for. A snapshot: later changes
// of the database do not reach it. Items are Collection objects made at each
// access, by position only; Get finds a collection by its type.
//
// Used on the thread of the calling script; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h). Item with a position
// outside 1 to Count or an index that is no number is E_INVALIDARG without
// error information; Get of a label or child that does not exist is
// Nothing and S_OK.
#include <vector>

#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"

class CCollectionsScript : public CRKComClass<CCollectionsScript, ICollections, CLSID_Collections> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/CollectionsScript";

  // A new list of every collection with no reference yet; null when it cannot be made.
  static CCollectionsScript* Create();
  // A new list of exactly these ids; null when it cannot be made.
  static CCollectionsScript* Create(const std::vector<int>& ids);
  // Every collection of the open database (none without one).
  CCollectionsScript();

  // Only its maker sets the list, before the object is handed out.
  void SetIds(const std::vector<int>& ids) { m_ids = ids; }
  const std::vector<int>& Ids() const { return m_ids; }

  // ICollections
  HRESULT get_Count(LONG* pVal) override;
  HRESULT Item(VARIANT Index, VARIANT* pItem) override;
  HRESULT __NewEnum(IUnknown** pVal) override;
  HRESULT Get(CollectionType Type, BSTR Name, ICollection** Result) override;

 private:
  std::vector<int> m_ids;
};
