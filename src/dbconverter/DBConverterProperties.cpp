// CDBConverter::ProcessProperties and its parts: the old property tables
// become attribute sets, their columns attributes and their rows values;
// then references are pointed at the new sets, attributes and record
// instances (DBConverter.h).
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXLI.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/core/RKEngine5.h"
#include "src/dbconverter/ConverterTexts.h"
#include "src/dbconverter/DBConverter.h"
#include "src/dbconverter/Orvida4PropDB.h"
#include "src/dbconverter/Orvida4Tables.h"
#include "win32/Crt.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"

namespace {
// Converts the old property tables into attribute sets, attributes and values of the engine's
// SimpleDB. ProcessProperties first creates the sets and their attributes, then copies the rows,
// grouped by the object they belong to, and last turns references from old numbers into new ones.
// The parts share three maps: m_attributeSetMap and m_attributeMap lead from old table and column
// ids to new ids, and m_recordMaps leads, for each new set, from an old object id to its new
// instance. References can be translated only when these maps are filled, which fixes the order of
// the phases.
constexpr int kPropertiesTrackLevel = 5;
constexpr UINT kPropertiesRowStep = 100;
constexpr UINT kPropertiesValueStep = 100;
constexpr int kPropertiesImageClass = 10;
constexpr int kPropertiesRecordClass = 0;
constexpr int kPropertiesSqlRow = 100;
constexpr int kPropertiesMaxDigits = 17;

// The attribute type of an old column type; false for a type that has none.
bool PropertiesDataType(int ctype, VXSimpleDB::EDataType& type) {
  switch (ctype) {
    case SOrvida4Value::eText: type = VXSimpleDB::DataTypeString; return true;
    case SOrvida4Value::eInt32:
    case SOrvida4Value::eUInt32:
    case SOrvida4Value::eInt64:
    case SOrvida4Value::eUInt64: type = VXSimpleDB::DataTypeInt; return true;
    case SOrvida4Value::eReal: type = VXSimpleDB::DataTypeReal; return true;
    case SOrvida4Value::eDate: type = VXSimpleDB::DataTypeDate; return true;
    case SOrvida4Value::eTime: type = VXSimpleDB::DataTypeTime; return true;
    case SOrvida4Value::eBool: type = VXSimpleDB::DataTypeBool; return true;
    case SOrvida4Value::eCurrency: type = VXSimpleDB::DataTypeCurrency; return true;
    case SOrvida4Value::eHyperlink: type = VXSimpleDB::DataTypeHyperlink; return true;
    case SOrvida4Value::eReference: type = VXSimpleDB::DataTypeReference; return true;
    case SOrvida4Value::eDateTime: type = VXSimpleDB::DataTypeDateTime; return true;
    // The type is set even though the answer is false: ImportPropertyColumn warns and still
    // creates the attribute, as a string.
    default: type = VXSimpleDB::DataTypeString; return false;
  }
}

// A real number as text with a dot. "%f" keeps six decimals, which would
// turn 0.0000001 into "0.000000" and cut 3.14159265358979: its text stays
// only when it reads back as the same number; otherwise the number is
// written in fixed notation with as many decimals as the shortest exact
// form (at most 17 significant digits) needs.
CString PropertiesRealText(double value) {
  // Infinity and NaN must leave here, because their text has no exponent for the code below to
  // read, and NaN would never compare equal to itself.
  const CString plain = VXLI::Format(u"%f", value);
  if (!std::isfinite(value) || VXLI::StringToDouble(plain) == value) return plain;
  int digits = 1;
  CString shortest;
  // Tries 1, 2, 3 and more significant digits until the text reads back as the same number.
  // 0.0000001 is found at once as "1e-07"; 3.14159265358979 takes 15 digits.
  for (; digits <= kPropertiesMaxDigits; ++digits) {
    CString picture;
    picture.Format(u"%%.%de", digits - 1);
    shortest = VXLI::Format(picture, value);
    if (VXLI::StringToDouble(shortest) == value) break;
  }
  // A loop that ends without a match leaves digits at 18, one more than the last picture used.
  digits = std::min(digits, kPropertiesMaxDigits);
  // The exponent as the shortest form wrote it: a logarithm may land on the
  // wrong side of a power of ten.
  const int exponent = static_cast<int>(_wtol(shortest.GetString() + shortest.Find(u'e') + 1));
  // Digits after the point in the shortest form, shifted by the exponent. For "1e-07" this is 1 -
  // 1 + 7 = 7, giving "0.0000001"; for 15 digits and exponent 0 it is 14. Large whole numbers
  // would come out negative and are held at 0.
  const int decimals = std::max(0, digits - 1 - exponent);
  CString picture;
  picture.Format(u"%%.%df", decimals);
  return VXLI::Format(picture, value);
}

// The value as the attribute database keeps it.
CString PropertiesValueText(const SOrvida4Value& value) {
  switch (value.type) {
    case SOrvida4Value::eText:
    case SOrvida4Value::eHyperlink: return value.text;
    case SOrvida4Value::eInt32: return VXLI::Format(u"%ld", static_cast<LONG>(value.integer));
    case SOrvida4Value::eUInt32:
    // A reference is written as the old record number in plain decimal. ResolveReferenceProperty
    // and TranslateReferences read it back with _wtoi64 to look up the new instance, so this
    // format must stay readable for them.
    case SOrvida4Value::eReference: return VXLI::Format(u"%lu", static_cast<ULONG>(value.unsignedInteger));
    case SOrvida4Value::eInt64: return VXLI::Format(u"%I64d", static_cast<__int64>(value.integer));
    case SOrvida4Value::eUInt64: return VXLI::Format(u"%I64u", static_cast<unsigned __int64>(value.unsignedInteger));
    case SOrvida4Value::eReal: return PropertiesRealText(value.real);
    // Currency is held as a whole number of ten-thousandths: 12345 becomes 1.2345 and is written
    // as "1.234500".
    case SOrvida4Value::eCurrency: return PropertiesRealText(static_cast<double>(value.currency) / 10000.0);
    case SOrvida4Value::eDate: return value.date.Format(u"%Y:%m:%d");
    case SOrvida4Value::eTime: return value.date.Format(u"%H:%M:%S");
    case SOrvida4Value::eDateTime: return value.date.Format(u"%Y:%m:%d %H:%M:%S");
    case SOrvida4Value::eBool: return value.boolean ? CString(u"1") : CString(u"0");
    // Binary content is not carried over; this fixed word stands in its place.
    case SOrvida4Value::eBinary: return CString(u"BLOB");
    default: return CString();
  }
}

// Searches by name and returns the first match, or null. The pointer leads into the tables of db
// and must not outlive it.
const COrvida4PropDB::STable* PropertiesFindTable(const COrvida4PropDB& db, const CString& name) {
  for (const auto& [id, table] : db.Tables())
    if (table.name == name) return &table;
  return nullptr;
}
}  // namespace

