// CRKAttributeItem (RKAttributeItem.h): the item's record, its values made
// on demand with their defaults, copied in from other items and written
// back whole.
#include "src/app/atlclasses/RKAttributeItem.h"

#include <new>
#include <utility>

#include "base/TZLLogfile.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/RKAttributeCommon.h"
#include "src/app/atlclasses/RKAttributeValue.h"
#include "src/app/atlclasses/RKAttributeValues.h"

namespace {

// Holds an attribute item as one SData record and passes that record to the value and collection
// objects it hands out. GetValue and SetValue change the record in memory only; WriteBack is the
// step that sends all its values to the store. An item with instance number 0 takes its number
// from the first WriteBack that succeeds. GetValue and SetValue look the attribute up in the open
// store each time, so they refuse one that is gone.
constexpr DWORD kAttributeItemNoSuchSet = 45600;
constexpr DWORD kAttributeItemNoSuchAttribute = 45601;

}  // namespace

// The pointer leads into the vector: it is good only until a value is added.
VXSimpleDB::SValue* CRKAttributeItem::SData::Find(UINT attributeId) {
  for (VXSimpleDB::SValue& value : values)
    if (value.attribute_oid == attributeId) return &value;
  return nullptr;
}

CRKAttributeItem* CRKAttributeItem::Create(UINT setId, UINT ownerId, UINT instanceId,
                                           const std::vector<VXSimpleDB::SValue>* values) {
  // The values are copied, so the caller's vector may go afterwards; a null pointer gives an item
  // without values.
  try {
    auto data = std::make_shared<SData>();
    data->setId = setId;
    data->ownerId = ownerId;
    data->instanceId = instanceId;
    if (values) data->values = *values;
    return new CRKAttributeItem(std::move(data));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HRESULT CRKAttributeItem::get_Instance(ULONGLONG* Instance) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Instance)) return ReportInvalidArgument();
  *Instance = m_data->instanceId;
  return S_OK;
}

HRESULT CRKAttributeItem::get_Values(IRKAttributeValues** Values) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Values)) return ReportInvalidArgument();
  *Values = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKAttributeValues* values = CRKAttributeValues::Create(m_data);
    return values ? RKHandOut(values, IID_IRKAttributeValues, Values) : E_OUTOFMEMORY;
  });
}

HRESULT CRKAttributeItem::GetValue(BSTR AttributeName, IRKAttributeValue** Value) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Value)) return ReportInvalidArgument();
  *Value = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    VXSimpleDB* store = RKAttributeStore();
    VXSimpleDB::DomainIterator set;
    if (store == nullptr || !store->GetDomain(m_data->setId, set)) return ReportRefusal(kAttributeItemNoSuchSet);
    const VXSimpleDB::AttributePtr attribute = set->second.GetAttribute(RKAttributeText(AttributeName));
    if (!attribute) return ReportRefusal(kAttributeItemNoSuchAttribute);
    if (m_data->Find(attribute->oid) == nullptr) {
      // A value the item lacks joins it (with the default, when there is
      // one) and goes to the store with the next WriteBack.
      VXSimpleDB::SValue value(attribute->oid, u"", VXSimpleDB::SValue::FlagNull, attribute->dtype);
      store->DataApplyDefaults(value);
      m_data->values.push_back(std::move(value));
    }
    // Given the attribute's id and not the pointer from Find, which a later push_back could leave
    // dangling.
    CRKAttributeValue* object = CRKAttributeValue::Create(m_data, attribute->oid);
    return object ? RKHandOut(object, IID_IRKAttributeValue, Value) : E_OUTOFMEMORY;
  });
}

HRESULT CRKAttributeItem::SetValue(IRKAttributeValue* Value) {
  const CRKModuleState moduleState;
  if (Value == nullptr) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    CRKAttributeValue* source = nullptr;
    const HRESULT found = RKGetScriptObject(Value, IID_IRKAttributeValue, &source);
    if (FAILED(found)) return found;
    VXSimpleDB* store = RKAttributeStore();
    const VXSimpleDB::AttributePtr attribute = store ? store->GetAttribute(source->AttributeId()) : nullptr;
    // A value fits only the set its attribute belongs to; an attribute the store no longer has is
    // refused as well.
    if (!attribute || attribute->domain_oid != m_data->setId) return ReportRefusal(kAttributeItemNoSuchAttribute);
    const VXSimpleDB::SValue* given = source->Record().Find(source->AttributeId());
    // The source's record may not hold the value; then there is nothing to copy and this item
    // stays as it is.
    if (given == nullptr) return S_OK;
    // Copied first: the source may share this item's record, and given would then point into the
    // very vector that push_back grows.
    VXSimpleDB::SValue copy = *given;
    // The source's marks do not carry over: in this item the value is present and changed.
    copy.SetDeleted(false);
    copy.SetUpdated(true);
    if (VXSimpleDB::SValue* own = m_data->Find(copy.attribute_oid))
      *own = std::move(copy);
    else
      m_data->values.push_back(std::move(copy));
    return S_OK;
  });
}

HRESULT CRKAttributeItem::WriteBack(VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKAttributeItem::WriteBack", __LINE__, kSource);
  if (!RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    VXSimpleDB* store = RKAttributeStore();
    if (store == nullptr) return ReportReadOnly();
    VXSimpleDB::InstanceMap table;
    table[m_data->instanceId] = m_data->values;
    UINT created = 0;
    // A write the store refuses leaves Result at VARIANT_FALSE and still answers S_OK, so the
    // script has to look at Result.
    if (!store->DataSet(m_data->ownerId, table, false, &created, 0)) return S_OK;
    // If the store created instance 17, the next WriteBack goes to 17; left at 0, the record would
    // be written as a new item again.
    if (m_data->instanceId == 0) m_data->instanceId = created;
    *Result = VARIANT_TRUE;
    return S_OK;
  });
}
