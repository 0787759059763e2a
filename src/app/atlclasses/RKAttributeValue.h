#pragma once
// CRKAttributeValue: one value of an attribute item (coclass
// RKAttributeValue, interface IRKAttributeValue). It holds the item's
// shared record and an attribute id, never a position: each call looks up
// the record's value of that attribute, so the object follows every change
// any object of the item makes, however the values grow.
//
// Value put converts by the attribute's type into the stored text (texts,
// "1"/"0", ISO 8601 dates and times in UTC form, decimal integers, reals
// as RKAttributeRealText writes them); a reference is set only through
// Reference, which also carries the item's other references into the same
// set that pointed at the same record. Changes stay in the record until the
// item's WriteBack.
//
// Used on the thread of the script engine that made it; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h). [45601] when the item
// holds no value of the attribute (or the attribute is gone, or is no
// reference for Reference put); Value put: [45010] on a closed or read-only
// database, [45602] for a value that does not convert (NaN and infinities
// of reals included), [45603] on a reference; Reference put [45604] for an
// item that is not of the referenced set.
#include <memory>

#include "Orvida.h"
#include "src/app/atlclasses/RKAttributeItem.h"
#include "src/app/atlclasses/RKComClass.h"

class CRKAttributeValue : public CRKComClass<CRKAttributeValue, IRKAttributeValue, CLSID_RKAttributeValue> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/RKAttributeValue";
  using SData = CRKAttributeItem::SData;

  // A new object for the attribute's value in the item's record with no
  // reference yet; null when it cannot be made.
  static CRKAttributeValue* Create(std::shared_ptr<SData> data, UINT attributeId);
  // The class object's: an empty record of no set.
  CRKAttributeValue() : m_data(std::make_shared<SData>()) {}
  CRKAttributeValue(std::shared_ptr<SData> data, UINT attributeId)
      : m_data(std::move(data)), m_attributeId(attributeId) {}

  UINT AttributeId() const { return m_attributeId; }
  SData& Record() const { return *m_data; }

  // The stored text of a script's value for the type; false (text
  // untouched) when it does not convert. References are not converted.
  static bool StoredText(VXSimpleDB::EDataType type, const VARIANT& given, CString& text);

  // IRKAttributeValue
  HRESULT get_Attribute(IRKAttribute** Attribute) override;
  HRESULT get_Value(VARIANT* Value) override;
  HRESULT put_Value(VARIANT Value) override;
  HRESULT get_FormattedValue(BSTR* Value) override;
  HRESULT get_Reference(IRKAttributeItem** Item) override;
  HRESULT put_Reference(IRKAttributeItem* Item) override;

 private:
  const std::shared_ptr<SData> m_data;
  const UINT m_attributeId = 0;
};