void CDBConverter::ProcessProperties() {
  CTZLogfileMethodTracker track(m_log, kPropertiesTrackLevel, u"CDBConverter::ProcessProperties", __LINE__,
                                RK_SOURCE_FILE);
  const COleDateTime start = COleDateTime::GetCurrentTime();
  WriteLine(u"-- Converting properties.");
  // The maps are filled anew by this step; entries left from before would lead references to the
  // wrong sets or records.
  m_attributeSetMap.clear();
  m_attributeMap.clear();
  m_recordMaps.clear();

  COrvida4PropDB db(m_source, m_log, *this);
  __int64 rows = 0;
  const bool counted = db.Count(rows);
  m_counts.propertyRows = static_cast<UINT>(rows);
  BeginStep(eStepProperties);
  if (!counted) {
    AddError(u"Failed to load property data.");
    m_failed = true;
    return;
  }
  Report(eReportUnits, m_counts.propertyRows);
  Report(eReportPosition, 0);
  // One counter runs through all tables, since the units reported above are the rows of all of
  // them together.
  m_propertyRowCounter = 0;
  if (!db.LoadTables()) {
    m_failed = true;
    return;
  }
  ImportPropertySets(db);
  // The value copy runs to its end once begun: an abort is seen after it.
  if (!Stopped()) {
    for (const auto& [id, table] : db.Tables())
      if (!table.IsImageTable()) ImportPropertyData(table.name, db);
    if (const COrvida4PropDB::STable* image = ImageTable(db); image != nullptr && !Stopped())
      ImportPropertyData(image->name, db);
  }
  Report(eReportPosition, m_counts.propertyRows);
  // The attribute definitions come before the values: TranslateReferences finds the record map
  // through ref_domain_oid, which is set only here. Both need the rows copied first, because
  // WritePropertyGroup fills the record maps.
  ResolveReferenceProperties(db);
  ResolveReferenceValues();
  WriteStepDuration(start);
}

