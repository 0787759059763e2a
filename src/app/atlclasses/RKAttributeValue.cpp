// CRKAttributeValue (RKAttributeValue.h): a value read as a variant and as
// display text, converted from a script's value by its type, and pointed
// at other items as a reference.
#include "src/app/atlclasses/RKAttributeValue.h"

#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "base/VXNLS.h"
#include "src/app/atlclasses/RKAttribute.h"
#include "src/app/atlclasses/RKAttributeCommon.h"
#include "win32/Crt.h"
#include "win32/OleDateTime.h"
#include "win32/OleVariant.h"

namespace {

constexpr DWORD kAttributeValueNoSuchValue = 45601;
constexpr DWORD kAttributeValueNotConvertible = 45602;
constexpr DWORD kAttributeValueIsReference = 45603;
constexpr DWORD kAttributeValueWrongSet = 45604;
// Locale for the conversions of truth values and numbers. Fixing it makes a text such as "1.5"
// convert alike whatever the user's regional settings, even where the comma is the decimal sign.
constexpr LCID kAttributeValueEnglish = 1033;

// The store's variant as the automation variant.
VARIANT AttributeValueVariant(const COleVariant& value) {
  // Of names the variant type outright where the C++ type does not tell it: a DATE is a plain
  // double and would otherwise become VT_R8. The comparison in the VT_BOOL case yields a C++ bool,
  // as boolVal itself is a short integer. Types not listed come out empty.
  switch (value.vt) {
    case VT_BOOL: return VARIANT(value.boolVal != VARIANT_FALSE);
    case VT_I4: return VARIANT(value.lVal);
    case VT_I8: return VARIANT::Of(VT_I8, value.llVal);
    case VT_R8: return VARIANT(value.dblVal);
    case VT_DATE: return VARIANT::Of(VT_DATE, value.date);
    case VT_BSTR: return VARIANT(value.bstrVal);
    default: return VARIANT();
  }
}

// A stored reference's instance id: an empty or non-numeric text is 0.
UINT AttributeValueInstance(const CString& text) { return static_cast<UINT>(_wtoi64(text)); }

// Points the value at the instance: no longer null, no longer deleted, updated.
void AttributeValuePoint(VXSimpleDB::SValue& value, UINT instance) {
  // Plain decimal, the form AttributeValueInstance reads back: instance 17 is stored as "17".
  value.val.Format(u"%u", instance);
  value.SetNull(false);
  value.SetDeleted(false);
  value.SetUpdated(true);
}

}  // namespace

// The object shares ownership of the record, so a script can go on using a value after it has
// released the item.
CRKAttributeValue* CRKAttributeValue::Create(std::shared_ptr<SData> data, UINT attributeId) {
  return new (std::nothrow) CRKAttributeValue(std::move(data), attributeId);
}

// Converts in two steps: the given variant is copied and brought to the one variant type that fits
// the attribute, then written as text. The script's own variant is never altered, and text is
// assigned only after the conversion has succeeded, which lets callers rely on the old content
// after a false.
bool CRKAttributeValue::StoredText(VXSimpleDB::EDataType type, const VARIANT& given, CString& text) {
  VARIANT copy;
  if (FAILED(VariantCopyInd(&copy, &given))) return false;
  switch (type) {
    case VXSimpleDB::DataTypeString:
    case VXSimpleDB::DataTypeHyperlink:
      if (FAILED(VariantChangeType(&copy, &copy, 0, VT_BSTR))) return false;
      text = copy.Text();
      return true;
    case VXSimpleDB::DataTypeBool:
      if (FAILED(VariantChangeTypeEx(&copy, &copy, kAttributeValueEnglish, 0, VT_BOOL))) return false;
      // Conversion to VT_BOOL turns a nonzero number into VARIANT_TRUE, which is -1 and not 1; the
      // number 5 is therefore stored as "1".
      text = copy.boolVal == VARIANT_TRUE ? u"1" : u"0";
      return true;
    case VXSimpleDB::DataTypeDate:
    case VXSimpleDB::DataTypeTime:
    case VXSimpleDB::DataTypeDateTime: {
      // A real date is taken as it is. A number counts as days since 30 December 1899, so 2.5
      // means noon on 1 January 1900. The attribute's type then decides whether the date, the time
      // or both are written.
      if (copy.vt != VT_DATE && FAILED(VariantChangeType(&copy, &copy, 0, VT_DATE))) return false;
      const COleDateTime moment(copy.date);
      if (type == VXSimpleDB::DataTypeDate)
        text = VXNLS::FormatDateISO8601(moment);
      else if (type == VXSimpleDB::DataTypeTime)
        text = VXNLS::FormatTimeISO8601(moment, 0, 0);
      else
        text = VXNLS::FormatDateTimeISO8601(moment, 0, 0);
      return true;
    }
    case VXSimpleDB::DataTypeInt:
      // The text "42" and the real 42.0 both end as "42". A number beyond 64 bits fails to
      // convert, which put_Value reports as 45602.
      if (FAILED(VariantChangeTypeEx(&copy, &copy, kAttributeValueEnglish, 0, VT_I8))) return false;
      text.Format(u"%I64d", static_cast<__int64>(copy.llVal));
      return true;
    case VXSimpleDB::DataTypeReal:
    case VXSimpleDB::DataTypeCurrency:
      // Currency takes the same way as reals, through a double and not VT_CY, so an amount has the
      // precision of a double, about 15 significant digits.
      if (FAILED(VariantChangeTypeEx(&copy, &copy, kAttributeValueEnglish, 0, VT_R8))) return false;
      // "nan" or "inf" would be stored, and no reader turns them back.
      if (!std::isfinite(copy.dblVal)) return false;
      text = RKAttributeRealText(copy.dblVal);
      return true;
    default:
      return false;
  }
}

