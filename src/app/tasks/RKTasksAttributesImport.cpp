// CRKTaskAttributes::TestXML and ImportXML (RKTasksAttributes.h): the
// attribute exchange file that ExportXML writes, read back into the
// attribute database. The file comes from another installation, so it is
// outside input: every entry is checked, one that fails a check is skipped
// with a warning, and anything that fails in the attribute database rolls
// the whole import back, the deletion of the replaced sets included. Ids
// that would map twice (two sets or two attributes of one id, a reference
// into an attribute of another set than it names) refuse the whole file,
// naming the line; so does a reference of a set the file leaves alone into
// an attribute the replacing set lacks, before anything is changed.
//
// The document is parsed by the XML layer, which refuses document type
// declarations and external entities: no file the export writes has one,
// and an internal one could expand entities without bound before any check.
#include <set>
#include <utility>

#include "base/VXXML.h"
#include "engine/core/RKEngine5.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksAttributes.h"
#include "src/app/tasks/RKTasksAttributesImportRun.h"
#include "win32/Crt.h"

// Each step wrapped this way turns an exception into a log entry and the answer false, so callers
// check one bool. The name literal is appended to the class prefix, and __LINE__ is the line where
// the macro is used. CheckIds, PlanFollowers, Follow and ImportDomains have no wrapper of their
// own: an exception there ends in the wrapper of the step that called them.
#define TASKATTRIMPORT_RUN(name, body) \
  RKTaskRun(Log(), u"CRKTaskAttributes::" name, RK_SOURCE_FILE, __LINE__, false, body)

namespace {

constexpr int kAttrImportClassFile = 10;
constexpr int kAttrImportClassGlobal = 0;
constexpr DWORD kAttrImportEngineSuccess = 10001;
// The shortest time between two moves of the progress bar in ImportData, measured in
// GetTickCount64 milliseconds.
constexpr ULONGLONG kAttrImportProgressDelayMs = 2000;
constexpr DWORD kAttrImportNoTransaction = 17202;

// The line comes in as an argument because __LINE__ written inside this helper would log the
// helper's own line for every message. The same holds for the error and information helpers below.
void AttrImportWarn(CTZLLogfile* log, const CString& text, int line) {
  if (log) log->AddWarning(text.GetString(), 1, line, RK_SOURCE_FILE);
}

void AttrImportError(CTZLLogfile* log, const CString& text, int line) {
  if (log) log->AddError(text.GetString(), line, RK_SOURCE_FILE);
}

void AttrImportInfo(CTZLLogfile* log, const CString& text, int line) {
  if (log) log->AddInformal(text.GetString(), 1, line, RK_SOURCE_FILE);
}

// The overload is picked by the argument's type, so the format must match it: %u for the number
// forms, %s for the name form. The compiler does not check this against the format string.
CString AttrImportFormat(LPCWSTR format, UINT number) {
  CString text;
  text.Format(format, number);
  return text;
}

CString AttrImportFormat(LPCWSTR format, const CString& name) {
  CString text;
  text.Format(format, name.GetString());
  return text;
}

CString AttrImportFormat(LPCWSTR format, UINT from, UINT to) {
  CString text;
  text.Format(format, from, to);
  return text;
}

// The attribute read as an unsigned number: false when it is missing or
// holds no number (an empty value reads as 0).
bool AttrImportUnsigned(const IXMLDOMElementPtr& element, LPCWSTR name, UINT& value) {
  value = 0;
  CString text;
  if (!VXXML::HasAttribute(element, name, text)) return false;
  return VXXML::ParseInt(text, value);
}

// Used for instance numbers, which the export writes with %d: the unsigned 4294967295 stands in
// the file as -1. ImportData casts the signed result back to UINT, which restores the same number.
bool AttrImportSigned(const IXMLDOMElementPtr& element, LPCWSTR name, int& value) {
  value = 0;
  CString text;
  if (!VXXML::HasAttribute(element, name, text)) return false;
  return VXXML::ParseInt(text, value);
}

// The volume serial as the export writes it: the two 16-bit halves in
// upper-case hexadecimal without leading zeros, joined by "-". Both halves
// are read whatever their length, so that a volume whose halves have
// leading zeros (AB-12) maps like any other; any other text is one number.
ULONG AttrImportSerial(const CString& text) {
  // Each half may have one to four digits, so neither exceeds 0xFFFF and the two cannot overlap
  // when they are joined. A text with no dash, with a dash at the start or with a longer half goes
  // to the plain number below.
  const int dash = text.Find(u'-');
  if (dash > 0 && dash <= 4 && text.GetLength() - dash - 1 >= 1 && text.GetLength() - dash - 1 <= 4) {
    ULONG halves[2] = {0, 0};
    const CString parts[2] = {text.Left(dash), text.Mid(dash + 1)};
    bool hex = true;
    for (int half = 0; half < 2 && hex; ++half)
      for (int i = 0; i < parts[half].GetLength() && hex; ++i) {
        const char16_t c = parts[half][i];
        const int digit = c >= u'0' && c <= u'9' ? c - u'0'
                          : c >= u'A' && c <= u'F' ? c - u'A' + 10
                          : c >= u'a' && c <= u'f' ? c - u'a' + 10
                                                   : -1;
        // One wrong digit ends both loops and drops the halves read so far; the whole text is then
        // tried as a number.
        if (digit < 0) hex = false;
        halves[half] = halves[half] * 16 + static_cast<ULONG>(digit < 0 ? 0 : digit);
      }
    // Example: "AB-12" gives the halves 0xAB and 0x12 and so 0x00AB0012, while "1234-ABCD" gives
    // 0x1234ABCD. Simply leaving out the dash would turn the first into 0xAB12, another volume.
    if (hex) return (halves[0] << 16) | halves[1];
  }
  UINT number = 0;
  // Text that is neither form becomes serial 0 instead of failing the entry; whether the file is
  // found is then up to the lookup in LoadFiles.
  if (!VXXML::ParseInt(text, number)) number = 0;
  return number;
}

}  // namespace


