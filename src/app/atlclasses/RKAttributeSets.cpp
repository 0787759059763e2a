// CRKAttributeSets (RKAttributeSets.h): the store's sets by name or
// position in name order.
#include "src/app/atlclasses/RKAttributeSets.h"

#include <iterator>
#include <utility>
#include <vector>

#include "src/app/atlclasses/RKAttributeCommon.h"
#include "src/app/atlclasses/RKAttributeSet.h"

namespace {

constexpr DWORD kAttributeSetsNoSuchSet = 45600;

// The sets as loaded now; none while no database is open.
VXSimpleDB::DomainSnapshot AttributeSetsNow() {
  // Count, Item and the enumeration all get their sets here, so with no database open they see an
  // empty collection and not an error.
  VXSimpleDB* store = RKAttributeStore();
  return store ? store->Domains() : VXSimpleDB::DomainSnapshot();
}

// A set that cannot be made leaves the result empty: no error.
HRESULT AttributeSetsHandOut(UINT setId, VARIANT* out) {
  CRKAttributeSet* set = CRKAttributeSet::Create(setId);
  return set ? RKHandOutDispatch(set, out) : S_OK;
}

}  // namespace

HRESULT CRKAttributeSets::get_Count(LONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = 0;
  return RKGuarded(kSource, __LINE__, [&] {
    *pVal = static_cast<LONG>(AttributeSetsNow().size());
    return S_OK;
  });
}

HRESULT CRKAttributeSets::Item(VARIANT Index, VARIANT* Values) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Values)) return ReportInvalidArgument();
  *Values = VARIANT();
  return RKGuarded(kSource, __LINE__, [&] {
    // One snapshot serves the whole call: the range check, the step to the position and the search
    // by name must agree on the same sets. A second call of AttributeSetsNow could return a
    // different number of them.
    const VXSimpleDB::DomainSnapshot sets = AttributeSetsNow();
    SRKAttributeIndex index;
    // The true admits names; index.byName then tells whether name or position was filled. With
    // sets "Author" and "Genre", Index 2 gives position 1 and so "Genre", while the text "Genre"
    // goes to the search below.
    const HRESULT read = RKAttributeReadIndex(Index, sets.size(), true, index);
    if (FAILED(read)) return read;
    if (!index.byName)
      return AttributeSetsHandOut(std::next(sets.begin(), static_cast<std::ptrdiff_t>(index.position))->second.oid,
                                  Values);
    const auto found = sets.find(index.name);
    if (found == sets.end()) return ReportRefusal(kAttributeSetsNoSuchSet);
    return AttributeSetsHandOut(found->second.oid, Values);
  });
}

HRESULT CRKAttributeSets::get___NewEnum(IUnknown** ppEnum) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(ppEnum)) return ReportInvalidArgument();
  *ppEnum = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    std::vector<VARIANT> items;
    // The snapshot is a temporary, but the range loop holds it until its end, so set stays valid
    // in each pass.
    for (const auto& [name, set] : AttributeSetsNow()) {
      CRKAttributeSet* object = CRKAttributeSet::Create(set.oid);
      // Here a set that cannot be made is an error, unlike in Item: an enumeration with a silent
      // gap would not match Count.
      if (object == nullptr) return E_OUTOFMEMORY;
      items.emplace_back();
      if (FAILED(RKHandOutDispatch(object, &items.back()))) return E_FAIL;
    }
    return RKMakeEnumerator(std::move(items), ppEnum);
  });
}
