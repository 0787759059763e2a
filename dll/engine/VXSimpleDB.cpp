/*
 * Implements the basic parts of the attribute database: looking up attributes in a domain, storing
 * and loading single values, translating data types to and from their names, and handing out the
 * current domains. Lookups that find nothing answer with null, 0, an empty string or false rather
 * than an exception. Domains are read through a snapshot, so a reader needs the lock just while
 * fetching it.
 */
#include "engine/VXSimpleDB.h"

#include "base/RKException.h"
#include "base/RKFile.h"
#include "win32/AfxMt.h"

namespace {

struct SimpleDBTypeName {
  VXSimpleDB::EDataType type;
  const char16_t* name;
};

// Read in both directions, by DataTypeToString and StringToDataType, so each type and each name
// may appear once.
constexpr SimpleDBTypeName kSimpleDBTypeNames[] = {
    {VXSimpleDB::DataTypeString, u"string"},     {VXSimpleDB::DataTypeHyperlink, u"hyperlink"},
    {VXSimpleDB::DataTypeBool, u"bool"},         {VXSimpleDB::DataTypeDate, u"date"},
    {VXSimpleDB::DataTypeTime, u"time"},         {VXSimpleDB::DataTypeDateTime, u"datetime"},
    {VXSimpleDB::DataTypeInt, u"int"},           {VXSimpleDB::DataTypeReal, u"real"},
    {VXSimpleDB::DataTypeCurrency, u"currency"}, {VXSimpleDB::DataTypeReference, u"reference"},
};

constexpr WORD kSimpleDBValueVersion = 1;

}  // namespace

// Compares the definition and leaves oid out: two attributes with different ids but the same
// settings are equal.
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

// 0 stands for "no such attribute", so it cannot serve as the id of a real one.
UINT VXSimpleDB::SDomain::GetAttributeOid(const CString& attributeName) const {
  const AttributePtr attribute = GetAttribute(attributeName);
  return attribute ? attribute->oid : 0;
}

// The order and width of the fields are the stored format; Load must read them the same way, the
// type as an int.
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
    WORD version = 0;
    int type = 0;
    *file >> version >> type >> attribute_oid >> flags >> val;
    // Set after the whole read has succeeded. When it throws midway, attribute_oid, flags or val
    // may already be overwritten, so a caller must drop the value on false.
    dtype = static_cast<EDataType>(type);
    return true;
  } catch (const CRKException&) {
    return false;
  }
}

// Starts with an empty map instead of a null pointer, so a snapshot can be searched before any
// domain exists.
VXSimpleDB::VXSimpleDB(CRKEngine5* engine) : m_engine(engine), m_domains(std::make_shared<const DomainMap>()) {}

VXSimpleDB::~VXSimpleDB() = default;

CString VXSimpleDB::DataTypeToString(EDataType type) {
  for (const SimpleDBTypeName& entry : kSimpleDBTypeNames)
    if (entry.type == type) return CString(entry.name);
  return CString();
}

// On false the output type is left untouched.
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
  // Guards the copying of the shared pointer. The map behind it is const, so the snapshot can be
  // read after the lock is released.
  CSingleLock lock(&m_domainLock, TRUE);
  return DomainSnapshot(m_domains);
}