// Pumps messages before it looks at the flag, because the click on the cancel button only arrives
// through the pump on this same thread. Long loops must therefore keep calling it. Without a
// progress window nothing can be cancelled and the answer is false.
bool CRKTaskAttributes::ImportCancelled() const {
  if (!m_pProgress) return false;
  m_pProgress->PumpMessages();
  return m_pProgress->IsCancelled();
}

// Must run before LoadDomains, LoadFiles and ImportData, which all query run.document. A document
// object that cannot be created throws and is caught by the wrapper around TestXML or ImportXML; a
// file that does not parse is logged with its line and answers false.
bool CRKTaskAttributes::OpenFile(const CString& strPath, SImport& run) {
  run.document = IXMLDOMDocument2Ptr();
  const HRESULT hr = IXMLDOMDocument::CreateInstance(&run.document);
  if (FAILED(hr) || !run.document) throw _com_error(FAILED(hr) ? hr : E_FAIL);
  // With synchronous loading the parse is complete when load returns, so the error read just after
  // it is final.
  run.document->Putasync(false);
  run.document->PutvalidateOnParse(true);
  run.document->PutresolveExternals(false);
  // Values keep their spaces: the export writes them as they are stored.
  run.document->PutpreserveWhiteSpace(true);
  const bool loaded = run.document->load(_variant_t(strPath));
  IXMLDOMParseErrorPtr parse = run.document->GetparseError();
  const LONG code = parse ? parse->GeterrorCode() : 0;
  if (!loaded || code != 0) {
    CString error;
    error.Format(u"Error %ld at line %d: '%s'", code, parse ? parse->Getline() : 0,
                 parse ? parse->Getreason().GetString() : u"");
    AttrImportError(Log(), error, __LINE__);
    return false;
  }
  // The later steps pass XPath expressions to selectNodes and selectSingleNode, so the language is
  // set here, once for the document.
  run.document->setProperty(_bstr_t(u"SelectionLanguage"), _variant_t(u"XPath"));
  return true;
}

