#pragma once
// CRKAttributeItems: the items of one attribute set for one owner (coclass
// RKAttributeItems, interface IRKAttributeItems), handed out by the File
// and Database objects. Its maker fills the table once (instance id to the
// instance's values); it is never read again, so a WriteBack of an item it
// handed out does not change it. Every Item and every enumeration makes new
// items, each with a copy of its values: two items of one instance are
// independent.
//
// Used on the thread of the script engine that made it; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h); Item takes positions
// only (a text is converted to one) and answers E_INVALIDARG without error
// information for one outside 1 to Count.
#include "Orvida.h"
#include "engine/attributes/VXSimpleDB.h"
#include "src/app/atlclasses/RKComClass.h"

class CRKAttributeItems : public CRKComClass<CRKAttributeItems, IRKAttributeItems, CLSID_RKAttributeItems> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/RKAttributeItems";

  // A new, empty collection with no reference yet; null when it cannot be made.
  static CRKAttributeItems* Create(UINT setId, UINT ownerId);
  // The class object's: no set, no items.
  CRKAttributeItems() = default;
  CRKAttributeItems(UINT setId, UINT ownerId) : m_setId(setId), m_ownerId(ownerId) {}

  // For the maker to fill, before the collection is handed out.
  VXSimpleDB::InstanceMap& Table() { return m_table; }

  // IRKAttributeItems
  HRESULT get_Count(LONG* pVal) override;
  HRESULT get___NewEnum(IUnknown** ppEnum) override;
  HRESULT Item(VARIANT Index, VARIANT* Values) override;

 private:
  // A new item of the table's entry into the variant.
  HRESULT HandOut(const VXSimpleDB::InstanceMap::value_type& entry, VARIANT* out) const;

  const UINT m_setId = 0;
  const UINT m_ownerId = 0;
  VXSimpleDB::InstanceMap m_table;
};
