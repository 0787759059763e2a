#pragma once
// CRKCollectionContainer: the value list of scripts (coclass RKCollection,
// made in process by its ProgID "Orvida.RKCollection"): an ordered list of
// values counted from 0, each a copy the list owns (a reference is kept as
// the value it refers to, an object with one reference of the list's own
// until its element is removed, replaced or the list is cleared or goes),
// with its JSON form as an array of texts. It holds nothing of the database.
//
// Used on the thread of the script that made it; no locks. Nothing of the
// list is released while the list is being changed: an element that goes
// is let go once the list is whole again, so an object that runs code as
// it ends finds the list in its new state.
//
// Error rule: the list's own members (Remove to Item) answer E_FAIL for any
// exception and log nothing. A position is converted to an unsigned number
// first: a conversion that fails is returned as its own code, without error
// information; a position outside the list (for Insert beyond Count) is the
// refusal [45101]. GetJSON and SetJSON follow the method pattern
// (RKScriptHelper.h, log source "atlclasses/RKCollectionContainer"); a text
// that is no JSON array of texts leaves the list empty (S_OK). A null out
// pointer is E_POINTER (GetJSON: E_INVALIDARG with the pattern's text).
#include <vector>

#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"

class CRKCollectionContainer
    : public CRKComClass<CRKCollectionContainer, IRKCollection, CLSID_RKCollection> {
 public:
  // IRKCollection
  HRESULT Remove(VARIANT Index) override;
  HRESULT Add(VARIANT Item) override;
  HRESULT Insert(VARIANT Index, VARIANT Item) override;
  HRESULT Clear() override;
  HRESULT get_Count(ULONG* pVal) override;
  // An enumerator over copies of the elements in order.
  HRESULT __NewEnum(IUnknown** pVal) override;
  HRESULT get_Item(VARIANT Index, VARIANT* Item) override;
  HRESULT put_Item(VARIANT Index, VARIANT newVal) override;
  // "[\r\n", then "\"text\"" per element joined by ",\r\n", then "\r\n]\r\n";
  // the texts JSON-escaped; an element without a text is left out.
  HRESULT GetJSON(BSTR* Result) override;
  // Replaces the elements with the texts of a JSON array of texts.
  HRESULT SetJSON(BSTR JSON) override;

 private:
  // The position a script gave, below limit: S_OK, the conversion's own
  // failure, or the refusal [45101].
  HRESULT Position(const VARIANT& index, size_t limit, size_t& position) const;

  std::vector<VARIANT> m_items;
};
