// The thesaurus as an XML document: read through the DOM with XPath (no
// document type declarations, nothing outside the file is ever read) and
// written with the XML writer, which puts a complete file in place or none.
// Also the seed file that gives a database its virtual keywords.
#include <ctime>
#include <utility>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXGUID.h"
#include "base/VXStringHelper.h"
#include "base/VXXML.h"
#include "base/VXXMLWriter.h"
#include "com/ComError.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXThesaurus.h"
#include "win32/Afx.h"
#include "win32/CrtStrftime.h"
#include "xml/XmlDom.h"

namespace {

constexpr const char16_t* kThesaurusXMLNamespace = u"http://ns.orvida.org/thesaurus/1.0/";
constexpr const char16_t* kThesaurusXMLVendor = u"Orvida";
constexpr const char16_t* kThesaurusXMLSeedFile = u"rkthescore.rkths";
constexpr int kThesaurusXMLOptConfigFolder = 10;

IXMLDOMElementPtr ThesaurusXMLElement(const IXMLDOMNodePtr& node) {
  IXMLDOMElementPtr element;
  if (node && node->GetnodeType() == NODE_ELEMENT) node->QueryInterface(&element);
  return element;
}

// Every element node the path selects below the node, in document order.
std::vector<IXMLDOMElementPtr> ThesaurusXMLSelect(IXMLDOMNode* node, const char16_t* path) {
  std::vector<IXMLDOMElementPtr> elements;
  IXMLDOMNodeListPtr list = node->selectNodes(_bstr_t(path));
  if (!list) return elements;
  const LONG count = list->Getlength();
  for (LONG i = 0; i < count; ++i)
    if (IXMLDOMElementPtr element = ThesaurusXMLElement(list->Getitem(i))) elements.push_back(element);
  return elements;
}

// What the XPath of child steps ("a/b") selects, found by walking the
// children: every element of that name and of no namespace, step by step,
// in document order. Each element of a large thesaurus asks for its names,
// synonyms and children, and compiling an expression for each costs more
// than the whole parse.
std::vector<IXMLDOMElementPtr> ThesaurusXMLChildren(IXMLDOMNode* node, const char16_t* path) {
  std::vector<IXMLDOMNodePtr> level{IXMLDOMNodePtr(node)};
  CString rest(path);
  while (!rest.IsEmpty()) {
    const int slash = rest.Find(u'/');
    const CString step = slash < 0 ? rest : rest.Left(slash);
    rest = slash < 0 ? CString() : rest.Mid(slash + 1);
    std::vector<IXMLDOMNodePtr> next;
    for (const IXMLDOMNodePtr& parent : level)
      for (IXMLDOMNodePtr child = parent->GetfirstChild(); child; child = child->GetnextSibling())
        if (child->GetnodeType() == NODE_ELEMENT && child->GetnodeName() == step &&
            child->GetnamespaceURI().IsEmpty())
          next.push_back(child);
    level = std::move(next);
  }
  std::vector<IXMLDOMElementPtr> elements;
  for (const IXMLDOMNodePtr& found : level)
    if (IXMLDOMElementPtr element = ThesaurusXMLElement(found)) elements.push_back(element);
  return elements;
}

// A boolean attribute: absent is false; an unreadable value fails.
bool ThesaurusXMLFlag(IXMLDOMElement* node, const char16_t* name, bool& value) {
  value = false;
  CString text;
  if (!VXXML::HasAttribute(IXMLDOMElementPtr(node), CString(name), text)) return true;
  return VXXML::ParseBool(text, value);
}

CString ThesaurusXMLNewID() {
  CString id;
  VXGUID::GenerateGUID(id, false, false);
  return id;
}

CString ThesaurusXMLLang(const CString& lang) {
  CString lower = lang;
  return lower.MakeLower();
}

CString ThesaurusXMLNow(const char16_t* format) {
  const COleDateTime now = COleDateTime::GetCurrentTime();
  std::tm t{};
  t.tm_year = now.GetYear() - 1900;
  t.tm_mon = now.GetMonth() - 1;
  t.tm_mday = now.GetDay();
  t.tm_hour = now.GetHour();
  t.tm_min = now.GetMinute();
  t.tm_sec = now.GetSecond();
  t.tm_wday = now.GetDayOfWeek() - 1;
  t.tm_yday = now.GetDayOfYear() - 1;
  char16_t buffer[128] = {};
  if (wcsftime(buffer, 128, format, &t) == 0) return CString();
  return CString(buffer);
}

CString ThesaurusXMLAttribute(const char16_t* name, const CString& value) {
  CString text;
  text.Format(u"%s=\"%s\"", name, VXXML::EscapeString(value).GetString());
  return text;
}

void ThesaurusXMLAddAttribute(CString& attributes, const char16_t* name, const CString& value) {
  if (!attributes.IsEmpty()) attributes += u" ";
  attributes += ThesaurusXMLAttribute(name, value);
}

}  // namespace