// Returns the first image table, or null if there is none. The loops over the other tables pass
// over image tables, so at most this one is imported, after all the others.
const COrvida4PropDB::STable* CDBConverter::ImageTable(const COrvida4PropDB& db) {
  for (const auto& [id, table] : db.Tables())
    if (table.IsImageTable()) return &table;
  return nullptr;
}

void CDBConverter::ImportPropertySets(const COrvida4PropDB& db) {
  // The lookup sets first: the per-file set refers to them.
  for (const auto& [id, table] : db.Tables()) {
    if (table.IsImageTable()) continue;
    if (Stopped()) return;
    ImportPropertySet(table.name, db);
  }
  if (const COrvida4PropDB::STable* image = ImageTable(db); image != nullptr && !Stopped())
    ImportPropertySet(image->name, db);
}

void CDBConverter::ImportPropertySet(const CString& name, const COrvida4PropDB& db) {
  CTZLogfileMethodTracker track(m_log, kPropertiesTrackLevel, u"CDBConverter::ImportPropertySet", __LINE__,
                                RK_SOURCE_FILE);
  const COrvida4PropDB::STable* table = PropertiesFindTable(db, name);
  if (table == nullptr) return;
  VXSimpleDB& attributes = m_engine->SimpleDB();
  VXSimpleDB::DomainIterator set;
  // The class chosen here decides later how references are resolved: ResolveReferenceValues treats
  // class 0 as records held under target 0 and other classes as values held file by file.
  if (!attributes.DomainCreate(name, table->IsImageTable() ? kPropertiesImageClass : kPropertiesRecordClass, nullptr,
                               0) ||
      !attributes.GetDomain(name, set)) {
    AddError(Text(u"Failed to create Attribute Set %s", ProtocolMarkupValue(name).GetString()));
    m_failed = true;
    return;
  }
  const UINT setId = set->second.oid;
  m_attributeSetMap[static_cast<UINT>(table->id)] = setId;
  WriteLine(Text(u"\tAdded Attribute Set '%s' [%lu,%lu]", name.GetString(), static_cast<UINT>(table->id), setId));
  // The first attribute that cannot be created ends the set; ImportPropertyColumn has then set
  // m_failed and added the error.
  for (const COrvida4PropDB::SColumn& column : table->columns)
    if (!ImportPropertyColumn(*table, column, setId)) return;
}

bool CDBConverter::ImportPropertyColumn(const COrvida4PropDB::STable& table, const COrvida4PropDB::SColumn& column,
                                        UINT setId) {
  VXSimpleDB::SAttribute attribute;
  attribute.domain_oid = setId;
  attribute.name = column.name;
  attribute.desc = column.description;
  attribute.currency_unit = column.ccur;
  if (!PropertiesDataType(column.type, attribute.dtype)) {
    const CString text = Text(u"Unknown or unsupported data type for property: '%s.%s'", table.name.GetString(),
                              column.name.GetString());
    AddWarning(text);
    WriteLine(u"Warning: " + text);
  }
  // The default of a reference column is still the old record number at this point;
  // ResolveReferenceProperty replaces it once the records have their instances.
  if (column.defaultValue.type != SOrvida4Value::eNone) {
    attribute.flags = VXSimpleDB::AttributeHasDefault;
    attribute.default_val = PropertiesValueText(column.defaultValue);
  }
  if (!m_engine->SimpleDB().AttributeCreate(attribute)) {
    m_failed = true;
    AddError(Text(u"Failed to create Attribute '%s'.", ProtocolMarkupValue(column.name).GetString()));
    WriteLine(u"Error: " + Text(u"Failed to create Attribute '%s'.", column.name.GetString()));
    return false;
  }
  // AttributeCreate has filled in the new oid. A column missing from this map has its values
  // dropped by AddPropertyValue and its reference left out by ResolveReferenceProperties.
  m_attributeMap[static_cast<UINT>(column.id)] = attribute.oid;
  WriteLine(Text(u"\tAdded Attribute '%s' [%lu,%lu]", column.name.GetString(), static_cast<UINT>(column.id),
                 attribute.oid));
  return true;
}