// Fills run.sets with the sets that pass the checks and are wanted. Ids and references stay those
// of the file; ImportDomains translates them later. The database is not touched, which is why
// TestXML can share this step.
bool CRKTaskAttributes::LoadDomains(SImport& run, const std::vector<CString>& setNames) {
  return TASKATTRIMPORT_RUN(u"LoadDomains", [&] {
    CTZLLogfile* log = Log();
    IXMLDOMNodeListPtr domains = run.document->selectNodes(_bstr_t(u"vxsdb/schema/domain"));
    if (!domains || domains->Getlength() == 0) {
      AttrImportError(log, u"Missing <domain> node. Invalid format.", __LINE__);
      return false;
    }
    for (LONG d = 0; d < domains->Getlength(); ++d) {
      IXMLDOMElementPtr element(domains->Getitem(d));
      const LONG line = element->GetsourceLine();
      VXSimpleDB::SDomain domain;
      if (!AttrImportUnsigned(element, u"oid", domain.oid)) {
        AttrImportWarn(log, u"Missing or invalid oid attribute in domain node", __LINE__);
        continue;
      }
      CString className;
      if (!VXXML::GetChildNode(element, u"name", domain.name) || !VXXML::GetChildNode(element, u"class", className) ||
          (className != u"file" && className != u"global")) {
        AttrImportWarn(log, AttrImportFormat(u"Missing or invalid name or class child node in domain node with oid %u",
                                             domain.oid),
                       __LINE__);
        continue;
      }
      // Only the two class names accepted just above reach this point, so everything that is not
      // "file" is a global set.
      domain.Class = className == u"file" ? kAttrImportClassFile : kAttrImportClassGlobal;
      VXXML::GetChildNode(element, u"desc", domain.desc);
      IXMLDOMNodeListPtr attributes = element->selectNodes(_bstr_t(u"attribute"));
      if (!attributes || attributes->Getlength() == 0) {
        AttrImportWarn(log, AttrImportFormat(u"Domain %s has no attributes.", domain.name), __LINE__);
        continue;
      }
      for (LONG a = 0; a < attributes->Getlength(); ++a) {
        IXMLDOMElementPtr node(attributes->Getitem(a));
        auto attribute = std::make_shared<VXSimpleDB::SAttribute>();
        attribute->domain_oid = domain.oid;
        if (!AttrImportUnsigned(node, u"oid", attribute->oid)) {
          AttrImportWarn(log, u"Missing or invalid oid attribute in attribute node", __LINE__);
          continue;
        }
        CString typeName;
        if (!VXXML::GetChildNode(node, u"name", attribute->name) || !VXXML::GetChildNode(node, u"type", typeName) ||
            !VXSimpleDB::StringToDataType(typeName, attribute->dtype)) {
          AttrImportWarn(log, AttrImportFormat(u"Missing or invalid name or type child node in attribute node with oid %u",
                                               attribute->oid),
                         __LINE__);
          continue;
        }
        VXXML::GetChildNode(node, u"desc", attribute->desc);
        // The line is kept under the attribute's address. That address stays valid when the set is
        // moved into run.sets, since the set holds shared pointers and moving it does not move the
        // attributes. CheckIds reads the lines for its messages.
        run.attributeLines[attribute.get()] = node->GetsourceLine();
        CString text;
        int sortOrder = 0;
        if (VXXML::GetChildNode(node, u"sort_order", text) && VXXML::ParseInt(text, sortOrder))
          attribute->sort_order = sortOrder;
        if (attribute->dtype == VXSimpleDB::DataTypeCurrency)
          VXXML::GetChildNode(node, u"currency_symbol", attribute->currency_unit);
        if (attribute->dtype == VXSimpleDB::DataTypeReference) {
          IXMLDOMElementPtr domainRef(node->selectSingleNode(_bstr_t(u"domain_ref")));
          IXMLDOMElementPtr attributeRef(node->selectSingleNode(_bstr_t(u"attribute_ref")));
          // Both ids are needed. The export leaves out both elements when a reference's target is
          // gone, so such an attribute ends here with a warning and its set arrives without it.
          if (!domainRef || !attributeRef || !AttrImportUnsigned(domainRef, u"oid", attribute->ref_domain_oid) ||
              !AttrImportUnsigned(attributeRef, u"oid", attribute->ref_attribute_oid)) {
            AttrImportWarn(log, AttrImportFormat(u"Invalid reference in attribute node with oid %u", attribute->oid),
                           __LINE__);
            continue;
          }
        }
        // The flags and the default travel too, so that a set arrives as it
        // was made; a reference's default is the stored instance number.
        if (VXXML::GetChildNode(node, u"flags", text)) {
          // Commas around both the list and the name make only whole names match.
          // "hasdefault,unique" becomes ",hasdefault,unique,", in which ",unique," is found; a
          // name such as "nonunique" would not match. Unknown names are ignored.
          for (const CString& flag : {CString(u"hasdefault"), CString(u"unique")}) {
            const CString list = u"," + text + u",";
            if (list.Find(u"," + flag + u",") >= 0)
              attribute->flags |= flag == u"hasdefault" ? DWORD(VXSimpleDB::AttributeHasDefault) : DWORD(0x2);
          }
        }
        if (attribute->flags & VXSimpleDB::AttributeHasDefault) {
          IXMLDOMElementPtr def(node->selectSingleNode(_bstr_t(u"default")));
          CString oid;
          // An export without data writes the shown text as the element's content and the instance
          // number in its oid attribute; an export with data writes the number as the content. The
          // oid is therefore preferred for a reference, so that the default is the number in both
          // forms.
          if (attribute->dtype == VXSimpleDB::DataTypeReference && def && VXXML::HasAttribute(def, u"oid", oid))
            attribute->default_val = oid;
          else if (def)
            attribute->default_val = VXXML::NodeTypedValue(def);
        }
        domain.attributes.push_back(attribute);
      }
      // A set whose attributes were all skipped is dropped as well, as if it were not in the file.
      if (domain.attributes.empty()) continue;
      // The choice is made here, so a set that is not wanted is absent from run.sets. References
      // into it then count as references into a set that is not imported, and ImportDomains skips
      // them.
      if (!setNames.empty()) {
        bool chosen = false;
        for (const CString& wanted : setNames) chosen = chosen || wanted == domain.name;
        if (!chosen) continue;
      }
      // The name is copied first because the set is moved in the next statement. Of two sets with
      // one name the first stays, and its line with it: emplace changes nothing for the second.
      const CString name = domain.name;
      if (run.sets.emplace(name, std::move(domain)).second) run.setLines[name] = line;
    }
    // The ids are checked among the chosen sets only. TestXML chooses all, so it can refuse a file
    // for a clash that an import of fewer sets would not meet.
    return !run.sets.empty() && CheckIds(run);
  });
}

