/*
 * Converts attribute values between user input, stored text and an order, and looks up domains and
 * attributes. SetFromString turns input into one fixed text form per data type, which operator<
 * later parses back to compare by meaning instead of by letters. Domain lookups work on a shared
 * snapshot that the returned iterator keeps alive. The index of attributes by id is read under
 * m_domainLock, the one by name under m_nameIndexLock, which is filled on first use.
 */
#include "engine/attributes/VXSimpleDB.h"

#include <cmath>
#include <ctime>
#include <tuple>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/VXLI.h"
#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "win32/AfxMt.h"
#include "win32/Crt.h"
#include "win32/CrtStrftime.h"

namespace {

struct SimpleDBTypeName {
  VXSimpleDB::EDataType type;
  const char16_t* name;
};

// Serves both directions of the type and name translation, so each type and each name may appear
// once.
constexpr SimpleDBTypeName kSimpleDBTypeNames[] = {
    {VXSimpleDB::DataTypeString, u"string"},     {VXSimpleDB::DataTypeHyperlink, u"hyperlink"},
    {VXSimpleDB::DataTypeBool, u"bool"},         {VXSimpleDB::DataTypeDate, u"date"},
    {VXSimpleDB::DataTypeTime, u"time"},         {VXSimpleDB::DataTypeDateTime, u"datetime"},
    {VXSimpleDB::DataTypeInt, u"int"},           {VXSimpleDB::DataTypeReal, u"real"},
    {VXSimpleDB::DataTypeCurrency, u"currency"}, {VXSimpleDB::DataTypeReference, u"reference"},
};

constexpr WORD kSimpleDBValueVersion = 1;

// Characters that separate things where names appear: variables and their
// parameters, "set.attribute" keys, reference paths, markup and file names.
constexpr char16_t kSimpleDBInvalidNameChars[] = u"\"#$&',.:;<>@\\{|}~\u20AC";

// The moment in one of the stored forms ("%Y-%m-%d" and the like).
CString SimpleDBFormatMoment(const COleDateTime& dt, const char16_t* format) {
  // Weekday and day of the year stay 0, so a format may use just the date and time fields filled
  // below.
  struct tm fields = {};
  // The struct counts years from 1900 and months from 0: 5 March 2024 becomes 124, 2 and 5.
  fields.tm_year = dt.GetYear() - 1900;
  fields.tm_mon = dt.GetMonth() - 1;
  fields.tm_mday = dt.GetDay();
  fields.tm_hour = dt.GetHour();
  fields.tm_min = dt.GetMinute();
  fields.tm_sec = dt.GetSecond();
  // The longest form used here, "2024-03-05T14:30:00", takes 19 characters plus the terminator.
  char16_t text[64] = {};
  wcsftime(text, 64, format, &fields);
  return CString(text);
}

// A stored moment; a text that does not parse gives an invalid one.
COleDateTime SimpleDBParseMoment(VXSimpleDB::EDataType type, const CString& text) {
  // The parsers demand somewhere to put the zone offset; it is not used further, so it plays no
  // part in the order.
  signed char tzHours = 0, tzMinutes = 0;
  if (type == VXSimpleDB::DataTypeDate) return VXNLS::ParseDateISO8601(text);
  if (type == VXSimpleDB::DataTypeTime) return VXNLS::ParseTimeISO8601(text, tzHours, tzMinutes);
  return VXNLS::ParseDateTimeISO8601(text, tzHours, tzMinutes);
}

// Moments do not order invalid values; those come first here, equal among
// themselves, so that the order stays strict and weak.
bool SimpleDBMomentLess(VXSimpleDB::EDataType type, const CString& left, const CString& right) {
  const COleDateTime a = SimpleDBParseMoment(type, left);
  const COleDateTime b = SimpleDBParseMoment(type, right);
  const bool aValid = a.GetStatus() == COleDateTime::valid;
  const bool bValid = b.GetStatus() == COleDateTime::valid;
  // With "abc" against "2024-01-01" this gives true, the other way round false, and for two
  // unreadable texts false both ways.
  if (!aValid || !bValid) return !aValid && bValid;
  return a < b;
}

// A real as an order key: a text that reads as no number (NaN) comes first.
std::tuple<int, double> SimpleDBRealKey(const CString& text) {
  const double value = VXLI::StringToDouble(text);
  // NaN compares false with every number and would seem equal to all of them, which breaks
  // sorting. The leading 0 or 1 decides first, so {0, 0.0} sorts before {1, -5.0}.
  if (std::isnan(value)) return {0, 0.0};
  return {1, value};
}

}  // namespace