HRESULT CRKAttributeValue::get_Attribute(IRKAttribute** Attribute) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Attribute)) return ReportInvalidArgument();
  *Attribute = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    VXSimpleDB* store = RKAttributeStore();
    // The definition comes from the store by id alone; the item's record is not consulted. The
    // attribute is thus answered even when the item holds no value of it, and a closed database
    // gives the same refusal as a removed attribute.
    const VXSimpleDB::AttributePtr definition = store ? store->GetAttribute(m_attributeId) : nullptr;
    if (!definition) return ReportRefusal(kAttributeValueNoSuchValue);
    CRKAttribute* object = CRKAttribute::Create(*definition);
    return object ? RKHandOut(object, IID_IRKAttribute, Attribute) : E_OUTOFMEMORY;
  });
}

HRESULT CRKAttributeValue::get_Value(VARIANT* Value) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Value)) return ReportInvalidArgument();
  *Value = VARIANT();
  return RKGuarded(kSource, __LINE__, [&] {
    // Find returns a pointer into the record's vector, which goes stale when values are added.
    // That is why each method looks the value up again and none keeps the pointer beyond its call.
    const VXSimpleDB::SValue* value = m_data->Find(m_attributeId);
    if (value == nullptr) return ReportRefusal(kAttributeValueNoSuchValue);
    VXSimpleDB* store = RKAttributeStore();
    COleVariant converted;
    // A value that does not convert stays empty; that is no error.
    if (store && store->DataConvert(*value, converted, true)) *Value = AttributeValueVariant(converted);
    return S_OK;
  });
}

HRESULT CRKAttributeValue::put_Value(VARIANT Value) {
  const CRKModuleState moduleState;
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    VXSimpleDB::SValue* value = m_data->Find(m_attributeId);
    if (value == nullptr) return ReportRefusal(kAttributeValueNoSuchValue);
    // Must precede the conversion: StoredText refuses references too, and the script would get
    // 45602 in place of 45603.
    if (value->dtype == VXSimpleDB::DataTypeReference) return ReportRefusal(kAttributeValueIsReference);
    CString text;
    if (!StoredText(value->dtype, Value, text)) return ReportRefusal(kAttributeValueNotConvertible);
    // Reached only with a finished conversion, so a refused value leaves the record as it was. The
    // flags go with the text: without clearing null, get_Reference-style tests of IsNull would
    // still treat the value as unset.
    value->val = text;
    value->SetNull(false);
    value->SetUpdated(true);
    return S_OK;
  });
}

HRESULT CRKAttributeValue::get_FormattedValue(BSTR* Value) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Value)) return ReportInvalidArgument();
  *Value = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    const VXSimpleDB::SValue* value = m_data->Find(m_attributeId);
    if (value == nullptr) return ReportRefusal(kAttributeValueNoSuchValue);
    // Without an open database the raw stored text is returned, whereas get_Value then leaves its
    // result empty.
    VXSimpleDB* store = RKAttributeStore();
    *Value = RKAttributeBstr(store ? store->DataFormat(*value, nullptr, true) : value->val);
    return S_OK;
  });
}