// The id maps of the import take one entry per id: a second set or
// attribute of the same id would take the first one's values and
// references, and a reference into the wrong set would point across sets.
bool CRKTaskAttributes::CheckIds(SImport& run) {
  CTZLLogfile* log = Log();
  std::map<UINT, CString> setIds;
  // One map for the attributes of all sets, not one per set, because m_attributeIds is just as
  // flat: attribute 12 in two different sets would already be ambiguous.
  std::map<UINT, std::pair<CString, CString>> attributeIds;
  CString text;
  for (const auto& [name, domain] : run.sets) {
    const auto [set, newSet] = setIds.emplace(domain.oid, name);
    if (!newSet) {
      text.Format(u"Set %s at line %ld has the id %u of set %s: the file is refused.", name.GetString(),
                  run.setLines[name], domain.oid, set->second.GetString());
      AttrImportError(log, text, __LINE__);
      return false;
    }
    for (const VXSimpleDB::AttributePtr& attribute : domain.attributes) {
      const auto [other, newAttribute] = attributeIds.emplace(attribute->oid, std::make_pair(name, attribute->name));
      if (newAttribute) continue;
      text.Format(u"Attribute %s.%s at line %ld has the id %u of attribute %s.%s: the file is refused.",
                  name.GetString(), attribute->name.GetString(), run.attributeLines[attribute.get()], attribute->oid,
                  other->second.first.GetString(), other->second.second.GetString());
      AttrImportError(log, text, __LINE__);
      return false;
    }
  }
  // A second pass, since a reference may point to a set that comes later and both maps must be
  // complete first.
  for (const auto& [name, domain] : run.sets)
    for (const VXSimpleDB::AttributePtr& attribute : domain.attributes) {
      // A reference into a set that is not imported is skipped later.
      if (attribute->dtype != VXSimpleDB::DataTypeReference || !setIds.count(attribute->ref_domain_oid)) continue;
      const auto target = attributeIds.find(attribute->ref_attribute_oid);
      const CString& setName = setIds[attribute->ref_domain_oid];
      // The attribute must exist and belong to the set that the reference names. An attribute that
      // LoadDomains skipped is not in the map, so a reference to it refuses the file too.
      if (target != attributeIds.end() && target->second.first == setName) continue;
      text.Format(u"Reference attribute %s.%s at line %ld names attribute %u, which set %s does not hold: the file is "
                  u"refused.",
                  name.GetString(), attribute->name.GetString(), run.attributeLines[attribute.get()],
                  attribute->ref_attribute_oid, setName.GetString());
      AttrImportError(log, text, __LINE__);
      return false;
    }
  return true;
}

namespace {

// Whether ImportDomains creates the file set's attribute of the name: a
// reference into a set that is not imported is skipped there.
bool AttrImportCreates(const VXSimpleDB::DomainMap& sets, const VXSimpleDB::SDomain& domain, const CString& name) {
  // The first attribute of the name decides. A reference counts when its target set is among the
  // imported ones, its own set included, which is the same test that ImportDomains makes by id.
  for (const VXSimpleDB::AttributePtr& attribute : domain.attributes) {
    if (attribute->name != name) continue;
    if (attribute->dtype != VXSimpleDB::DataTypeReference) return true;
    for (const auto& [setName, set] : sets)
      if (set.oid == attribute->ref_domain_oid) return true;
    return false;
  }
  return false;
}

}  // namespace

// Sets are replaced by name, so a reference of a set the file leaves alone
// follows its set by name too: to the new set's attribute of the name it
// pointed at. Without such an attribute it would point at a deleted set;
// the import is refused then, before the transaction begins.
bool CRKTaskAttributes::PlanFollowers(SImport& run) {
  // Example: the stored set Orders refers to Customers.Name and the file brings Customers. The
  // entry made is the id of the attribute in Orders with the names "Customers" and "Name". Names
  // are kept for the target because its ids end with the old set, while Orders is not replaced and
  // keeps its own.
  VXSimpleDB& sdb = m_pEngine->SimpleDB();
  run.followers.clear();
  for (const auto& [name, domain] : sdb.Domains()) {
    // A set that is replaced itself brings its references from the file, and ImportDomains binds
    // them.
    if (run.sets.count(name)) continue;
    for (const VXSimpleDB::AttributePtr& attribute : domain.attributes) {
      if (!attribute || attribute->dtype != VXSimpleDB::DataTypeReference) continue;
      VXSimpleDB::DomainIterator target;
      // References to a missing set or to a set the file does not replace stay as they are.
      if (!sdb.GetDomain(attribute->ref_domain_oid, target) || !run.sets.count(target->second.name)) continue;
      const VXSimpleDB::AttributePtr referenced = target->second.GetAttribute(attribute->ref_attribute_oid);
      // When the stored reference already names no attribute, the name stays empty and the import
      // is refused, as there is nothing to follow by name.
      const CString referencedName = referenced ? referenced->name : CString();
      const CString& setName = target->second.name;
      if (referenced && AttrImportCreates(run.sets, run.sets.at(setName), referencedName)) {
        run.followers.push_back({attribute->oid, setName, referencedName});
        continue;
      }
      CString text;
      text.Format(u"Set %s refers to %s.%s, which the file's set %s does not hold: nothing was imported. Import %s "
                  u"as well or remove its reference first.",
                  name.GetString(), setName.GetString(), referencedName.GetString(), setName.GetString(),
                  name.GetString());
      AttrImportError(Log(), text, __LINE__);
      return false;
    }
  }
  return true;
}

