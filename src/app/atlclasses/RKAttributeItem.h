#pragma once
// CRKAttributeItem: one item of an attribute set, that is one instance of
// the set's values for one owner (coclass RKAttributeItem, interface
// IRKAttributeItem): a file's for a file set, owner 0 for a global set.
//
// The item is a copy of stored data in memory, its record (SData) shared
// with the values collections and value objects it hands out, so each sees
// every change the others make. Nothing reaches the store before WriteBack,
// which writes the whole item; releasing every object without it discards
// the changes. A new item has instance id 0 until its first WriteBack.
//
// Used on the thread of the script engine that made it; the record is not
// guarded against other threads.
//
// Error rule: the method pattern (RKScriptHelper.h). GetValue answers
// [45600] when the item's set is gone and [45601] for a name that is no
// attribute of it; SetValue [45601] for a value of another set's attribute;
// WriteBack [45010] on a closed or read-only database (Result False), and
// False without error when the store refuses the write.
#include <memory>
#include <vector>

#include "Orvida.h"
#include "engine/attributes/VXSimpleDB.h"
#include "src/app/atlclasses/RKComClass.h"

class CRKAttributeItem : public CRKComClass<CRKAttributeItem, IRKAttributeItem, CLSID_RKAttributeItem> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/RKAttributeItem";

  // The record an item, its values collections and value objects share.
  struct SData {
    UINT setId = 0;
    UINT ownerId = 0;
    // Changed once, from 0 to the new id, by the first WriteBack that succeeds.
    UINT instanceId = 0;
    // At most one value per attribute id.
    std::vector<VXSimpleDB::SValue> values;

    // The first value of the attribute; null when the item has none.
    VXSimpleDB::SValue* Find(UINT attributeId);
  };

  // A new item with a record of its own (the values copied) and no
  // reference yet; null when it cannot be made.
  static CRKAttributeItem* Create(UINT setId, UINT ownerId, UINT instanceId,
                                  const std::vector<VXSimpleDB::SValue>* values);
  // The class object's: an empty record of no set.
  CRKAttributeItem() : m_data(std::make_shared<SData>()) {}
  explicit CRKAttributeItem(std::shared_ptr<SData> data) : m_data(std::move(data)) {}

  const SData& Data() const { return *m_data; }

  // IRKAttributeItem
  HRESULT get_Instance(ULONGLONG* Instance) override;
  HRESULT get_Values(IRKAttributeValues** Values) override;
  HRESULT GetValue(BSTR AttributeName, IRKAttributeValue** Value) override;
  HRESULT SetValue(IRKAttributeValue* Value) override;
  HRESULT WriteBack(VARIANT_BOOL* Result) override;

 private:
  const std::shared_ptr<SData> m_data;
};
