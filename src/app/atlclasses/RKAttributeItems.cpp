// CRKAttributeItems (RKAttributeItems.h): the table's items by position,
// in ascending instance id.
#include "src/app/atlclasses/RKAttributeItems.h"

#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "src/app/atlclasses/RKAttributeCommon.h"
#include "src/app/atlclasses/RKAttributeItem.h"

CRKAttributeItems* CRKAttributeItems::Create(UINT setId, UINT ownerId) {
  return new (std::nothrow) CRKAttributeItems(setId, ownerId);
}

// Takes one table entry, instance id in first and values in second, and makes the item anew for
// set and owner of this collection. Item and get___NewEnum both go through here, so the two give
// out items built the same way.
HRESULT CRKAttributeItems::HandOut(const VXSimpleDB::InstanceMap::value_type& entry, VARIANT* out) const {
  CRKAttributeItem* item = CRKAttributeItem::Create(m_setId, m_ownerId, entry.first, &entry.second);
  return item ? RKHandOutDispatch(item, out) : E_OUTOFMEMORY;
}

HRESULT CRKAttributeItems::get_Count(LONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = static_cast<LONG>(m_table.size());
  return S_OK;
}

HRESULT CRKAttributeItems::Item(VARIANT Index, VARIANT* Values) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Values)) return ReportInvalidArgument();
  *Values = VARIANT();
  return RKGuarded(kSource, __LINE__, [&] {
    SRKAttributeIndex index;
    // The false rules out lookup by name, so on success only index.position counts. It is
    // zero-based: with instances 4, 9 and 12 in the table, Index 2 gives position 1 and so
    // instance 9. Nothing may use the position before the check below, as stepping past the end of
    // the table is undefined.
    const HRESULT read = RKAttributeReadIndex(Index, m_table.size(), false, index);
    if (FAILED(read)) return read;
    return HandOut(*std::next(m_table.begin(), static_cast<std::ptrdiff_t>(index.position)), Values);
  });
}

HRESULT CRKAttributeItems::get___NewEnum(IUnknown** ppEnum) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(ppEnum)) return ReportInvalidArgument();
  *ppEnum = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    std::vector<VARIANT> items;
    items.reserve(m_table.size());
    for (const auto& entry : m_table) {
      items.emplace_back();
      // One item that fails ends the whole enumeration: ppEnum is still null here, because the
      // enumerator is made only after the loop.
      if (FAILED(HandOut(entry, &items.back()))) return E_OUTOFMEMORY;
    }
    return RKMakeEnumerator(std::move(items), ppEnum);
  });
}
