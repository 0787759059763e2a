// CRKTaskAttributes::ImportRK3Schema (RKTasksAttributes.h): the property
// database file of the program's older generation carried into attribute
// sets. Each property set becomes a new set (named after it, "_1" and on
// when the name is taken); the set "IMAGE" holds values of files, every
// other set global values, kept under object 0 like every global set's
// (object 1 is a catalogue file); each row becomes a new instance. Values are converted from the older forms; one that cannot be
// is dropped. A property of a type the attribute database cannot hold ends
// the whole import, which runs in one transaction.
#include <utility>

#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "gui/Locale.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksAttributes.h"
#include "src/app/tasks/RKTasksAttributesImportRun.h"

// The name is joined to the u"CRKTaskAttributes::" prefix as adjacent literals, so it must be a
// string literal and not a variable. Being a macro also makes __LINE__ the line of the caller.
#define TASKATTRRK3_RUN(name, body) \
  RKTaskRun(Log(), u"CRKTaskAttributes::" name, RK_SOURCE_FILE, __LINE__, false, body)

namespace {

constexpr int kRK3Blob = 13;
constexpr UINT kRK3GlobalObject = 0;
constexpr DWORD kRK3EngineSuccess = 10001;
constexpr ULONGLONG kRK3ProgressDelayMs = 1000;
constexpr DWORD kRK3NoTransaction = 17203;

// The older type names by their codes; a name not here is code 0.
int RK3TypeCode(const CString& name) {
  // The position in this list is the code, so the order must stay in step with types[] in
  // RK3DataType and with kRK3Blob: u"float" at index 6 picks DataTypeReal there, and u"rkblob" at
  // index 13 equals kRK3Blob.
  static const char16_t* const names[] = {u"null",         u"string", u"int",        u"ui4",      u"i8",
                                          u"ui8",          u"float",  u"date.iso8601", u"time.iso8601", u"bit",
                                          u"rkcurrency",   u"uri",    u"rkreference", u"rkblob"};
  for (int code = 0; code < static_cast<int>(sizeof(names) / sizeof(names[0])); ++code)
    if (name.CompareNoCase(names[code]) == 0) return code;
  return 0;
}

// The attribute type of an older code; false for one it cannot hold.
bool RK3DataType(int code, VXSimpleDB::EDataType& type) {
  // Indexed by the codes of RK3TypeCode, 0 to 12. The entry for code 0 only keeps the positions
  // aligned, since the check below turns that code away.
  static const VXSimpleDB::EDataType types[] = {
      VXSimpleDB::DataTypeString, VXSimpleDB::DataTypeString,    VXSimpleDB::DataTypeInt,
      VXSimpleDB::DataTypeInt,    VXSimpleDB::DataTypeInt,       VXSimpleDB::DataTypeInt,
      VXSimpleDB::DataTypeReal,   VXSimpleDB::DataTypeDate,      VXSimpleDB::DataTypeTime,
      VXSimpleDB::DataTypeBool,   VXSimpleDB::DataTypeCurrency,  VXSimpleDB::DataTypeHyperlink,
      VXSimpleDB::DataTypeReference};
  // Code 13 has no entry in the table, so this check also keeps the index inside it. On false,
  // type is left as the caller had it.
  if (code <= 0 || code >= kRK3Blob) return false;
  type = types[code];
  return true;
}

// Reads exactly count decimal digits starting at from: for "20240315" with from 4 and count 2 the
// value is 3. A text that ends too early or holds any other character gives false, and value may
// then hold a partly read number.
bool RK3Digits(const CString& text, int from, int count, int& value) {
  value = 0;
  for (int i = from; i < from + count; ++i) {
    if (i >= text.GetLength() || text[i] < u'0' || text[i] > u'9') return false;
    value = value * 10 + (text[i] - u'0');
  }
  return true;
}

// Writes out only once the whole date has passed, so a refused date leaves the caller's text as it
// was.
bool RK3Date(int year, int month, int day, CString& out) {
  // February stands at 29 here so that a leap day passes the range check; the leap test below then
  // refuses it in common years. 1900-02-29 fails because 1900 divides by 100 but not by 400, while
  // 2000-02-29 passes.
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > days[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return false;
  out.Format(u"%04d-%02d-%02d", year, month, day);
  return true;
}

// "YYYYMMDD", and also "YYYY-MM-DD" (the form the older program's own
// exports hold), to "%Y-%m-%d"; false drops the value.
bool RK3ConvertDate(const CString& text, CString& out) {
  // The length picks the form: "20240315" and "2024-03-15" both become "2024-03-15". The && chain
  // calls RK3Date only when all three parts were read.
  int year = 0, month = 0, day = 0;
  if (text.GetLength() == 8)
    return RK3Digits(text, 0, 4, year) && RK3Digits(text, 4, 2, month) && RK3Digits(text, 6, 2, day) &&
           RK3Date(year, month, day, out);
  if (text.GetLength() == 10 && text[4] == u'-' && text[7] == u'-')
    return RK3Digits(text, 0, 4, year) && RK3Digits(text, 5, 2, month) && RK3Digits(text, 8, 2, day) &&
           RK3Date(year, month, day, out);
  return false;
}

// "HHMMSS", or "HHMMSS+HHMM" with the zone offset, which is taken off so
// that the stored time is universal time.
bool RK3ConvertTime(const CString& text, CString& out) {
  int hours = 0, minutes = 0, seconds = 0;
  // 6 characters are a bare time and 11 are a time with sign and offset, so a later length of 11
  // is enough to know that a zone follows.
  if (text.GetLength() != 6 && text.GetLength() != 11) return false;
  if (!RK3Digits(text, 0, 2, hours) || !RK3Digits(text, 2, 2, minutes) || !RK3Digits(text, 4, 2, seconds) ||
      hours > 23 || minutes > 59 || seconds > 59)
    return false;
  int total = hours * 3600 + minutes * 60 + seconds;
  if (text.GetLength() == 11) {
    int offsetHours = 0, offsetMinutes = 0;
    if ((text[6] != u'+' && text[6] != u'-') || !RK3Digits(text, 7, 2, offsetHours) ||
        !RK3Digits(text, 9, 2, offsetMinutes) || offsetMinutes > 59)
      return false;
    // The offset is how far local time lies ahead of universal time, so "+" is subtracted and "-"
    // is added.
    const int offset = offsetHours * 3600 + offsetMinutes * 60;
    total += text[6] == u'+' ? -offset : offset;
    // In C++ the remainder of a negative number is negative, hence the added day and the second
    // remainder. "013000+0200" gives 5400 - 7200 = -1800, which becomes 84600 and is written as
    // "23:30:00". Offsets of more than a day are folded back in the same way.
    total = ((total % 86400) + 86400) % 86400;
  }
  out.Format(u"%02d:%02d:%02d", total / 3600, total / 60 % 60, total % 60);
  return true;
}

// Reads a hexadecimal number with or without a "0x" prefix, in either letter case, ignoring blanks
// around it: "0x1F" gives 1 * 16 + 15 = 31.
bool RK3Hex(const CString& text, unsigned long long& value) {
  value = 0;
  CString digits = text;
  digits.Trim();
  if (digits.Left(2).CompareNoCase(u"0x") == 0) digits = digits.Mid(2);
  // Sixteen hex digits are exactly 64 bits, so value cannot overflow below. A bare "0x" is empty
  // by now and is refused as well.
  if (digits.IsEmpty() || digits.GetLength() > 16) return false;
  for (int i = 0; i < digits.GetLength(); ++i) {
    const char16_t c = digits[i];
    const int digit = c >= u'0' && c <= u'9' ? c - u'0'
                      : c >= u'A' && c <= u'F' ? c - u'A' + 10
                      : c >= u'a' && c <= u'f' ? c - u'a' + 10
                                               : -1;
    if (digit < 0) return false;
    value = value * 16 + static_cast<unsigned long long>(digit);
  }
  return true;
}

// For optional children: whether the child was found is not passed on. Where a missing child must
// be noticed, as with a property's Name, GetChildNode is called directly.
CString RK3Child(const IXMLDOMElementPtr& element, LPCWSTR name) {
  CString value;
  VXXML::GetChildNode(element, name, value);
  return value;
}

}  // namespace

// One property definition as read from the schema part, kept after its attribute is created
// because the reference pass and the data import still need it. columnId is the COID by which the
// Val elements of the data rows name their property.
struct SRK3Property {
  CString name;
  CString desc;
  UINT columnId = 0;
  int dataType = 0;
  CString refSet;
  CString refProperty;
  CString defaultValue;
  UINT dispHeight = 0;
  CString currency;
  int displayOrder = 0;
};

// psoid is the name in the file and the key by which data sets and references find the set. name
// is the one it received in the database; it stays empty until ImportRK3Set chooses it, and
// SetName falls back to psoid until then.
struct CRKTaskAttributes::SRK3Set {
  CString psoid;
  CString name;
  CString desc;
  std::vector<SRK3Property> properties;
  bool image = false;
  const CString& SetName() const { return name.IsEmpty() ? psoid : name; }
};

bool CRKTaskAttributes::ImportRK3Schema(const CString& strPath, DWORD dwMode) {
  // Undo and redo are given up before anything is tried, so they are gone even when the import
  // fails at once.
  m_bCanUndo = m_bCanRedo = false;
  bool rolledBack = false;
  const bool result = TASKATTRRK3_RUN(u"ImportRK3Schema", [&] {
    if (!m_pEngine || strPath.IsEmpty()) return false;
    if (m_bInteractive) {
      // The previous dialog is closed before m_pProgress is overwritten. Without interaction no
      // dialog is made here, which is why the later steps test the pointer before using it.
      CloseProgress();
      m_pProgress = new CRKProgressDialogHelper(true, true, 500, true, nullptr);
      m_pProgress->SetMainInstructionId(u"VXR_ATTRIBUTES_TASKS_PGDLG_RK3IMP_HEADLINE");
    }
    SImport run;
    // The file is opened before the transaction begins, so an unreadable file returns with
    // rolledBack still false and the loaded sets are not read again.
    if (!OpenFile(strPath, run)) return false;
    CRKTaskTransaction transaction(m_pEngine, false, u"CRKTaskAttributes::ImportRK3Schema", __LINE__);
    if (!transaction.Begin()) {
      if (CTZLLogfile* log = Log())
        log->AddError(kRK3NoTransaction, u"The transaction did not begin", __LINE__, RK_SOURCE_FILE);
      return false;
    }
    // Set before the work and cleared only after a successful commit, so every other way out of
    // the steps below counts as rolled back. The reload waits until the lambda has ended and the
    // transaction object is gone.
    rolledBack = true;
    std::vector<SRK3Set> sets;
    // The order matters: ImportRK3Sets fills sets with the properties and the database names by
    // which ImportRK3Data finds its targets. The first step that fails keeps Commit from being
    // called.
    const bool done = ImportRK3Sets(run, sets) && ImportRK3Data(run, sets, dwMode) && transaction.Commit();
    rolledBack = !done;
    return done;
  });
  // A rolled-back transaction leaves the loaded sets behind the stored ones.
  if (rolledBack && m_pEngine) m_pEngine->SimpleDB().Open();
  return result;
}

// Works in three passes: read all definitions from the file, create the sets and their attributes,
// then point the reference attributes at their targets. The last pass has to wait because a
// reference may name a set that stands later in the file.
bool CRKTaskAttributes::ImportRK3Sets(SImport& run, std::vector<SRK3Set>& sets) {
  sets.clear();
  if (m_pProgress) m_pProgress->SetContentId(u"VXR_ATTRIBUTES_TASKS_PGDLG_RK3IMP_SETS");
  IXMLDOMNodeListPtr list = run.document->selectNodes(_bstr_t(u"OrvidaPropertyDB/Schema/PropertySet"));
  for (LONG s = 0; list && s < list->Getlength(); ++s) {
    IXMLDOMElementPtr element(list->Getitem(s));
    SRK3Set set;
    if (VXXML::HasAttribute(element, u"PSOID", set.psoid)) {
      set.image = set.psoid.CompareNoCase(u"IMAGE") == 0;
      set.desc = RK3Child(element, u"Description");
      IXMLDOMNodeListPtr properties = element->selectNodes(_bstr_t(u"Property"));
      for (LONG p = 0; properties && p < properties->Getlength(); ++p) {
        IXMLDOMElementPtr node(properties->Getitem(p));
        SRK3Property property;
        CString text;
        VXXML::HasAttribute(node, u"dt", text);
        property.dataType = RK3TypeCode(text);
        // text holds the dt value up to here and the COID from here on. A property with an unknown
        // type name, no Name or no readable COID is passed over alone, and the rest of its set is
        // still read.
        if (property.dataType == 0 || !VXXML::GetChildNode(node, u"Name", property.name) ||
            !VXXML::HasAttribute(node, u"COID", text) || text.IsEmpty() || !VXXML::ParseInt(text, property.columnId))
          continue;
        property.desc = RK3Child(node, u"Description");
        VXXML::HasAttribute(node, u"PropertySetRef", property.refSet);
        VXXML::HasAttribute(node, u"PropertyRef", property.refProperty);
        // PropertyRef may carry its set as a prefix: with refSet "COLORS", "COLORS.Title" is cut
        // to "Title", the bare name that GetAttribute is asked for later.
        if (!property.refSet.IsEmpty()) property.refProperty.Replace(property.refSet + u".", u"");
        property.defaultValue = RK3Child(node, u"Default");
        if (!VXXML::ParseInt(RK3Child(node, u"DispHeight"), property.dispHeight)) property.dispHeight = 0;
        property.currency = RK3Child(node, u"CurrencySymbol");
        if (!VXXML::ParseInt(RK3Child(node, u"DisplayOrder"), property.displayOrder)) property.displayOrder = 0;
        set.properties.push_back(std::move(property));
      }
    }
    sets.push_back(std::move(set));
  }
  if (sets.empty()) {
    if (CTZLLogfile* log = Log())
      log->AddError(u"PropertyImport: The file holds no property set; nothing was imported.", __LINE__, RK_SOURCE_FILE);
    return false;
  }
  // The file set last, so that its references find the global sets.
  SRK3Set* image = nullptr;
  for (SRK3Set& set : sets) {
    if (set.image) {
      image = &set;
      continue;
    }
    if (!ImportRK3Set(set)) return false;
  }
  if (image && !ImportRK3Set(*image)) return false;

  VXSimpleDB& sdb = m_pEngine->SimpleDB();
  // Looks a set up by its database name, not its psoid, because the caller walks the database's
  // own domains. A set created as "CARS_1" is found under that name.
  auto findSet = [&](const CString& name) -> const SRK3Set* {
    for (const SRK3Set& set : sets)
      if (set.SetName() == name) return &set;
    return nullptr;
  };
  // Changes are gathered here and applied after the walk, so that the domains and attribute lists
  // are not altered while the loops run over them.
  std::vector<VXSimpleDB::SAttribute> repointed, dropped;
  for (const auto& [name, domain] : sdb.Domains()) {
    for (const VXSimpleDB::AttributePtr& attribute : domain.attributes) {
      // ImportRK3Set creates references without a target, so a target of 0 marks the ones still to
      // be resolved. References that already point somewhere, such as those of sets that were
      // there before, are left alone.
      if (!attribute || attribute->dtype != VXSimpleDB::DataTypeReference || attribute->ref_domain_oid != 0) continue;
      const SRK3Set* owner = findSet(name);
      const SRK3Property* property = nullptr;
      for (size_t p = 0; owner && !property && p < owner->properties.size(); ++p)
        if (owner->properties[p].name == attribute->name) property = &owner->properties[p];
      if (!property) continue;
      // A property without PropertySetRef looks for its target in its own set, so that name is the
      // starting value. A matching psoid replaces it with the name that set was created under, say
      // "COLORS_1" for "COLORS", since the plain name may belong to an older set.
      CString targetName = name;
      bool inFile = false;
      for (const SRK3Set& set : sets)
        if (set.psoid == property->refSet) {
          targetName = set.SetName();
          inFile = true;
          break;
        }
      VXSimpleDB::DomainIterator target;
      const VXSimpleDB::AttributePtr referenced =
          sdb.GetDomain(targetName, target) ? target->second.GetAttribute(property->refProperty) : nullptr;
      if (!referenced) {
        // Made by this import and pointing nowhere: a reference to set 0
        // loses its values and the next export drops it, so it goes, as a
        // reference into a set the exchange file does not hold does.
        if (CTZLLogfile* log = Log()) {
          CString text;
          text.Format(u"PropertyImport: Attribute %s.%s not found.", targetName.GetString(),
                      property->refProperty.GetString());
          log->AddWarning(text.GetString(), 1, __LINE__, RK_SOURCE_FILE);
          if (inFile || property->refSet.IsEmpty())
            text.Format(u"PropertyImport: Skipping reference attribute %s.%s because set %s holds no attribute %s.",
                        name.GetString(), attribute->name.GetString(), targetName.GetString(),
                        property->refProperty.GetString());
          else
            text.Format(u"PropertyImport: Skipping reference attribute %s.%s because the file holds no set %s.",
                        name.GetString(), attribute->name.GetString(), property->refSet.GetString());
          log->AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
        }
        dropped.push_back(*attribute);
        continue;
      }
      // The target is set on a copy, and the stored attribute changes only through
      // AttributeUpdate.
      VXSimpleDB::SAttribute copy = *attribute;
      copy.ref_domain_oid = target->second.oid;
      copy.ref_attribute_oid = referenced->oid;
      repointed.push_back(copy);
    }
  }
  for (const VXSimpleDB::SAttribute& attribute : repointed) sdb.AttributeUpdate(attribute);
  for (const VXSimpleDB::SAttribute& attribute : dropped)
    if (!sdb.AttributeDelete(attribute)) return false;
  return true;
}

bool CRKTaskAttributes::ImportRK3Set(SRK3Set& set) {
  VXSimpleDB& sdb = m_pEngine->SimpleDB();
  CString name = set.psoid;
  VXSimpleDB::DomainIterator existing;
  // Tries "CARS", then "CARS_1", "CARS_2" and so on until no domain has the name. Each set is
  // created before the next one is named, so two sets with the same psoid in one file also end up
  // apart.
  for (UINT n = 1; sdb.GetDomain(name, existing); ++n) name.Format(u"%s_%u", set.psoid.GetString(), n);
  set.name = name;
  VXSimpleDB::DomainIterator created;
  if (!sdb.DomainCreate(name, set.image ? 10 : 0, u"", 0) || !sdb.GetDomain(name, created)) return false;
  const UINT domainId = created->second.oid;
  for (const SRK3Property& property : set.properties) {
    VXSimpleDB::SAttribute attribute;
    attribute.domain_oid = domainId;
    attribute.name = property.name;
    attribute.desc = property.desc;
    attribute.sort_order = property.displayOrder;
    attribute.currency_unit = property.currency;
    // Names unknown to RK3TypeCode were already passed over while reading, so it is rkblob, code
    // 13, that fails here. The false travels up through ImportRK3Sets, and the transaction is not
    // committed.
    if (!RK3DataType(property.dataType, attribute.dtype)) {
      if (CTZLLogfile* log = Log()) {
        CString text;
        text.Format(u"PropertyImport: Unknown or unsupported data type for property: %s.%s", set.psoid.GetString(),
                    property.name.GetString());
        log->AddWarning(text.GetString(), 1, __LINE__, RK_SOURCE_FILE);
      }
      return false;
    }
    if (!property.defaultValue.IsEmpty()) {
      attribute.default_val = property.defaultValue;
      attribute.flags |= VXSimpleDB::AttributeHasDefault;
    }
    if (!sdb.AttributeCreate(attribute)) return false;
  }
  return true;
}

bool CRKTaskAttributes::ImportRK3Data(SImport& run, std::vector<SRK3Set>& sets, DWORD dwMode) {
  return TASKATTRRK3_RUN(u"ImportRK3Data", [&] {
    if (m_pProgress) m_pProgress->SetContentId(u"VXR_ATTRIBUTES_TASKS_PGDLG_RK3IMP_DATA");
    IXMLDOMNodeListPtr list = run.document->selectNodes(_bstr_t(u"OrvidaPropertyDB/Data/Set"));
    IXMLDOMElementPtr image;
    for (LONG s = 0; list && s < list->Getlength(); ++s) {
      IXMLDOMElementPtr element(list->Getitem(s));
      CString psoid;
      if (!VXXML::HasAttribute(element, u"PSOID", psoid)) continue;
      if (psoid.CompareNoCase(u"IMAGE") == 0) {
        // Held back until the other sets are stored, because ImportRK3DataSet collects the
        // referenced values at its start and file rows may refer to values of the global sets.
        image = element;
        continue;
      }
      // The set to import is handed over in run.dataSet, which ImportRK3DataSet reads first.
      run.dataSet = element;
      // A cancel is the one answer of a set that counts.
      if (!ImportRK3DataSet(run, sets, dwMode) && m_pProgress && m_pProgress->IsCancelled()) return false;
    }
    if (image) {
      run.dataSet = image;
      if (!ImportRK3DataSet(run, sets, dwMode | eRK3ImageSet) && m_pProgress && m_pProgress->IsCancelled())
        return false;
    }
    return true;
  });
}

// Maps the file's columns to attributes, collects the values that references can point to, then
// stores row by row. False is returned only for a cancel; rows and values that cannot be placed
// are passed over.
bool CRKTaskAttributes::ImportRK3DataSet(SImport& run, std::vector<SRK3Set>& sets, DWORD dwMode) {
  VXSimpleDB& sdb = m_pEngine->SimpleDB();
  const IXMLDOMElementPtr element = run.dataSet;
  CString psoid;
  VXXML::HasAttribute(element, u"PSOID", psoid);
  const SRK3Set* set = nullptr;
  for (const SRK3Set& candidate : sets)
    if (candidate.psoid == psoid) set = &candidate;
  VXSimpleDB::DomainIterator domain;
  // Data for a set that the schema part did not define is skipped, and true lets the import go on
  // with the next set.
  if (!set || set->name.IsEmpty() || !sdb.GetDomain(set->name, domain)) return true;
  const bool image = (dwMode & eRK3ImageSet) != 0;

  std::map<UINT, VXSimpleDB::AttributePtr> columns;
  // For each reference attribute, by its oid, the text of a referenced value and the instance that
  // holds it.
  std::map<UINT, std::map<CString, UINT>> references;
  for (const SRK3Property& property : set->properties) {
    const VXSimpleDB::AttributePtr attribute = domain->second.GetAttribute(property.name);
    if (!attribute) continue;
    columns[property.columnId] = attribute;
    if (attribute->dtype != VXSimpleDB::DataTypeReference) continue;
    // The referenced values as they stand now: sets imported later have none yet.
    VXSimpleDB::InstanceMap values;
    // The file gives a reference as the text of the value, while the database takes the instance
    // number: if instance 3 of the target holds "Red", a row's "Red" is stored as "3". When
    // several instances hold the same text, emplace keeps the first one met. The entry is made
    // even without values, and every lookup in it then fails.
    std::map<CString, UINT>& table = references[attribute->oid];
    if (attribute->ref_domain_oid &&
        sdb.DataGet(0, values, attribute->ref_domain_oid, attribute->ref_attribute_oid))
      for (const auto& [instance, list] : values)
        if (list.size() == 1) table.emplace(list.front().val, instance);
  }

  IXMLDOMNodeListPtr rows = element->selectNodes(_bstr_t(u"Row"));
  const LONG count = rows ? rows->Getlength() : 0;
  ULONGLONG shown = ::GetTickCount64();
  for (LONG r = 0; r < count; ++r) {
    IXMLDOMElementPtr row(rows->Getitem(r));
    // The objects that receive this row. It stays empty when no file matches, and the row is then
    // skipped.
    std::vector<UINT> objects;
    if (!image) {
      objects.push_back(kRK3GlobalObject);
    } else {
      const CString uri = RK3Child(row, u"URI");
      unsigned long long crc = 0;
      UINT serial = 0;
      // Both ways of finding the file need a URI and a readable CRC in the row; eRK3ByCRC then
      // decides whether the checksum or the path with its serial is looked up.
      if (!uri.IsEmpty() && RK3Hex(RK3Child(row, u"CRC"), crc)) {
        if (dwMode & eRK3ByCRC) {
          // Only the low 32 bits are compared, so 0x1A2B3C4D5 searches for 0xA2B3C4D5. Several
          // files may match, and each of them gets the row.
          if (m_pEngine->GetFile(static_cast<DWORD>(crc & 0xFFFFFFFFull), 0, objects) != kRK3EngineSuccess)
            objects.clear();
        } else if (VXXML::ParseInt(RK3Child(row, u"MSER"), serial)) {
          const CRKURI location(uri, false);
          // An id of 0 means that no file was found and adds no object.
          if (const UINT id = m_pEngine->GetFile(CString(location.WindowsPath().c_str()), serial)) objects.push_back(id);
        }
      }
    }
    std::vector<VXSimpleDB::SValue> values;
    // Without objects the list stays null, the loop below does not run and values stays empty, so
    // nothing is stored for the row.
    IXMLDOMNodeListPtr vals = objects.empty() ? IXMLDOMNodeListPtr() : row->selectNodes(_bstr_t(u"Val"));
    for (LONG v = 0; vals && v < vals->Getlength(); ++v) {
      IXMLDOMElementPtr node(vals->Getitem(v));
      CString text;
      UINT column = 0;
      if (!VXXML::HasAttribute(node, u"COID", text) || text.IsEmpty() || !VXXML::ParseInt(text, column)) continue;
      const auto mapped = columns.find(column);
      if (mapped == columns.end()) continue;
      const VXSimpleDB::AttributePtr& attribute = mapped->second;
      CString value = VXXML::NodeTypedValue(node);
      bool keep = true;
      switch (attribute->dtype) {
        case VXSimpleDB::DataTypeReal:
        case VXSimpleDB::DataTypeCurrency:
          // A decimal comma becomes a point: "12,50" is stored as "12.50".
          value.Replace(u",", u".");
          break;
        case VXSimpleDB::DataTypeReference: {
          const auto& table = references[attribute->oid];
          const auto found = table.find(value);
          // A text that no referenced instance holds drops this one value; the other values of the
          // row are kept.
          keep = found != table.end();
          if (keep) value.Format(u"%u", found->second);
          break;
        }
        case VXSimpleDB::DataTypeDate:
          // Input and output are both references, so a temporary copy is passed in to keep the
          // text being read apart from the one being written.
          keep = RK3ConvertDate(CString(value), value);
          break;
        case VXSimpleDB::DataTypeTime:
          keep = RK3ConvertTime(CString(value), value);
          break;
        default:
          break;
      }
      if (keep) values.emplace_back(attribute->oid, value.GetString(), DWORD(0), attribute->dtype);
    }
    // All values of a row are handed over together so that they stay one instance. A row with no
    // value left creates none.
    if (!values.empty()) {
      VXSimpleDB::InstanceMap instances;
      instances[0] = values;
      // Each object takes the row as a new instance of its own.
      for (UINT object : objects) sdb.DataSet(object, instances, false, nullptr, 0);
    }
    // Cancelling and the display are looked at about once a second, between rows, so the row just
    // handled is complete. A set that is done within the first second shows no row count.
    if (::GetTickCount64() - shown > kRK3ProgressDelayMs) {
      shown = ::GetTickCount64();
      if (ImportCancelled()) {
        if (CTZLLogfile* log = Log()) log->AddInformal(u"Aborted by user", 1, __LINE__, RK_SOURCE_FILE);
        // ImportRK3Data sees the cancelled dialog and returns false too, so the commit is not
        // reached and the rows stored so far are not kept.
        return false;
      }
      if (m_pProgress) {
        CRKTaskDialogParams params;
        params.SetParam(u"{0}", psoid, true);
        // r counts from 0, so the first row is shown as 1.
        params.SetParam(u"{1}", CLocale().FormatNumber(static_cast<int>(r + 1)), true);
        params.SetParam(u"{2}", CLocale().FormatNumber(static_cast<int>(count)), true);
        m_pProgress->SetContent(params.Substitute(
            CRKResManager::Instance()->GetString(u"VXR_ATTRIBUTES_TASKS_PGDLG_RK3IMP_DATA_SET"), false));
      }
    }
  }
  return true;
}