// ---- reading

bool VXThesaurus::ImportXML(const CString& path, CString& error) {
  error.Empty();
  // The file is read into a model of its own, which takes this one's place
  // only when it was read: a failed import leaves the thesaurus as it was.
  VXThesaurus read(m_engine, false);
  read.m_langID = m_langID;
  const bool result = read.ReadXML(path, error);
  if (result) {
    CSingleLock lock(&m_csKeywords, TRUE);
    Clear();
    m_entries = std::move(read.m_entries);
    m_usedIDs = std::move(read.m_usedIDs);
  }
  if (!error.IsEmpty())
    if (CTZLLogfile* log = Log()) log->AddError(error.GetString(), __LINE__, RK_SOURCE_FILE);
  return result;
}

bool VXThesaurus::ReadXML(const CString& path, CString& error) {
  try {
    IXMLDOMDocumentPtr document;
    const HRESULT created = IXMLDOMDocument::CreateInstance(&document);
    if (FAILED(created) || !document) {
      error.Format(u"Cannot create MSXML4 instance. Make sure MSXML is installed on your machine. HRESULT: %X",
                   static_cast<DWORD>(created));
      return false;
    }
    document->Putasync(false);
    document->PutvalidateOnParse(true);
    document->PutresolveExternals(false);
    if (!document->load(_variant_t(path))) {
      IXMLDOMParseErrorPtr parseError = document->GetparseError();
      error.Format(u"Error in configuration file %s, line %d: %s", path.GetString(),
                   parseError ? static_cast<int>(parseError->Getline()) : 0,
                   parseError ? parseError->Getreason().GetString() : u"");
      return false;
    }
    document->setProperty(_bstr_t(u"SelectionLanguage"), _variant_t(u"XPath"));
    for (const IXMLDOMElementPtr& node :
         ThesaurusXMLSelect(document.GetInterfacePtr(), u"vx_thesaurus/thesaurus/tentry")) {
      STEntry entry;
      if (!ProcessEntry(node.GetInterfacePtr(), entry, error)) break;
      m_entries.push_back(std::move(entry));
    }
    SortEntries(m_entries, eSortAlphabetical, true, nullptr);
    if (m_entries.empty()) {
      error = u"This document is not of the right kind, or does not use the correct syntax.";
      return false;
    }
    return true;
  } catch (const _com_error& e) {
    error.Format(u"Error loading/processing configuration (%s)", e.ErrorMessage().GetString());
  } catch (const CException&) {
    error = u"Error loading/processing configuration (CEx)";
  } catch (...) {
    error = u"Error loading/processing configuration (...)";
  }
  return false;
}

