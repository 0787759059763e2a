// CRKAttributeValues (RKAttributeValues.h): the item's values by attribute
// name or position.
#include "src/app/atlclasses/RKAttributeValues.h"

#include <new>
#include <utility>
#include <vector>

#include "src/app/atlclasses/RKAttributeCommon.h"
#include "src/app/atlclasses/RKAttributeValue.h"

namespace {

// Answers a script's questions about one item's values straight from the item record, which it
// shares through a shared_ptr and does not copy. Item takes one of two paths: a position picks a
// value directly, while a name is first turned into an attribute id by the set's definition in the
// store. Both paths, like the enumerator, end in AttributeValuesHandOut, which ties a new value
// object to the record and an attribute id, not to a position.
constexpr DWORD kAttributeValuesNoSuchAttribute = 45601;

HRESULT AttributeValuesHandOut(const std::shared_ptr<CRKAttributeItem::SData>& data, UINT attributeId,
                               VARIANT* out) {
  CRKAttributeValue* value = CRKAttributeValue::Create(data, attributeId);
  return value ? RKHandOutDispatch(value, out) : E_OUTOFMEMORY;
}

}  // namespace

CRKAttributeValues* CRKAttributeValues::Create(std::shared_ptr<SData> data) {
  return new (std::nothrow) CRKAttributeValues(std::move(data));
}

HRESULT CRKAttributeValues::get_Count(LONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = static_cast<LONG>(m_data->values.size());
  return S_OK;
}

HRESULT CRKAttributeValues::Item(VARIANT Index, VARIANT* Values) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Values)) return ReportInvalidArgument();
  *Values = VARIANT();
  return RKGuarded(kSource, __LINE__, [&] {
    SRKAttributeIndex index;
    const HRESULT read = RKAttributeReadIndex(Index, m_data->values.size(), true, index);
    if (FAILED(read)) return read;
    // The position indexes the vector without a further check, so it relies on the size passed to
    // RKAttributeReadIndex just above. This path does not need the store.
    if (!index.byName) return AttributeValuesHandOut(m_data, m_data->values[index.position].attribute_oid, Values);
    VXSimpleDB* store = RKAttributeStore();
    VXSimpleDB::DomainIterator set;
    if (store == nullptr || !store->GetDomain(m_data->setId, set)) return ReportRefusal(kAttributeValuesNoSuchAttribute);
    const UINT attributeId = set->second.GetAttributeOid(index.name);
    if (attributeId == 0) return ReportRefusal(kAttributeValuesNoSuchAttribute);
    // Id 0 above means the set does not know the name; here the name is known but the item has no
    // value for it, so the result stays the empty variant assigned at the start.
    if (m_data->Find(attributeId) == nullptr) return S_OK;
    return AttributeValuesHandOut(m_data, attributeId, Values);
  });
}

HRESULT CRKAttributeValues::get___NewEnum(IUnknown** ppEnum) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(ppEnum)) return ReportInvalidArgument();
  *ppEnum = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    // Sized in full beforehand, so each slot can be filled in place through its address.
    std::vector<VARIANT> items(m_data->values.size());
    for (size_t i = 0; i < items.size(); ++i)
      if (FAILED(AttributeValuesHandOut(m_data, m_data->values[i].attribute_oid, &items[i]))) return E_OUTOFMEMORY;
    return RKMakeEnumerator(std::move(items), ppEnum);
  });
}