// Leaves oid out: attributes with different ids but the same definition are equal.
bool VXSimpleDB::SAttribute::operator==(const SAttribute& other) const {
  return name == other.name && desc == other.desc && flags == other.flags && sort_order == other.sort_order &&
         dtype == other.dtype && ref_domain_oid == other.ref_domain_oid &&
         ref_attribute_oid == other.ref_attribute_oid && currency_unit == other.currency_unit &&
         default_val == other.default_val;
}

VXSimpleDB::AttributePtr VXSimpleDB::SDomain::GetAttribute(UINT attributeOid) const {
  for (const AttributePtr& attribute : attributes)
    if (attribute->oid == attributeOid) return attribute;
  return nullptr;
}

VXSimpleDB::AttributePtr VXSimpleDB::SDomain::GetAttribute(const CString& attributeName) const {
  for (const AttributePtr& attribute : attributes)
    if (attribute->name == attributeName) return attribute;
  return nullptr;
}

// 0 means that the name is unknown in this domain.
UINT VXSimpleDB::SDomain::GetAttributeOid(const CString& attributeName) const {
  const AttributePtr attribute = GetAttribute(attributeName);
  return attribute ? attribute->oid : 0;
}

// Reads the text according to dtype, which must be set beforehand, and keeps the result in val in
// the form operator< expects. Exceptions from the parsers also end as false.
bool VXSimpleDB::SValue::SetFromString(const CString& text) {
  try {
    const VXNLSLocale& nls = VXNLS::Instance().Formatter();
    switch (dtype) {
      case DataTypeString:
      case DataTypeHyperlink:
      case DataTypeReference:
        val = text;
        return true;
      case DataTypeBool: {
        bool recognised = false;
        const bool on = nls.ParseBool(text, LOCALE_USER_DEFAULT, &recognised);
        // Written before the answer is known, so for a bool val changes even when the text was not
        // recognised; the other parsed types leave val alone on failure.
        val = on ? u"1" : u"0";
        return recognised;
      }
      case DataTypeDate:
      case DataTypeTime:
      case DataTypeDateTime: {
        VXNLS::SDateTime parsed;
        bool ok = false;
        // The form for a combined date and time; the two branches for a date or a time alone
        // replace it.
        const char16_t* format = u"%Y-%m-%dT%H:%M:%S";
        if (dtype == DataTypeDate) {
          ok = VXNLS::ParseFreeTextDate(text, parsed);
          format = u"%Y-%m-%d";
        } else if (dtype == DataTypeTime) {
          ok = VXNLS::ParseFreeTextTime(text, parsed);
          format = u"%H:%M:%S";
        } else {
          ok = VXNLS::ParseFreeTextDateTime(text, parsed);
        }
        if (!ok) return false;
        val = SimpleDBFormatMoment(parsed.dt, format);
        return true;
      }
      case DataTypeInt: {
        LONG error = 0;
        const __int64 number = nls.ParseInt64(text, 0, &error);
        if (error != 0) return false;
        // Plain digits, whatever notation was typed, because the comparison reads them back with
        // _wtoi64.
        val.Format(u"%I64d", number);
        return true;
      }
      case DataTypeReal:
      case DataTypeCurrency: {
        LONG error = 0;
        const double number = nls.ParseDouble(text, 0, &error);
        if (error != 0) return false;
        // Six digits after the decimal point are kept: 1.23456789 becomes 1.234568, and anything
        // that rounds below the sixth digit is lost.
        val = VXLI::Format(u"%f", number);
        return true;
      }
    }
    // Reached when dtype is none of the listed types.
    return false;
  } catch (...) {
    return false;
  }
}

// Picks the comparison by the left side's dtype and reads both texts that way, so both values
// should have the same type.
bool VXSimpleDB::SValue::operator<(const SValue& other) const {
  // Two nulls are equal; a null comes before every value.
  if (IsNull()) return !other.IsNull();
  if (other.IsNull()) return false;
  switch (dtype) {
    case DataTypeString:
    case DataTypeHyperlink:
      return val.Collate(other.val) < 0;
    case DataTypeBool:
    case DataTypeReference:
      // Compared as numbers: reference "9" comes before "10", which a text comparison would
      // reverse.
      return _wtol(val) < _wtol(other.val);
    case DataTypeInt:
      // All 64 bits: a 32-bit reading would make large values equal.
      return _wtoi64(val) < _wtoi64(other.val);
    case DataTypeDate:
    case DataTypeTime:
    case DataTypeDateTime:
      return SimpleDBMomentLess(dtype, val, other.val);
    case DataTypeReal:
    case DataTypeCurrency:
      // The keys compare as pairs, so texts that are no number gather in front of the real ones.
      return SimpleDBRealKey(val) < SimpleDBRealKey(other.val);
  }
  return false;
}