void CDBConverter::ImportPropertyData(const CString& name, const COrvida4PropDB& db) {
  CTZLogfileMethodTracker track(m_log, kPropertiesTrackLevel, u"CDBConverter::ImportPropertyData", __LINE__,
                                RK_SOURCE_FILE);
  const COrvida4PropDB::STable* table = PropertiesFindTable(db, name);
  if (table == nullptr) {
    const CString text = Text(u"Cannot find property set %s", name.GetString());
    WriteLine(text);
    AddWarning(text);
    return;
  }
  VXSimpleDB::DomainIterator set;
  if (!m_engine->SimpleDB().GetDomain(name, set)) {
    const CString text = Text(u"Cannot find domain %s", name.GetString());
    WriteLine(text);
    AddWarning(text);
    return;
  }
  // The index operator creates the record map even if no row follows. TranslateReferences then
  // finds an empty map for this set and nulls references into it, where a set without a map would
  // leave them untouched.
  SPropertyGroup group{*table, set->second, m_recordMaps[set->second.oid]};
  CRKSQLite::CStatement rows(m_source);
  // The order by foid is what makes grouping work: the rows of one object must be adjacent, or it
  // would be written in several parts and its map entry overwritten.
  if (rows.Prepare(u"SELECT foid,coid,data,oid from rktpd WHERE toid = ?1 ORDER by foid ASC, toid ASC, coid ASC") != 0)
    return;
  rows.BindInt(1, table->id);
  for (int rc = rows.Execute(); rc == kPropertiesSqlRow; rc = rows.Step()) {
    const UINT object = static_cast<UINT>(rows.GetInt(0));
    // A change of object writes the one before it. For foid 7, 7, 9 the first write happens at the
    // row of 9, and 9 itself is written after the loop. The flag hasObject, not a special id,
    // marks the first row.
    if (group.hasObject && object != group.object) WritePropertyGroup(group);
    group.object = object;
    group.hasObject = true;
    AddPropertyValue(group, rows);
    if (++m_propertyRowCounter % kPropertiesRowStep == 0) Report(eReportPosition, m_propertyRowCounter);
  }
  if (group.hasObject) WritePropertyGroup(group);
}

void CDBConverter::AddPropertyValue(SPropertyGroup& group, CRKSQLite::CStatement& row) {
  const auto attribute = m_attributeMap.find(static_cast<UINT>(row.GetInt(1)));
  // Values of a column that has no attribute are dropped without a word.
  if (attribute == m_attributeMap.end() || !group.set.GetAttribute(attribute->second)) return;
  const BYTE* data = nullptr;
  UINT bytes = 0;
  SOrvida4Value value;
  CString cause;
  // A value that cannot be read costs only itself: it is recorded under its row's oid, and the
  // object's other values are still written.
  if (!row.GetBlobBytes(2, data, bytes) || !ParseOrvida4Value(data, bytes, value, cause)) {
    RecordSkipped(u"rktpd", static_cast<UINT>(row.GetInt(3)), cause);
    return;
  }
  group.values.emplace_back(attribute->second, PropertiesValueText(value).GetString(), 0, VXSimpleDB::EDataType(0));
}

