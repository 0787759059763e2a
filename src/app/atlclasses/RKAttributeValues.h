#pragma once
// CRKAttributeValues: the values of one attribute item (coclass
// RKAttributeValues, interface IRKAttributeValues), sharing the item's
// record, so that it counts and hands out what the item holds now.
//
// Used on the thread of the script engine that made it; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h). Item by a name that is
// no attribute of the item's set (or of a set that is gone) answers
// [45601]; by the name of an attribute the item holds no value of, an
// empty result and S_OK; a position outside E_INVALIDARG without error
// information.
#include <memory>

#include "Orvida.h"
#include "src/app/atlclasses/RKAttributeItem.h"
#include "src/app/atlclasses/RKComClass.h"

class CRKAttributeValues : public CRKComClass<CRKAttributeValues, IRKAttributeValues, CLSID_RKAttributeValues> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/RKAttributeValues";
  using SData = CRKAttributeItem::SData;

  // A new object over the item's record with no reference yet; null when
  // it cannot be made.
  static CRKAttributeValues* Create(std::shared_ptr<SData> data);
  // The class object's: an empty record of no set.
  CRKAttributeValues() : m_data(std::make_shared<SData>()) {}
  explicit CRKAttributeValues(std::shared_ptr<SData> data) : m_data(std::move(data)) {}

  // IRKAttributeValues
  HRESULT get_Count(LONG* pVal) override;
  HRESULT get___NewEnum(IUnknown** ppEnum) override;
  HRESULT Item(VARIANT Index, VARIANT* Values) override;

 private:
  const std::shared_ptr<SData> m_data;
};