bool VXThesaurus::ProcessEntry(IXMLDOMElement* node, STEntry& entry, CString& error) {
  for (const IXMLDOMElementPtr& name : ThesaurusXMLChildren(node, u"names/name")) {
    CString lang;
    if (!VXXML::HasAttribute(name, CString(u"xml:lang"), lang)) {
      error = u"Missing xml:lang attribute in name";
      return false;
    }
    entry.Names.emplace_back(lang, name->Gettext().GetString());
  }
  if (entry.Names.empty()) {
    error = u"Missing name node for tentry";
    return false;
  }
  std::stable_sort(entry.Names.begin(), entry.Names.end());

  const IXMLDOMElementPtr element(node);
  if (!VXXML::HasAttribute(element, CString(u"xml:id"), entry.ID)) entry.ID = ThesaurusXMLNewID();
  if (!m_usedIDs.insert(entry.ID).second) {
    error.Format(u"Duplicate ID %s for tentry", entry.ID.GetString());
    return false;
  }
  entry.SortType = eSortAlphabetical;
  CString sortOrder;
  if (VXXML::HasAttribute(element, CString(u"sortorder"), sortOrder) && !ParseSortType(sortOrder, entry.SortType)) {
    error = u"Invalid sortorder for tentry";
    return false;
  }

  entry.MDKeys.clear();
  for (const IXMLDOMElementPtr& mdkey : ThesaurusXMLChildren(node, u"mdkeys/mdkey")) {
    CString text = mdkey->Gettext();
    text.Trim();
    std::vector<CString> parts;
    VXStringHelper::Split(text, CString(u"\\"), parts, false);
    std::erase_if(parts, [](const CString& part) { return part.IsEmpty(); });
    if (parts.size() != 3) {
      error.Format(u"Invalid mdkey format for tentry %s", entry.ID.GetString());
      return false;
    }
    VXMetabase::STag tag;
    if (!m_engine || !m_engine->Metabase().GetTag(parts[0], parts[1], parts[2], 0, tag, false) || tag.oid == 0) {
      error.Format(u"Failed to lookup tag for mdkey %s", text.GetString());
      return false;
    }
    entry.MDKeys.push_back(tag.oid);
  }

  entry.Flags = 0;
  bool flag = false;
  if (!ThesaurusXMLFlag(node, u"showkey", flag)) {
    error = u"Invalid showkey attribute";
    return false;
  }
  if (flag) entry.Flags |= STEntry::eFlagShowKey;
  if (!ThesaurusXMLFlag(node, u"keyisvalue", flag)) {
    error = u"Invalid keyisvalue attribute";
    return false;
  }
  if (flag) entry.Flags |= STEntry::eFlagKeyIsValue;

  for (const IXMLDOMElementPtr& child : ThesaurusXMLChildren(node, u"elements/elem")) {
    SElement read;
    if (!ProcessElem(entry.ID, child.GetInterfacePtr(), read, error)) return false;
    entry.Elements.push_back(std::move(read));
  }
  return true;
}

bool VXThesaurus::ProcessElem(const CString& entryID, IXMLDOMElement* node, SElement& element, CString& error) {
  const IXMLDOMElementPtr self(node);
  element.EntryID = entryID;
  element.Key.Empty();
  if (VXXML::HasAttribute(self, CString(u"key"), element.Key)) element.Key.Trim();
  if (!VXXML::HasAttribute(self, CString(u"xml:id"), element.ID)) element.ID = ThesaurusXMLNewID();
  if (!m_usedIDs.insert(element.ID).second) {
    error.Format(u"Duplicate ID %s for elem", element.ID.GetString());
    return false;
  }
  element.SortType = eSortAlphabetical;
  CString sortOrder;
  if (VXXML::HasAttribute(self, CString(u"sortorder"), sortOrder) && !ParseSortType(sortOrder, element.SortType)) {
    error = u"Invalid sortorder for elem";
    return false;
  }
  element.Flags = 0;
  const struct {
    const char16_t* name;
    UINT bit;
    const char16_t* message;
  } flags[] = {{u"group", SElement::eFlagGroup, u"Invalid group attribute"},
               {u"exclude", SElement::eFlagExcluded, u"Invalid exclude attribute"},
               {u"subelems", SElement::eFlagSubElements, u"Invalid subelems attribute"}};
  for (const auto& row : flags) {
    bool set = false;
    if (!ThesaurusXMLFlag(node, row.name, set)) {
      error = row.message;
      return false;
    }
    if (set) element.Flags |= row.bit;
  }
  for (const IXMLDOMElementPtr& child : ThesaurusXMLChildren(node, u"elem")) {
    SElement read;
    if (!ProcessElem(entryID, child.GetInterfacePtr(), read, error)) return false;
    read.ParentID = element.ID;
    element.Elements.push_back(std::move(read));
  }
  for (const IXMLDOMElementPtr& e : ThesaurusXMLChildren(node, u"e")) {
    CString lang;
    if (!VXXML::HasAttribute(e, CString(u"xml:lang"), lang)) {
      error = u"Missing xml:lang attribute in e";
      return false;
    }
    SValue name;
    name.LangID() = ThesaurusXMLLang(lang);
    name.Value() = e->Gettext();
    VXXML::HasAttribute(e, CString(u"desc"), name.Desc);
    element.Names.push_back(std::move(name));
  }
  std::stable_sort(element.Names.begin(), element.Names.end(),
                   [](const SValue& a, const SValue& b) { return static_cast<const VXLangString&>(a) < b; });
  for (const IXMLDOMElementPtr& s : ThesaurusXMLChildren(node, u"synonyms/s")) {
    CString lang;
    if (!VXXML::HasAttribute(s, CString(u"xml:lang"), lang)) {
      error = u"Missing xml:lang attribute in synonym";
      return false;
    }
    element.Synonyms.emplace_back(lang, s->Gettext().GetString());
  }
  return true;
}