void CDBConverter::WritePropertyGroup(SPropertyGroup& group) {
  std::vector<VXSimpleDB::SValue> values;
  // Takes the values out before any return, so that an object without a converted file does not
  // pass its values on to the next one.
  values.swap(group.values);
  if (values.empty()) return;
  // Records of lookup tables belong to no file and are stored under target 0; rows of the image
  // table go to the new id of their file.
  UINT target = 0;
  if (group.table.IsImageTable()) {
    const auto file = m_fileMap.find(group.object);
    if (file == m_fileMap.end()) {
      // The group lives for one table, so each of the two warnings appears at most once per table,
      // however many objects are affected.
      if (!group.warnedMissingFile)
        AddWarning(u"Failed to find at least one file for Attribute data import.");
      group.warnedMissingFile = true;
      return;
    }
    target = file->second;
  }
  VXSimpleDB::InstanceMap instances;
  // The values go in under key 0, and DataSet hands back the instance they received. If old record
  // 12 becomes instance 3, records[12] = 3 later turns a reference "12" into "3".
  instances[0] = std::move(values);
  UINT instance = 0;
  if (m_engine->SimpleDB().DataSet(target, instances, false, &instance, 0)) {
    group.records[group.object] = instance;
  } else if (!group.warnedRejected) {
    AddWarning(u"Failed to set Attribute data for one or more files. See application logfile for details.");
    group.warnedRejected = true;
  }
}

void CDBConverter::ResolveReferenceProperties(const COrvida4PropDB& db) {
  WriteLine(u"\tResolving reference properties.");
  for (const auto& [id, table] : db.Tables())
    for (const COrvida4PropDB::SColumn& column : table.columns)
      if (column.type == SOrvida4Value::eReference && m_attributeMap.count(static_cast<UINT>(column.id)) != 0 &&
          !ResolveReferenceProperty(column)) {
        constexpr const char16_t* kFormat = u"Failed to lookup or set reference for property %s in target database.";
        WriteLine(u"Error: " + Text(kFormat, column.name.GetString()));
        AddError(Text(kFormat, ProtocolMarkupValue(column.name).GetString()));
      }
}

bool CDBConverter::ResolveReferenceProperty(const COrvida4PropDB::SColumn& column) {
  VXSimpleDB& attributes = m_engine->SimpleDB();
  // The caller has checked that the column is in the map, so the index operator adds no entry
  // here.
  const VXSimpleDB::AttributePtr stored = attributes.GetAttribute(m_attributeMap[static_cast<UINT>(column.id)]);
  if (!stored) return false;
  const auto set = m_attributeSetMap.find(static_cast<UINT>(column.refTable));
  const auto attribute = m_attributeMap.find(static_cast<UINT>(column.refColumn));
  if (set == m_attributeSetMap.end() || attribute == m_attributeMap.end()) {
    // Table 0 means the column was never linked, which gets a warning of its own. False is
    // returned for every missing target, so the caller's error follows in either case.
    if (column.refTable == 0) {
      const CString text = Text(u"Empty reference (not linked) for property %s.", column.name.GetString());
      WriteLine(u"Warning: " + text);
      AddWarning(text);
    }
    return false;
  }
  // The change is made on a copy; the stored attribute is altered only through AttributeUpdate.
  VXSimpleDB::SAttribute changed = *stored;
  changed.ref_domain_oid = set->second;
  changed.ref_attribute_oid = attribute->second;
  const auto records = m_recordMaps.find(set->second);
  if ((changed.flags & VXSimpleDB::AttributeHasDefault) != 0 && records != m_recordMaps.end()) {
    // The default holds an old record number as text, while the map is keyed by the new set and
    // then by that old number.
    const auto instance = records->second.find(static_cast<UINT>(_wtoi64(changed.default_val.GetString())));
    if (instance != records->second.end()) changed.default_val = VXLI::Format(u"%lu", instance->second);
  }
  return attributes.AttributeUpdate(changed);
}

void CDBConverter::ResolveReferenceValues() {
  WriteLine(u"\tResolving reference data.");
  std::vector<UINT> files;
  m_engine->GetFiles(files);
  for (const auto& [name, set] : m_engine->SimpleDB().Domains()) {
    if (Stopped()) return;
    // Only sets with a reference attribute are loaded and rewritten; the rest already hold their
    // final values.
    bool references = false;
    for (const VXSimpleDB::AttributePtr& attribute : set.attributes)
      if (attribute->dtype == VXSimpleDB::DataTypeReference) references = true;
    if (!references) continue;
    // Progress is counted in percent from here on and starts again at 0 for each set, whatever its
    // number of records or files.
    Report(eReportUnits, 100);
    Report(eReportPosition, 0);
    if (set.Class == kPropertiesRecordClass)
      ResolveRecordReferences(set);
    else
      ResolveFileReferences(set, files);
  }
}