// Runs after ImportDomains, when the new sets can be found by name, and inside the same
// transaction: a false answer here also brings the deleted sets back.
bool CRKTaskAttributes::Follow(SImport& run) {
  VXSimpleDB& sdb = m_pEngine->SimpleDB();
  for (const SAttrImportFollower& follower : run.followers) {
    const VXSimpleDB::AttributePtr stored = sdb.GetAttribute(follower.attributeId);
    VXSimpleDB::DomainIterator target;
    const VXSimpleDB::AttributePtr referenced =
        sdb.GetDomain(follower.setName, target) ? target->second.GetAttribute(follower.attributeName) : nullptr;
    if (!stored || !referenced) {
      AttrImportError(Log(), AttrImportFormat(u"Failed to lookup reference domain or reference attribute for attribute %s",
                                              follower.setName + u"." + follower.attributeName),
                      __LINE__);
      return false;
    }
    // The change is made on a copy and handed to AttributeUpdate, so the shared object that
    // GetAttribute returned is not altered directly.
    VXSimpleDB::SAttribute updated = *stored;
    updated.ref_domain_oid = target->second.oid;
    updated.ref_attribute_oid = referenced->oid;
    if (!sdb.AttributeUpdate(updated)) {
      AttrImportError(Log(), AttrImportFormat(u"Failed to update attribute %s", updated.name), __LINE__);
      return false;
    }
    CString text;
    text.Format(u"   Following reference attribute %s to %s.%s (%u)", updated.name.GetString(),
                follower.setName.GetString(), follower.attributeName.GetString(), updated.ref_domain_oid);
    AttrImportInfo(Log(), text, __LINE__);
  }
  return true;
}

// Builds run.files from file ids of the exchange file to file ids of this database. It only looks
// files up, so it can run before the transaction. Files that cannot be mapped are left out with a
// warning, and ImportData then passes over their values.
bool CRKTaskAttributes::LoadFiles(SImport& run) {
  return TASKATTRIMPORT_RUN(u"LoadFiles", [&] {
    CTZLLogfile* log = Log();
    IXMLDOMNodeListPtr files = run.document->selectNodes(_bstr_t(u"vxsdb/files/f"));
    if (!files || files->Getlength() == 0) {
      AttrImportError(log, u"Missing <file> node.", __LINE__);
      return false;
    }
    for (LONG f = 0; f < files->Getlength(); ++f) {
      IXMLDOMElementPtr element(files->Getitem(f));
      UINT oid = 0;
      if (!AttrImportUnsigned(element, u"oid", oid)) {
        AttrImportWarn(log, u"Missing or invalid oid attribute in file node", __LINE__);
        continue;
      }
      SFileMapping mapping;
      CString serial;
      // Both the checksum and the serial are required, whichever of the two the chosen way of
      // mapping uses.
      if (!AttrImportUnsigned(element, u"crc", mapping.crc) || !VXXML::HasAttribute(element, u"mser", serial)) {
        AttrImportWarn(log, u"Missing or invalid crc attribute in file node", __LINE__);
        continue;
      }
      mapping.serial = AttrImportSerial(serial);
      mapping.path = VXXML::NodeTypedValue(element);
      if (mapping.path.IsEmpty()) {
        AttrImportWarn(log, u"Missing or invalid file name in file node", __LINE__);
        continue;
      }
      // By checksum one entry can match several files, and each of them receives the values; by
      // path and serial it is one file. The two GetFile forms answer differently: the first with a
      // status to compare, the second with the id itself, 0 when none was found.
      if (run.options & eImportMapByCRC) {
        if (m_pEngine->GetFile(static_cast<DWORD>(mapping.crc), 0, mapping.fileIds) != kAttrImportEngineSuccess) {
          AttrImportWarn(log, AttrImportFormat(u"Unable to map file by CRC: %s", mapping.path), __LINE__);
          continue;
        }
      } else {
        const UINT id = m_pEngine->GetFile(mapping.path, mapping.serial);
        if (id == 0) {
          AttrImportWarn(log, AttrImportFormat(u"Unable to map file by name: %s", mapping.path), __LINE__);
          continue;
        }
        mapping.fileIds.push_back(id);
      }
      // When an id occurs twice, the first mapping stays.
      run.files.emplace(oid, std::move(mapping));
    }
    return !run.files.empty();
  });
}

