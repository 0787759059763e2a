#pragma once
// CRKDictionary: the dictionary of scripts (coclass RKDictionary, made in
// process by its ProgID "Orvida.RKDictionary"): an ordered map from scalar
// keys to values, both copies owned by the map (a reference is stored as
// the value it refers to), with its JSON form.
//
// Key order is total: keys are ordered by kind first (null, numbers, dates,
// texts, then everything else by kind) and by VarCmp within the first four
// kinds (user's default locale, case counts: "a" and "A" are two keys);
// the rest order by their values' bits (an object by its address). So 1,
// "1" and the date 1 are three keys, and no two keys are ever "equal" to a
// third while differing from each other.
//
// Error rule: the dictionary's own members (Count to __NewEnum) answer
// E_FAIL for any exception and log nothing; Item of a missing key sets the
// error information [45100] and answers E_FAIL. GetJSON and SetJSON follow
// the method pattern (RKScriptHelper.h, log source "atlclasses/RKDictionary").
// A null out pointer is E_POINTER.
#include <map>

#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"

class CRKDictionary : public CRKComClass<CRKDictionary, IRKDictionary, CLSID_RKDictionary> {
 public:
  struct KeyLess {
    bool operator()(const VARIANT& a, const VARIANT& b) const;
  };

  HRESULT get_Count(ULONG* pVal) override;
  HRESULT Clear() override;
  HRESULT get_Exists(VARIANT Key, VARIANT_BOOL* pVal) override;
  HRESULT Remove(VARIANT Key) override;
  // VT_ARRAY | VT_VARIANT, lower bound 0, the keys in order (no elements when empty).
  HRESULT get_Keys(VARIANT* pVal) override;
  HRESULT get_Item(VARIANT Key, VARIANT* pVal) override;
  HRESULT put_Item(VARIANT Key, VARIANT newVal) override;
  HRESULT putref_Item(VARIANT Key, VARIANT newVal) override;
  // An enumerator over copies of the keys in order.
  HRESULT __NewEnum(IUnknown** ppEnum) override;
  // "{\r\n", then "\t\"key\":\"value\"" per entry joined by ",\r\n", then
  // "\r\n}\r\n"; both as text (VariantChangeType), JSON-escaped; an entry
  // whose key or value has no text is left out.
  HRESULT GetJSON(BSTR* pVal) override;
  // Replaces the contents with the text members of a flat JSON object of
  // texts; anything else leaves the dictionary empty (S_OK).
  HRESULT SetJSON(BSTR JSON) override;

 private:
  std::map<VARIANT, VARIANT, KeyLess> m_items;
};