void CDBConverter::ResolveRecordReferences(const VXSimpleDB::SDomain& set) {
  VXSimpleDB& attributes = m_engine->SimpleDB();
  VXSimpleDB::InstanceMap instances;
  if (!attributes.DataGet(0, instances, set.oid, 0)) {
    const CString text = Text(u"Failed to load data for domain '%s'", set.name.GetString());
    WriteLine(text);
    AddWarning(text);
    return;
  }
  const UINT count = static_cast<UINT>(instances.size());
  WriteLine(Text(u"\tUpdating %lu records for domain '%s'", count, set.name.GetString()));
  UINT i = 0;
  UINT reported = 0;
  for (auto& [instance, values] : instances) {
    TranslateReferences(set, values);
    // Each record is written by itself, so a failure costs one record and a stop can take effect
    // between two of them.
    VXSimpleDB::InstanceMap one;
    one[instance] = values;
    if (!attributes.DataSet(0, one, true, nullptr, 0)) {
      const CString text = Text(u"Failed to update data for record %lu, domain '%s'", instance, set.name.GetString());
      WriteLine(text);
      AddWarning(text);
    }
    if (Stopped()) return;
    ReportValueProgress(i++, count, reported);
  }
}

void CDBConverter::ResolveFileReferences(const VXSimpleDB::SDomain& set, const std::vector<UINT>& files) {
  VXSimpleDB& attributes = m_engine->SimpleDB();
  const UINT count = static_cast<UINT>(files.size());
  WriteLine(Text(u"\tUpdating %lu records for domain '%s'", count, set.name.GetString()));
  UINT reported = 0;
  for (UINT i = 0; i < count; ++i) {
    VXSimpleDB::InstanceMap instances;
    // Files without values in this set are passed over and cause no write.
    if (attributes.DataGet(files[i], instances, set.oid, 0) && !instances.empty()) {
      for (auto& [instance, values] : instances) TranslateReferences(set, values);
      if (!attributes.DataSet(files[i], instances, true, nullptr, 0)) {
        const CString text = Text(u"Failed to update data for file %lu, domain '%s'", files[i], set.name.GetString());
        WriteLine(text);
        AddWarning(text);
      }
    }
    if (Stopped()) return;
    ReportValueProgress(i, count, reported);
  }
}

void CDBConverter::ReportValueProgress(UINT index, UINT count, UINT& reported) {
  // Reports at every hundredth index. Index 0 equals the starting value of reported and is left
  // out, as the caller has already sent position 0.
  if (index % kPropertiesValueStep != 0 || index == reported || count == 0) return;
  reported = index;
  // Index 100 of 400 gives 25. The product is formed in 64 bits because index * 100 no longer fits
  // 32 bits above 42,949,672.
  Report(eReportPosition, static_cast<LPARAM>(static_cast<ULONGLONG>(index) * 100 / count));
}

// Must run only once over a value: the number is taken as an old record id, and a second pass
// would look up the new instance as if it were an old one.
void CDBConverter::TranslateReferences(const VXSimpleDB::SDomain& set, std::vector<VXSimpleDB::SValue>& values) {
  for (VXSimpleDB::SValue& value : values) {
    const VXSimpleDB::AttributePtr attribute = set.GetAttribute(value.attribute_oid);
    if (!attribute || attribute->dtype != VXSimpleDB::DataTypeReference) continue;
    const auto records = m_recordMaps.find(attribute->ref_domain_oid);
    if (records == m_recordMaps.end()) continue;
    const auto instance = records->second.find(static_cast<UINT>(_wtoi64(value.val.GetString())));
    if (instance != records->second.end())
      value.val = VXLI::Format(u"%lu", instance->second);
    else
      value.SetNull(true);
    // Marks the replaced and the emptied values alike as changed before the callers hand them to
    // DataSet.
    value.SetUpdated(true);
  }
}