// Works in two passes: the first creates the sets and attributes and records old and new ids, the
// second rewrites the references. The sets to be replaced must be deleted before, as the new ones
// take the same names. Any failure answers false, and the caller leaves without a commit.
bool CRKTaskAttributes::ImportDomains(SImport& run) {
  CTZLLogfile* log = Log();
  VXSimpleDB& sdb = m_pEngine->SimpleDB();
  m_attributeIds.clear();
  m_domainIds.clear();
  std::set<UINT> importedSetIds;
  for (const auto& [name, domain] : run.sets) importedSetIds.insert(domain.oid);
  std::vector<UINT> created;
  for (const auto& [name, domain] : run.sets) {
    VXSimpleDB::DomainIterator found;
    if (!sdb.DomainCreate(name, domain.Class, domain.desc, 0) || !sdb.GetDomain(name, found)) {
      AttrImportError(log, AttrImportFormat(u"Failed to create/find domain %s", name), __LINE__);
      return false;
    }
    const UINT newDomain = found->second.oid;
    m_domainIds[domain.oid] = newDomain;
    AttrImportInfo(log, AttrImportFormat(u"   Mapping new domain from %u to %u", domain.oid, newDomain), __LINE__);
    for (const VXSimpleDB::AttributePtr& source : domain.attributes) {
      // A copy, so that run.sets keeps the file's ids, which the maps need as keys.
      VXSimpleDB::SAttribute attribute = *source;
      attribute.oid = 0;
      attribute.domain_oid = newDomain;
      if (attribute.dtype == VXSimpleDB::DataTypeReference) {
        // Only this attribute is left out, not its set. It gets no entry in m_attributeIds, so
        // ImportData drops its values, and another reference that names it fails in the second
        // pass.
        if (!importedSetIds.count(attribute.ref_domain_oid)) {
          AttrImportError(log,
                          AttrImportFormat(u"Skipping reference attribute %s because corresponding domain is not imported.",
                                           attribute.name),
                          __LINE__);
          continue;
        }
        // An instance number means nothing without the values it counts.
        if (!(run.options & eImportGlobalData)) {
          attribute.default_val.Empty();
          attribute.flags &= ~DWORD(VXSimpleDB::AttributeHasDefault);
        }
      }
      if (!sdb.AttributeCreate(attribute)) {
        AttrImportError(log, AttrImportFormat(u"Failed to create attribute %s", attribute.name), __LINE__);
        return false;
      }
      // AttributeCreate has put the new id into the copy, whose oid was 0. If the file's attribute
      // 12 became 340, the entry is 12 to 340, and ImportData stores values marked 12 under 340.
      m_attributeIds[source->oid] = attribute.oid;
      created.push_back(attribute.oid);
      AttrImportInfo(log, AttrImportFormat(u"   Mapping new attribute from %u to %u", source->oid, attribute.oid),
                     __LINE__);
    }
  }
  // References point at ids of the file until every set exists here.
  for (UINT id : created) {
    const VXSimpleDB::AttributePtr stored = sdb.GetAttribute(id);
    if (!stored) {
      AttrImportError(log, AttrImportFormat(u"Failed to lookup attribute %u", id), __LINE__);
      return false;
    }
    if (stored->dtype != VXSimpleDB::DataTypeReference) continue;
    const auto domainIt = m_domainIds.find(stored->ref_domain_oid);
    const auto attributeIt = m_attributeIds.find(stored->ref_attribute_oid);
    if (domainIt == m_domainIds.end() || attributeIt == m_attributeIds.end()) {
      AttrImportError(
          log, AttrImportFormat(u"Failed to lookup reference domain or reference attribute for attribute %s", stored->name),
          __LINE__);
      return false;
    }
    // Example: a reference stored with the file's ids 5 and 12 becomes 31 and 340 when the maps
    // hold 5 to 31 and 12 to 340.
    VXSimpleDB::SAttribute updated = *stored;
    updated.ref_domain_oid = domainIt->second;
    updated.ref_attribute_oid = attributeIt->second;
    if (!sdb.AttributeUpdate(updated)) {
      AttrImportError(log, AttrImportFormat(u"Failed to update attribute %s", updated.name), __LINE__);
      return false;
    }
  }
  return true;
}