HRESULT CRKAttributeValue::get_Reference(IRKAttributeItem** Item) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Item)) return ReportInvalidArgument();
  *Item = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    const VXSimpleDB::SValue* value = m_data->Find(m_attributeId);
    if (value == nullptr) return ReportRefusal(kAttributeValueNoSuchValue);
    // No reference to follow is not an error: the script gets a null item, both for a value of
    // another type and for a reference not yet set.
    if (value->dtype != VXSimpleDB::DataTypeReference || value->IsNull()) return S_OK;
    VXSimpleDB* store = RKAttributeStore();
    const VXSimpleDB::AttributePtr attribute = store ? store->GetAttribute(m_attributeId) : nullptr;
    if (!attribute) return ReportRefusal(kAttributeValueNoSuchValue);
    // DataGet takes a list of instance ids; this one holds just the target, so "17" asks for
    // instance 17 alone.
    const std::vector<UINT> instance = {AttributeValueInstance(value->val)};
    VXSimpleDB::InstanceMap table;
    // A target that can no longer be read also gives a null item without error. The test for an
    // empty table has to stay ahead of begin() below, which must not be dereferenced without an
    // entry.
    if (!store->DataGet(0, table, attribute->ref_domain_oid, 0, &instance) || table.empty()) return S_OK;
    // The item gets a record of its own on each call. Two reads of the same reference give
    // independent items, and changes to one need its own WriteBack.
    CRKAttributeItem* item =
        CRKAttributeItem::Create(attribute->ref_domain_oid, 0, table.begin()->first, &table.begin()->second);
    if (item == nullptr) return E_FAIL;
    return RKHandOut(item, IID_IRKAttributeItem, Item);
  });
}

HRESULT CRKAttributeValue::put_Reference(IRKAttributeItem* Item) {
  const CRKModuleState moduleState;
  // Null does not clear the reference; it is refused as an invalid argument.
  if (Item == nullptr) return ReportInvalidArgument();
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    VXSimpleDB::SValue* value = m_data->Find(m_attributeId);
    if (value == nullptr || value->dtype != VXSimpleDB::DataTypeReference)
      return ReportRefusal(kAttributeValueNoSuchValue);
    VXSimpleDB* store = RKAttributeStore();
    const VXSimpleDB::AttributePtr attribute = store ? store->GetAttribute(m_attributeId) : nullptr;
    if (!attribute) return ReportRefusal(kAttributeValueNoSuchValue);
    CRKAttributeItem* target = nullptr;
    const HRESULT found = RKGetScriptObject(Item, IID_IRKAttributeItem, &target);
    if (FAILED(found)) return found;
    // Whether the item fits is judged by its values, not by its set id: one of them must belong to
    // the attribute the reference was defined on. An item of the right set without such a value is
    // refused as well.
    bool holdsTarget = false;
    for (const VXSimpleDB::SValue& own : target->Data().values)
      holdsTarget = holdsTarget || own.attribute_oid == attribute->ref_attribute_oid;
    if (!holdsTarget) return ReportRefusal(kAttributeValueWrongSet);
    const UINT instance = target->Data().instanceId;
    // Read before AttributeValuePoint overwrites the text, since the loop below needs the former
    // target to tell which references follow.
    const UINT old = AttributeValueInstance(value->val);
    AttributeValuePoint(*value, instance);
    // The item's other references into the same set that pointed at the
    // same record (or nowhere) follow; a value that pointed nowhere leads none.
    if (old == 0) return S_OK;
    // Example: this value and others refer to set 5, and this one moves from record 7 to 9.
    // Another with "7" becomes "9", an empty one also becomes "9", and one with "8" stays.
    // References into other sets are left alone.
    for (VXSimpleDB::SValue& other : m_data->values) {
      if (other.attribute_oid == m_attributeId || other.dtype != VXSimpleDB::DataTypeReference) continue;
      const VXSimpleDB::AttributePtr linked = store->GetAttribute(other.attribute_oid);
      // The record's dtype was tested above, but the referenced set is known only to the store's
      // definition, which may be gone by now; such a value is passed over without error.
      if (!linked || linked->dtype != VXSimpleDB::DataTypeReference ||
          linked->ref_domain_oid != attribute->ref_domain_oid)
        continue;
      const UINT points = AttributeValueInstance(other.val);
      if (points == 0 || points == old) AttributeValuePoint(other, instance);
    }
    return S_OK;
  });
}
