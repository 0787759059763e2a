// Attribute values as the user reads them, as typed properties and as
// variants, and the comparison of two value lists.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXLI.h"
#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "engine/core/RKEngine5.h"
#include "engine/attributes/VXSimpleDB.h"
#include "win32/Crt.h"
#include "win32/Nls.h"
#include "win32/OleCurrency.h"
#include "win32/OleVariant.h"

namespace {

// A stored moment of the value's type; an empty text gives none.
bool SimpleDBFormatReadMoment(const VXSimpleDB::SValue& value, COleDateTime& moment) {
  // moment is left as it was, so callers must test the result before using it.
  if (value.val.IsEmpty()) return false;
  // The parsers hand back a time zone offset here, which is not passed on to the caller.
  signed char tzHours = 0, tzMinutes = 0;
  if (value.dtype == VXSimpleDB::DataTypeDate)
    moment = VXNLS::ParseDateISO8601(value.val);
  else if (value.dtype == VXSimpleDB::DataTypeTime)
    moment = VXNLS::ParseTimeISO8601(value.val, tzHours, tzMinutes);
  else
    moment = VXNLS::ParseDateTimeISO8601(value.val, tzHours, tzMinutes);
  return true;
}

// A real cut toward zero, as "%I64X" or "%I64d".
CString SimpleDBFormatWhole(__int64 number, bool hex) {
  // Hex shows the 64-bit pattern, so a negative number appears in two's complement: -1 becomes
  // FFFFFFFFFFFFFFFF.
  CString text;
  text.Format(hex ? u"%I64X" : u"%I64d", number);
  return text;
}

}  // namespace

// Trims and lowers the option once, so that the exact comparisons in DataFormatValue also accept "
// HEX ". The visited list is new for each call, so a record shown for one value does not block it
// for the next.
CString VXSimpleDB::DataFormat(const SValue& value, LPCWSTR option, bool resolveReferences) {
  CString prepared(option ? option : u"");
  if (!prepared.IsEmpty()) {
    prepared.Trim();
    prepared.MakeLower();
  }
  std::vector<std::pair<UINT, UINT>> visited;
  return DataFormatValue(value, prepared, resolveReferences, visited);
}

// A null value gives an empty text. If formatting throws, the stored text is returned instead, so
// the caller gets something to show in either case.
CString VXSimpleDB::DataFormatValue(const SValue& value, const CString& option, bool resolveReferences,
                                    std::vector<std::pair<UINT, UINT>>& visited) {
  if (value.IsNull()) return CString();
  try {
    const VXNLSLocale& nls = VXNLS::Instance().Formatter();
    const bool hex = option == u"hex";
    const bool whole = option == u"int" || option == u"integer";
    switch (value.dtype) {
      case DataTypeBool:
        // Only the exact text "1" counts as yes; any other stored text reads as no.
        return nls.BoolYN(value.val == u"1", true);
      case DataTypeDate:
      case DataTypeTime:
      case DataTypeDateTime: {
        COleDateTime moment;
        if (!SimpleDBFormatReadMoment(value, moment)) return CString();
        if (value.dtype == DataTypeDate) return VXNLSLocale::Date(moment, DATE_SHORTDATE, nullptr, LOCALE_USER_DEFAULT);
        if (value.dtype == DataTypeTime) return VXNLSLocale::Time(moment, 0, nullptr, LOCALE_USER_DEFAULT);
        return VXNLSLocale::TimeStamp(moment, u"{date} {time}", DATE_SHORTDATE);
      }
      case DataTypeInt: {
        const __int64 number = _wtoi64(value.val);
        if (hex || whole) return SimpleDBFormatWhole(number, hex);
        return nls.Number(number);
      }
      case DataTypeReal:
      case DataTypeCurrency: {
        const double number = VXLI::StringToDouble(value.val);
        // The cast drops the fraction before the option applies: 12.9 gives 12 and -12.9 gives -12
        // as int, and 255.7 gives FF as hex. A currency value loses its unit this way too.
        if (hex || whole) return SimpleDBFormatWhole(static_cast<__int64>(number), hex);
        if (value.dtype == DataTypeReal) return nls.Number(number);
        const AttributePtr attribute = GetAttribute(value.attribute_oid);
        // The unit is kept with the attribute, not with the value, so without the attribute the
        // stored text is shown as it is.
        if (!attribute) return value.val;
        return nls.Currency(number, attribute->currency_unit.GetString());
      }
      case DataTypeReference: {
        if (!resolveReferences) return value.val;
        const AttributePtr attribute = GetAttribute(value.attribute_oid);
        if (!attribute) return CString();
        // A record reached again closes a cycle of references: it shows nothing.
        const std::pair<UINT, UINT> record(attribute->ref_domain_oid, static_cast<UINT>(_wtol(value.val)));
        // If record 5 refers to 7 and 7 refers back to 5, the list holds 5 and then 7, and the
        // second arrival at 5 ends here. Without this test the recursion would not end.
        if (std::find(visited.begin(), visited.end(), record) != visited.end()) return CString();
        visited.push_back(record);
        SValue resolved;
        if (!DataResolveReference(value, resolved)) return CString();
        // The option and the list travel along, so "hex" applies to the value at the end of the
        // chain and each step knows the records before it.
        return DataFormatValue(resolved, option, true, visited);
      }
      default:
        return value.val;
    }
  } catch (...) {
    return value.val;
  }
}