// ---- writing

bool VXThesaurus::ExportStep() {
  // A test's seam: the export fails after so many elements.
  return m_exportFailsAfter <= 0 || ++m_exportWritten <= m_exportFailsAfter;
}

bool VXThesaurus::ExportXML(const CString& path) {
  try {
    m_exportWritten = 0;
    VXXMLWriter writer;
    writer.SetPretty(true);
    if (!writer.CreateFileW(path.GetString(), true, true)) {
      if (CTZLLogfile* log = Log()) log->AddError(u"Error creating output file", __LINE__, RK_SOURCE_FILE);
      return false;
    }
    CString notice;
    notice.Format(u"<!-- Orvida keyword thesaurus. Copyright (c) %s -->", ThesaurusXMLNow(u"%Y").GetString());
    writer.Write(notice.GetString(), false);
    writer.CRLF();
    CString created;
    created.Format(u"<!-- This is an automatically created file. File created %s -->",
                   ThesaurusXMLNow(u"%c").GetString());
    writer.Write(created.GetString(), false);
    writer.CRLF();
    CString attributes;
    ThesaurusXMLAddAttribute(attributes, u"xmlns:vxthes", CString(kThesaurusXMLNamespace));
    ThesaurusXMLAddAttribute(attributes, u"vendor", CString(kThesaurusXMLVendor));
    ThesaurusXMLAddAttribute(attributes, u"version", CString(u"1.0.0"));
    writer.NodeOpen(u"vx_thesaurus", attributes.GetString());
    writer.NodeOpen(u"thesaurus");
    bool stored = true;
    for (const STEntry& entry : m_entries)
      if (!(stored = StoreEntry(writer, entry))) break;
    // A document that failed is dropped here, never put in the target's
    // place: the file there stays as it was.
    if (!stored || writer.HadError()) return false;
    writer.NodeClose();
    writer.NodeClose();
    return writer.CloseFile();
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool VXThesaurus::StoreEntry(VXXMLWriter& writer, const STEntry& entry) {
  CString attributes;
  ThesaurusXMLAddAttribute(attributes, u"xml:id", entry.ID);
  if (entry.SortType != eSortAlphabetical) ThesaurusXMLAddAttribute(attributes, u"sortorder", SortTypeName(entry.SortType));
  if (entry.Flags & STEntry::eFlagShowKey) ThesaurusXMLAddAttribute(attributes, u"showkey", CString(u"true"));
  if (entry.Flags & STEntry::eFlagKeyIsValue) ThesaurusXMLAddAttribute(attributes, u"keyisvalue", CString(u"true"));
  writer.NodeOpen(u"tentry", attributes.GetString());
  if (!entry.MDKeys.empty()) {
    writer.NodeOpen(u"mdkeys");
    for (const UINT oid : entry.MDKeys) {
      VXMetabase::STag tag;
      VXMetabase::STagGroup group;
      if (!m_engine || !m_engine->Metabase().GetTag(oid, tag, &group, false) || tag.oid == 0) continue;
      CString key;
      const CString& groupID = group.id.IsEmpty() ? tag.groupId : group.id;
      key.Format(u"%s\\%s\\%s", groupID.GetString(), tag.id.GetString(), tag.tag.GetString());
      writer.NodeWrite(u"mdkey", key.GetString());
    }
    writer.NodeClose();
  }
  writer.NodeOpen(u"names");
  for (const VXLangString& name : entry.Names)
    writer.NodeWrite(u"name", name.Value().GetString(), ThesaurusXMLAttribute(u"xml:lang", name.LangID()).GetString());
  writer.NodeClose();
  if (!entry.Elements.empty()) {
    writer.NodeOpen(u"elements");
    for (const SElement& element : entry.Elements)
      if (!StoreElem(writer, element)) return false;
    writer.NodeClose();
  }
  writer.NodeClose();
  return !writer.HadError();
}

bool VXThesaurus::StoreElem(VXXMLWriter& writer, const SElement& element) {
  if (!ExportStep()) return false;
  CString attributes;
  ThesaurusXMLAddAttribute(attributes, u"xml:id", element.ID);
  if (element.SortType != eSortAlphabetical)
    ThesaurusXMLAddAttribute(attributes, u"sortorder", SortTypeName(element.SortType));
  if (!element.Key.IsEmpty()) ThesaurusXMLAddAttribute(attributes, u"key", element.Key);
  if (element.Flags & SElement::eFlagGroup) ThesaurusXMLAddAttribute(attributes, u"group", CString(u"true"));
  if (element.Flags & SElement::eFlagExcluded) ThesaurusXMLAddAttribute(attributes, u"exclude", CString(u"true"));
  if (element.Flags & SElement::eFlagSubElements) ThesaurusXMLAddAttribute(attributes, u"subelems", CString(u"true"));
  writer.NodeOpen(u"elem", attributes.GetString());
  for (const SValue& name : element.Names) {
    CString nameAttributes = ThesaurusXMLAttribute(u"xml:lang", name.LangID());
    if (!name.Desc.IsEmpty()) ThesaurusXMLAddAttribute(nameAttributes, u"desc", name.Desc);
    writer.NodeWrite(u"e", name.Value().GetString(), nameAttributes.GetString());
  }
  if (!element.Synonyms.empty()) {
    writer.NodeOpen(u"synonyms");
    for (const VXLangString& synonym : element.Synonyms)
      writer.NodeWrite(u"s", synonym.Value().GetString(),
                       ThesaurusXMLAttribute(u"xml:lang", synonym.LangID()).GetString());
    writer.NodeClose();
  }
  for (const SElement& child : element.Elements)
    if (!StoreElem(writer, child)) return false;
  writer.NodeClose();
  return !writer.HadError();
}

// ---- the seed

void VXThesaurus::ImportSeed() {
  CString path = m_engine->GetTextOption(kThesaurusXMLOptConfigFolder);
  if (!path.IsEmpty() && path.Right(1) != u"\\") path += u"\\";
  path += kThesaurusXMLSeedFile;
  CTZLLogfile* log = Log();
  if (log) {
    CString text;
    text.Format(u"Thesaurus: VKW entry not found. Importing thesaurus seed file from %s", path.GetString());
    log->AddInformal(text.GetString(), 2, __LINE__, RK_SOURCE_FILE);
  }
  // The seed is read into a copy of its own: only its virtual keywords join
  // the entries and histories this database already holds.
  VXThesaurus seed(m_engine, false);
  seed.m_langID = m_langID;
  CString error;
  STEntry* keywords = nullptr;
  const bool imported = seed.ImportXML(path, error);
  if (imported && seed.GetEntry(CString(VIRTUAL_KEYWORDS), keywords)) {
    AddEntry(*keywords);
  } else {
    if (imported) error = u"The seed file holds no virtual keywords.";
    if (log) {
      CString text;
      text.Format(u"    Thesaurus: Error loading seed file. Error message: %s", error.GetString());
      log->AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
    }
    STEntry fallback;
    fallback.ID = VIRTUAL_KEYWORDS;
    fallback.Names.emplace_back(CString(u"en"), u"Keywords");
    AddEntry(fallback);
  }
  Flush();
}