// Writes the fields in the order in which Load reads them; a change to one must be made in the
// other.
bool VXSimpleDB::SValue::Store(CRKFile* file) const {
  try {
    *file << kSimpleDBValueVersion << static_cast<int>(dtype) << attribute_oid << flags << val;
    return true;
  } catch (const CRKException&) {
    return false;
  }
}

bool VXSimpleDB::SValue::Load(CRKFile* file) {
  try {
    Clear();
    WORD version = 0;  // every version so far has these fields
    int type = 0;
    *file >> version >> type >> attribute_oid >> flags >> val;
    // Skipped when a read throws, although some of the other fields may be new by then; on false
    // the value must not be used.
    dtype = static_cast<EDataType>(type);
    return true;
  } catch (const CRKException&) {
    return false;
  }
}

// The map starts empty, not null, so the lookups below work before any domain exists.
VXSimpleDB::VXSimpleDB(CRKEngine5* engine) : m_engine(engine), m_domains(std::make_shared<const DomainMap>()) {}

VXSimpleDB::~VXSimpleDB() = default;

CString VXSimpleDB::DataTypeToString(EDataType type) {
  for (const SimpleDBTypeName& entry : kSimpleDBTypeNames)
    if (entry.type == type) return CString(entry.name);
  return CString();
}

// The output type keeps its earlier value when the name is not in the table.
bool VXSimpleDB::StringToDataType(const CString& name, EDataType& type) {
  for (const SimpleDBTypeName& entry : kSimpleDBTypeNames) {
    if (name == entry.name) {
      type = entry.type;
      return true;
    }
  }
  return false;
}

VXSimpleDB::DomainSnapshot VXSimpleDB::Domains() const {
  // Needed for copying the pointer, not for reading the map: that is const, and the snapshot
  // shares its ownership.
  CSingleLock lock(&m_domainLock, TRUE);
  return DomainSnapshot(m_domains);
}

// Null and empty names are refused too. "a.b" fails on the dot, while "a b" passes because a space
// is not in the list.
bool VXSimpleDB::IsValidName(LPCWSTR name) const {
  if (!name || !*name) return false;
  for (const char16_t* c = name; *c; ++c)
    for (const char16_t* bad = kSimpleDBInvalidNameChars; *bad; ++bad)
      if (*c == *bad) return false;
  return true;
}

bool VXSimpleDB::GetDomain(const CString& name, DomainIterator& it) const {
  DomainSnapshot domains = Domains();
  const DomainMap::const_iterator found = domains.find(name);
  if (found == domains.end()) return false;
  // The iterator points into this map, so ownership goes with it and the map lives as long as the
  // caller's iterator. On a miss the caller's iterator is not touched.
  it.m_snapshot = std::move(domains);
  it.m_it = found;
  return true;
}

bool VXSimpleDB::GetDomain(UINT domainOid, DomainIterator& it) const {
  DomainSnapshot domains = Domains();
  // The map is keyed by name, so finding an id means walking it.
  for (DomainMap::const_iterator at = domains.begin(); at != domains.end(); ++at) {
    if (at->second.oid != domainOid) continue;
    it.m_snapshot = std::move(domains);
    it.m_it = at;
    return true;
  }
  return false;
}

// Returns 0 for an unknown name.
UINT VXSimpleDB::GetDomainOid(const CString& name) const {
  DomainIterator it;
  return GetDomain(name, it) ? it->second.oid : 0;
}

// Searches the attributes of all domains at once through the id index and returns null for an
// unknown id.
VXSimpleDB::AttributePtr VXSimpleDB::GetAttribute(UINT attributeOid) {
  CSingleLock lock(&m_domainLock, TRUE);
  const AttributeIndex::const_iterator found = m_attributes.find(attributeOid);
  return found == m_attributes.end() ? nullptr : found->second;
}

VXSimpleDB::AttributePtr VXSimpleDB::GetAttribute(const CString& key) {
  CSingleLock lock(&m_nameIndexLock, TRUE);
  // An empty index counts as not loaded yet. Loading runs with m_nameIndexLock held, so two first
  // callers cannot fill it at the same time; while it stays empty, each call loads again.
  if (m_nameIndex.empty()) LoadAttributeNameCache();
  const auto found = m_nameIndex.find(key);
  return found == m_nameIndex.end() ? nullptr : found->second;
}

bool VXSimpleDB::AttributeHasReference(UINT attributeOid, std::vector<UINT>& referencing) const {
  // Cleared first, so the result holds this call's ids alone and its being empty gives the return
  // value. A ref_attribute_oid counts just on attributes of type reference.
  referencing.clear();
  CSingleLock lock(&m_domainLock, TRUE);
  for (const auto& [oid, attribute] : m_attributes)
    if (attribute->dtype == DataTypeReference && attribute->ref_attribute_oid == attributeOid)
      referencing.push_back(oid);
  return !referencing.empty();
}