// Needs the id maps of ImportDomains and, for file sets, run.files. Entries it cannot map are
// passed over; a failed write or a cancel answers false and so undoes the whole import.
bool CRKTaskAttributes::ImportData(SImport& run) {
  return TASKATTRIMPORT_RUN(u"ImportData", [&] {
    CTZLLogfile* log = Log();
    VXSimpleDB& sdb = m_pEngine->SimpleDB();
    IXMLDOMNodeListPtr domains = run.document->selectNodes(_bstr_t(u"vxsdb/data/domain"));
    if (!domains) return true;
    for (LONG d = 0; d < domains->Getlength(); ++d) {
      IXMLDOMElementPtr element(domains->Getitem(d));
      UINT oid = 0;
      VXSimpleDB::DomainIterator found;
      // The id is looked up in the map before it is used as an index, because indexing a missing
      // id would add an entry with 0. Sets that were not chosen for the import also end here.
      const bool known = AttrImportUnsigned(element, u"oid", oid) && m_domainIds.count(oid) &&
                         sdb.GetDomain(m_domainIds[oid], found);
      if (!known) {
        AttrImportWarn(log, u"Invalid domain oid in data", __LINE__);
        continue;
      }
      const VXSimpleDB::SDomain domain = found->second;
      if (m_pProgress) {
        CRKTaskDialogParams params;
        params.SetParam(u"{0}", domain.name, true);
        m_pProgress->SetContent(
            params.Substitute(CRKResManager::Instance()->GetString(u"VXR_ATTRIBUTES_TASKS_PGDLG_IMP_DATA"), false));
      }
      if (ImportCancelled()) return false;
      IXMLDOMNodeListPtr objects = element->selectNodes(_bstr_t(u"o"));
      const LONG count = objects ? objects->Getlength() : 0;
      if (m_pProgress) m_pProgress->SetRange(0, static_cast<int>(count));
      ULONGLONG shown = ::GetTickCount64();
      for (LONG o = 0; o < count; ++o) {
        IXMLDOMElementPtr object(objects->Getitem(o));
        UINT objectId = 0;
        if (!AttrImportUnsigned(object, u"obj", objectId)) continue;
        const SFileMapping* mapping = nullptr;
        if (domain.Class == kAttrImportClassFile) {
          const auto it = run.files.find(objectId);
          // When file data was not asked for, LoadFiles did not run and run.files is empty, so
          // every object of a file set is passed over here.
          if (it == run.files.end()) continue;
          mapping = &it->second;
        }
        VXSimpleDB::InstanceMap instances;
        IXMLDOMNodeListPtr list = object->selectNodes(_bstr_t(u"i"));
        for (LONG i = 0; list && i < list->Getlength(); ++i) {
          IXMLDOMElementPtr instance(list->Getitem(i));
          int instanceId = 0;
          if (!AttrImportSigned(instance, u"inst", instanceId)) continue;
          // The entry is made before any value is read, so an instance without values, which the
          // export writes as an empty element, still reaches DataSet with an empty list.
          std::vector<VXSimpleDB::SValue>& values = instances[static_cast<UINT>(instanceId)];
          IXMLDOMNodeListPtr vs = instance->selectNodes(_bstr_t(u"v"));
          for (LONG v = 0; vs && v < vs->Getlength(); ++v) {
            IXMLDOMElementPtr node(vs->Getitem(v));
            UINT attributeId = 0;
            if (!AttrImportUnsigned(node, u"a", attributeId)) continue;
            const auto mapped = m_attributeIds.find(attributeId);
            if (mapped == m_attributeIds.end()) continue;
            // The type comes from the attribute created here, as the file's value elements carry
            // only an id and a text.
            const VXSimpleDB::AttributePtr attribute = sdb.GetAttribute(mapped->second);
            if (!attribute) continue;
            const CString text = VXXML::NodeTypedValue(node);
            // An empty text removes the stored value.
            values.emplace_back(attribute->oid, text.GetString(),
                                text.IsEmpty() ? DWORD(VXSimpleDB::SValue::FlagNull) : DWORD(0), attribute->dtype);
          }
        }
        // The same values go to each file that the entry was mapped to. Values of a global set are
        // written under object 0, whatever object id the file gives.
        if (mapping) {
          for (UINT fileId : mapping->fileIds)
            if (!sdb.DataSet(fileId, instances, false, nullptr, 0)) return false;
        } else if (!sdb.DataSet(0, instances, false, nullptr, 0)) {
          return false;
        }
        if (m_pProgress && ::GetTickCount64() - shown > kAttrImportProgressDelayMs) {
          m_pProgress->SetPos(static_cast<int>(o));
          shown = ::GetTickCount64();
        }
        // Asked after every object, so a cancel takes effect between two objects; what was already
        // written goes with the rollback.
        if (ImportCancelled()) return false;
      }
    }
    return true;
  });
}

// Reads and checks the file without using the engine, so no database needs to be open. Both
// results are emptied first and filled only on success; a caller never sees the sets of a refused
// file.
bool CRKTaskAttributes::TestXML(const CString& strPath, VXSimpleDB::DomainMap& sets, bool& bHasData) {
  bHasData = false;
  sets.clear();
  return TASKATTRIMPORT_RUN(u"TestXML", [&] {
    SImport run;
    if (!OpenFile(strPath, run) || !LoadDomains(run, {})) return false;
    bHasData = static_cast<bool>(run.document->selectSingleNode(_bstr_t(u"vxsdb/data")));
    sets = std::move(run.sets);
    return true;
  });
}