// The property starts out null and is filled only once a value has been read. A true result can
// thus still mean a null property: for a null value, an empty date or a reference that does not
// resolve. False means an exception was thrown.
bool VXSimpleDB::DataConvert(const SValue& value, VXProperty* property, bool resolveReferences) {
  try {
    property->SetNull(true);
    if (value.IsNull()) return true;
    auto setType = [&](VXPropertySchema::EType type) {
      // The type is set only if the property has a template; without one the value alone is set.
      if (property->Template()) property->Template()->Properties().Type = type;
    };
    switch (value.dtype) {
      case DataTypeString:
        setType(VXPropertySchema::TypeString);
        property->SetString(value.val);
        break;
      case DataTypeHyperlink:
        setType(VXPropertySchema::TypeStringB);
        property->SetString(value.val);
        break;
      case DataTypeBool:
        setType(VXPropertySchema::TypeBool);
        property->SetBool(value.val == u"1");
        break;
      case DataTypeDate:
      case DataTypeTime:
      case DataTypeDateTime: {
        setType(value.dtype == DataTypeDate   ? VXPropertySchema::TypeDate
                : value.dtype == DataTypeTime ? VXPropertySchema::TypeTime
                                              : VXPropertySchema::TypeDateTime);
        COleDateTime moment;
        if (SimpleDBFormatReadMoment(value, moment)) property->SetDateTime(moment, nullptr);
        break;
      }
      case DataTypeInt:
        setType(VXPropertySchema::TypeInteger);
        property->SetInt(_wtoi64(value.val));
        break;
      case DataTypeReal:
        setType(VXPropertySchema::TypeReal);
        property->SetReal(VXLI::StringToDouble(value.val));
        break;
      case DataTypeCurrency: {
        setType(VXPropertySchema::TypeCurrency);
        // Rounded to the nearest ten-thousandth: cutting would make 0.57 read 0.5699.
        CY amount;
        // CY holds an integer count of ten-thousandths, so 12.5 becomes 125000. Halves are rounded
        // away from zero, for negative amounts as well.
        amount.int64 = std::llround(VXLI::StringToDouble(value.val) * 10000.0);
        const AttributePtr attribute = GetAttribute(value.attribute_oid);
        // If the attribute is not found the amount is still set, with a null unit.
        property->SetCurrency(COleCurrency(amount), attribute ? attribute->currency_unit.GetString() : nullptr);
        break;
      }
      case DataTypeReference:
        if (resolveReferences) {
          SValue resolved;
          // Passing false follows a reference one step only: if it leads to another reference,
          // that one is given as its integer. This also keeps a cycle from recursing without end,
          // so no visited list is needed.
          if (DataResolveReference(value, resolved)) return DataConvert(resolved, property, false);
          break;
        }
        setType(VXPropertySchema::TypeInteger);
        property->SetInt(_wtoi64(value.val));
        break;
      default:
        setType(VXPropertySchema::TypeString);
        property->SetString(value.val);
        break;
    }
    return true;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

// Follows the same rules as the property version, with an empty variant in place of a null
// property. Currency becomes a plain double without its unit, and hyperlinks are given as text
// like strings.
bool VXSimpleDB::DataConvert(const SValue& value, COleVariant& variant, bool resolveReferences) {
  try {
    variant.Clear();
    if (value.IsNull()) return true;
    switch (value.dtype) {
      case DataTypeBool:
        variant = COleVariant(value.val == u"1" ? 1L : 0L, VT_BOOL);
        break;
      case DataTypeDate:
      case DataTypeTime:
      case DataTypeDateTime: {
        COleDateTime moment;
        if (SimpleDBFormatReadMoment(value, moment)) variant = moment;
        break;
      }
      case DataTypeReal:
      case DataTypeCurrency:
        variant = VXLI::StringToDouble(value.val);
        break;
      case DataTypeInt:
        variant = static_cast<LONGLONG>(_wtoi64(value.val));
        break;
      case DataTypeReference:
        if (resolveReferences) {
          SValue resolved;
          if (DataResolveReference(value, resolved)) return DataConvert(resolved, variant, false);
          break;
        }
        variant = static_cast<LONGLONG>(_wtoi64(value.val));
        break;
      default:
        variant = value.val;
        break;
    }
    return true;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

// Compares position by position, so both lists must be in the same order. With skipNulls a null on
// either side matches whatever stands opposite: "1", null against "1", "2" is equal with it and
// different without it. Lists of different length are never equal.
bool VXSimpleDB::DataCompare(const std::vector<SValue>& first, const std::vector<SValue>& second, bool skipNulls) {
  if (first.size() != second.size()) return false;
  for (size_t i = 0; i < first.size(); ++i) {
    const SValue& a = first[i];
    const SValue& b = second[i];
    if (skipNulls && (a.IsNull() || b.IsNull())) continue;
    // The stored texts are compared, not the numbers they stand for: the reals "1" and "1.0" count
    // as different. Attribute ids are not compared.
    if (a.IsNull() != b.IsNull() || a.dtype != b.dtype || a.val != b.val) return false;
  }
  return true;
}
