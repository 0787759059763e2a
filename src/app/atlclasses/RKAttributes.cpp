// CRKAttributes (RKAttributes.h): the set's attributes by name or position.
#include "src/app/atlclasses/RKAttributes.h"

#include <new>
#include <utility>
#include <vector>

#include "src/app/atlclasses/RKAttribute.h"
#include "src/app/atlclasses/RKAttributeCommon.h"

namespace {

// Serves the attributes of a set that is known here only by its id. After checking the out
// pointer, a call fetches the store and finds the set in it, and the iterator it gets is used for
// that call alone. Item and the enumerator wrap definitions in CRKAttribute objects, but they
// differ when one cannot be made: Item leaves an empty result with S_OK, while the enumerator
// fails as a whole, so a script does not walk a list with gaps.
constexpr DWORD kAttributesNoSuchSet = 45600;
constexpr DWORD kAttributesNoSuchAttribute = 45601;

// An attribute that cannot be made leaves the result empty: no error.
HRESULT AttributesHandOut(const VXSimpleDB::SAttribute& definition, VARIANT* out) {
  CRKAttribute* attribute = CRKAttribute::Create(definition);
  return attribute ? RKHandOutDispatch(attribute, out) : S_OK;
}

}  // namespace

CRKAttributes* CRKAttributes::Create(UINT setId) { return new (std::nothrow) CRKAttributes(setId); }

HRESULT CRKAttributes::get_Count(LONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = 0;
  // The count is already 0 here, so a refusal leaves the caller with 0 and not with an old number.
  return RKGuarded(kSource, __LINE__, [&] {
    VXSimpleDB* store = RKAttributeStore();
    VXSimpleDB::DomainIterator set;
    if (store == nullptr || !store->GetDomain(m_setId, set)) return ReportRefusal(kAttributesNoSuchSet);
    *pVal = static_cast<LONG>(set->second.attributes.size());
    return S_OK;
  });
}

HRESULT CRKAttributes::Item(VARIANT Index, VARIANT* Values) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Values)) return ReportInvalidArgument();
  *Values = VARIANT();
  return RKGuarded(kSource, __LINE__, [&] {
    VXSimpleDB* store = RKAttributeStore();
    VXSimpleDB::DomainIterator set;
    if (store == nullptr || !store->GetDomain(m_setId, set)) return ReportRefusal(kAttributesNoSuchSet);
    const std::vector<VXSimpleDB::AttributePtr>& attributes = set->second.attributes;
    SRKAttributeIndex index;
    // Positions come back counted from 0, as they index the vector directly: with three attributes
    // a script's 1 to 3 become 0 to 2. The set must be found first, because its size is the bound.
    const HRESULT read = RKAttributeReadIndex(Index, attributes.size(), true, index);
    if (FAILED(read)) return read;
    if (!index.byName) return AttributesHandOut(*attributes[index.position], Values);
    const VXSimpleDB::AttributePtr found = set->second.GetAttribute(index.name);
    // A null pointer is how an unknown name shows, so it must be tested before the dereference
    // below.
    if (!found) return ReportRefusal(kAttributesNoSuchAttribute);
    return AttributesHandOut(*found, Values);
  });
}

HRESULT CRKAttributes::get___NewEnum(IUnknown** ppEnum) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(ppEnum)) return ReportInvalidArgument();
  *ppEnum = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    VXSimpleDB* store = RKAttributeStore();
    VXSimpleDB::DomainIterator set;
    if (store == nullptr || !store->GetDomain(m_setId, set)) return ReportRefusal(kAttributesNoSuchSet);
    std::vector<VARIANT> items;
    for (const VXSimpleDB::AttributePtr& definition : set->second.attributes) {
      CRKAttribute* attribute = CRKAttribute::Create(*definition);
      if (attribute == nullptr) return E_OUTOFMEMORY;
      items.emplace_back();
      // The address of the last slot is used at once and not kept, since a later emplace_back may
      // move the elements. If the hand-out fails, RKHandOutDispatch has already deleted the
      // attribute, so it must not be deleted here.
      if (FAILED(RKHandOutDispatch(attribute, &items.back()))) return E_FAIL;
    }
    return RKMakeEnumerator(std::move(items), ppEnum);
  });
}