bool CRKTaskAttributes::ImportXML(const CString& strPath) {
  m_bCanUndo = m_bCanRedo = false;
  if (strPath.IsEmpty()) {
    // The import dialog chooses file, options and sets; until the program
    // has it, only the form with a path imports.
    if (CTZLLogfile* log = Log())
      log->AddError(u"The attribute import dialog is not available: no file was chosen", __LINE__, RK_SOURCE_FILE);
    return false;
  }
  return ImportXML(strPath, eImportGlobalData | eImportFileData, {});
}

bool CRKTaskAttributes::ImportXML(const CString& strPath, DWORD dwOptions, const std::vector<CString>& setNames) {
  m_bCanUndo = m_bCanRedo = false;
  bool rolledBack = false;
  const bool result = TASKATTRIMPORT_RUN(u"ImportXML", [&] {
    if (!m_pEngine || strPath.IsEmpty()) return false;
    // Set before the call, not after it: if Import throws, the assignment below is never reached
    // and the flag must already say that the loaded sets need reading again. Import has returned
    // or unwound by the time they are reloaded, so its transaction is over.
    rolledBack = true;
    const bool done = Import(strPath, dwOptions, setNames);
    rolledBack = !done;
    return done;
  });
  // A rolled-back transaction leaves the loaded sets behind the stored ones.
  if (rolledBack && m_pEngine) m_pEngine->SimpleDB().Open();
  return result;
}

// Everything that can refuse the file is done first: parsing, the id checks, the file mapping and
// the plan for the followers. Then one transaction covers deleting the old sets, creating the new
// ones, redirecting references and writing values. A new check on the file belongs before Begin.
bool CRKTaskAttributes::Import(const CString& strPath, DWORD dwOptions, const std::vector<CString>& setNames) {
  CTZLLogfile* log = Log();
  SImport run;
  run.options = dwOptions;
  if (m_bInteractive) {
    CloseProgress();
    m_pProgress = new CRKProgressDialogHelper(true, false, 500, true, nullptr);
    m_pProgress->SetMainInstructionId(u"VXR_ATTRIBUTES_TASKS_PGDLG_IMP_HEADLINE");
  }
  if (!OpenFile(strPath, run)) return false;
  if (m_pProgress) m_pProgress->SetContentId(u"VXR_ATTRIBUTES_TASKS_PGDLG_IMP_SCHEMAREAD");
  if (!LoadDomains(run, setNames) || ImportCancelled()) return false;
  if (dwOptions & eImportFileData) {
    if (m_pProgress) m_pProgress->SetContentId(u"VXR_ATTRIBUTES_TASKS_PGDLG_IMP_FILES");
    // Without files the file sets simply receive no values.
    LoadFiles(run);
  }
  if (ImportCancelled() || !PlanFollowers(run)) return false;
  CRKTaskTransaction transaction(m_pEngine, false, u"CRKTaskAttributes::ImportXML", __LINE__);
  if (!transaction.Begin()) {
    if (log) log->AddError(kAttrImportNoTransaction, u"The transaction did not begin", __LINE__, RK_SOURCE_FILE);
    return false;
  }
  VXSimpleDB& sdb = m_pEngine->SimpleDB();
  if (m_pProgress) m_pProgress->SetContentId(u"VXR_ATTRIBUTES_TASKS_PGDLG_IMP_REMOVEOLDDATA");
  // Only sets that the file brings are deleted, and a name not yet in the database is no error.
  // The loop just pumps messages; a cancel during it is noticed after the last deletion.
  for (const auto& [name, domain] : run.sets) {
    VXSimpleDB::DomainIterator existing;
    if (sdb.GetDomain(name, existing) && !sdb.DomainDelete(name)) {
      AttrImportError(log, AttrImportFormat(u"Failed to delete domain %s", name), __LINE__);
      return false;
    }
    if (m_pProgress) m_pProgress->PumpMessages();
  }
  if (ImportCancelled()) return false;
  if (m_pProgress) m_pProgress->SetContentId(u"VXR_ATTRIBUTES_TASKS_PGDLG_IMP_SCHEMAIMPORT");
  bool result = ImportDomains(run) && Follow(run);
  // A cancel at this point skips the values but leaves result true, so the check that follows is
  // what keeps a half import from being committed.
  if (result && !ImportCancelled() && (dwOptions & (eImportGlobalData | eImportFileData))) result = ImportData(run);
  if (ImportCancelled()) {
    if (log) log->AddInformal(u"Aborted by user", 1, __LINE__, RK_SOURCE_FILE);
    return false;
  }
  // Leaving without a commit rolls everything back, the deleted sets included.
  return result && transaction.Commit();
}
