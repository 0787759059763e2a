// VXPrintTemplateLoader: the file as a whole, the document's elements, its
// pages and the reading helpers (see VXPrintTemplateLoader.h; the containers
// are in VXPrintTemplateLoaderContainers.cpp, the writer in
// VXPrintTemplateLoaderStore.cpp).
#include "src/app/printing/VXPrintTemplateLoader.h"

#include <algorithm>
#include <exception>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXGUID.h"
#include "base/VXStringHelper.h"
#include "base/VXXML.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPrintTemplateContainer.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplateFileNames.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "src/app/printing/VXPrintVarContext.h"
#include "src/app/settings/RKVarContext.h"

namespace {

// Turns a print template XML file into a document. LoadTemplate resets the document, opens the
// file and reads in a fixed order: core information, properties, unit, page size, grid, pages and
// the optional rest; LoadTemplateCoreInfo stops after the core information. The order matters,
// because the document type decides which ids and page elements are expected, and the properties
// are made available as variables before the pages are read. Pages that extend others find them
// through an index of names that lives as long as the open XML document. A required step that
// answers false ends the load.
constexpr const char16_t* kLoaderRoot = u"orvidaprint-document";

// Gives null when the running application is not a COrvidaApp or has no engine, so callers have to
// test the result.
CRKEngine5* LoaderAppEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

// The preview list: entries apart at blanks or ';' outside double quotes.
std::vector<CString> LoaderPreviewEntries(const CString& text) {
  // Semicolons outside quotes become blanks, so Tokenize needs a single separator: 1;3 "a;b" turns
  // into 1 3 "a;b", with the quoted semicolon kept.
  CString blanks(text);
  bool quoted = false;
  for (int i = 0; i < blanks.GetLength(); ++i) {
    if (blanks[i] == u'"') quoted = !quoted;
    if (!quoted && blanks[i] == u';') blanks.SetAt(i, u' ');
  }
  std::vector<CString> entries;
  VXStringHelper::Tokenize(blanks, entries, u' ', u'"', false, false);
  // The same single entry a reset document has, so a preview element without pages reads like a
  // file without a preview element.
  if (entries.empty()) entries.push_back(u"auto");
  return entries;
}

}  // namespace

VXPrintTemplateLoader::VXPrintTemplateLoader(CTZLLogfile* log) : m_log(log) {
  CRKEngine5* engine = LoaderAppEngine();
  // The print and application contexts are requested in any case, the engine's only when there is
  // an engine to serve it.
  const DWORD mask = CRKVarContext::eContextPrint | CRKVarContext::eContextApp |
                     (engine ? DWORD(CRKVarContext::eContextEngine) : DWORD(0));
  m_varContext = std::make_unique<CRKVarContext>(engine, mask);
  // Stays null when the print context is absent or of another type, which is why its uses test it
  // first.
  m_printVars = dynamic_cast<VXPrintVarContext*>(m_varContext->GetContext(CRKVarContext::eContextPrint));
}

VXPrintTemplateLoader::~VXPrintTemplateLoader() {
  ReleaseXMLDocument();
  m_varContext.reset();
}

// ---------------------------------------------------------------------------
// Logging and small readers

void VXPrintTemplateLoader::LogError(const CString& text, int line) {
  if (m_log) m_log->AddError(text.GetString(), line, RK_SOURCE_FILE);
}

void VXPrintTemplateLoader::LogWarning(const CString& text, int line) {
  if (m_log) m_log->AddWarning(text.GetString(), 1, line, RK_SOURCE_FILE);
}

CString VXPrintTemplateLoader::OpenDatabaseId() const {
  CRKEngine5* engine = LoaderAppEngine();
  // An empty text means that there is no engine or that no database is open; LoadDatabaseId builds
  // on this.
  return engine && engine->IsOpen() ? engine->GetUniqueIDString() : CString();
}

IXMLDOMElementPtr VXPrintTemplateLoader::SelectElement(IXMLDOMElementPtr element, const CString& path) {
  // A null element and a path without a match both give an empty pointer, so a caller needs just
  // one test.
  if (!element) return IXMLDOMElementPtr();
  return IXMLDOMElementPtr(element->selectSingleNode(_bstr_t(path)));
}

bool VXPrintTemplateLoader::GetChildText(IXMLDOMElementPtr element, const CString& path, CString& text,
                                         bool optional) {
  // A missing mandatory child is only a warning at this level, since the caller decides what it
  // means: LoadGridLines carries on with its default, LoadNamedPageSize gives up. The element must
  // not be null when optional is false, because its node name goes into the message.
  if (VXXML::GetChildNode(element, path, text)) return true;
  if (!optional) {
    CString message;
    message.Format(u"Child node '%s' not found for parent '%s'", path.GetString(),
                   element->GetnodeName().GetString());
    LogWarning(message, __LINE__);
  }
  return false;
}

bool VXPrintTemplateLoader::GetLangTexts(IXMLDOMElementPtr element, const CString& name,
                                         std::vector<VXLangString>& list, bool optional) {
  // Clearing first means that an optional list without elements ends up empty instead of keeping
  // earlier entries.
  list.clear();
  IXMLDOMNodeListPtr nodes = element->selectNodes(_bstr_t(name));
  for (LONG i = 0, count = nodes->Getlength(); i < count; ++i) {
    IXMLDOMElementPtr child(nodes->Getitem(i));
    if (!child) continue;
    CString language;
    VXXML::HasAttribute(child, u"xml:lang", language);
    list.emplace_back(language, VXXML::NodeTypedValue(child));
  }
  if (list.empty() && !optional) {
    CString message;
    message.Format(u"Child node '%s' not found for parent '%s'", name.GetString(),
                   element->GetnodeName().GetString());
    LogError(message, __LINE__);
  }
  return !list.empty();
}

bool VXPrintTemplateLoader::GetChildReal(IXMLDOMElementPtr element, const CString& path, float& value,
                                         bool optional) {
  double real = 0.0;
  // The value is written only when the child exists. Optional settings depend on this: a margin
  // that is left out keeps what the page already had.
  if (!GetChildReal(element, path, real, optional)) return false;
  value = static_cast<float>(real);
  return true;
}

bool VXPrintTemplateLoader::GetChildReal(IXMLDOMElementPtr element, const CString& path, double& value,
                                         bool optional) {
  CString text;
  if (!GetChildText(element, path, text, optional)) return false;
  double real = 0.0;
  VXXML::ParseDouble(text, real);
  value = real;
  return true;
}

int VXPrintTemplateLoader::GetChildBool(IXMLDOMElementPtr element, const CString& path, bool& value,
                                        CString& text) {
  if (!GetChildText(element, path, text, true)) return 0;
  // Three answers: 1 for a value read, 0 for a missing child, -1 for a text that is no boolean. In
  // the last case the text goes back to the caller for its message.
  return VXXML::ParseBool(text, value) ? 1 : -1;
}

bool VXPrintTemplateLoader::LoadFlag(IXMLDOMElementPtr element, const CString& path, DWORD& flags, DWORD bit,
                                     const char16_t* message) {
  bool on = false;
  CString text;
  const int read = GetChildBool(element, path, on, text);
  if (read < 0) {
    CString error;
    // The message serves as a format string and must contain exactly one %s, for the text that
    // could not be read.
    error.Format(message, text.GetString());
    LogError(error, __LINE__);
    return false;
  }
  // A missing child leaves the bit alone, so a flag taken over from an extended page survives.
  // Otherwise just this bit changes: with flags 5 and bit 4, false gives 1 and true keeps 5.
  if (read > 0) flags = on ? (flags | bit) : (flags & ~bit);
  return true;
}

// ---------------------------------------------------------------------------
// The XML document

void VXPrintTemplateLoader::ReleaseXMLDocument() {
  // The index holds elements of the open document, so both go together. Were m_namedBuilt left
  // true, the next file would be searched in an empty index and its extends names would not be
  // found.
  m_named.clear();
  m_namedBuilt = false;
  m_xml = IXMLDOMDocument2Ptr();
}

bool VXPrintTemplateLoader::OpenXMLDocument(const CString& path) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"VXPrintTemplateLoader::OpenXMLDocument", __LINE__, RK_SOURCE_FILE);
  ReleaseXMLDocument();
  try {
    const HRESULT hr = IXMLDOMDocument::CreateInstance(&m_xml);
    if (FAILED(hr) || !m_xml) {
      CString message;
      message.Format(u"Cannot create MSXML6 instance. Make sure MSXML is installed on your machine. HRESULT: %X",
                     static_cast<DWORD>(hr));
      LogError(message, __LINE__);
      return false;
    }
    // With asynchronous loading, load could return before the file is parsed, and the root element
    // would not be there yet.
    m_xml->Putasync(false);
    m_xml->PutvalidateOnParse(true);
    // Keeps the parser from fetching external definitions or entities that a template refers to.
    m_xml->PutresolveExternals(false);
    // A file that is absent or malformed does not throw: load answers false and the parse error
    // object holds line and reason.
    if (!m_xml->load(_variant_t(path))) {
      IXMLDOMParseErrorPtr parse = m_xml->GetparseError();
      CString message;
      message.Format(u"Error in document template file %s, line %d: %s", path.GetString(),
                     static_cast<int>(parse ? parse->Getline() : 0),
                     parse ? parse->Getreason().GetString() : u"");
      LogError(message, __LINE__);
      ReleaseXMLDocument();
      return false;
    }
    // The paths used for selecting, such as the search for all elements with a name attribute, are
    // written in XPath.
    m_xml->setProperty(_bstr_t(u"SelectionLanguage"), _variant_t(u"XPath"));
    return true;
  } catch (const _com_error& e) {
    CString message;
    message.Format(u"Error loading/processing template file (%s)", e.ErrorMessage().GetString());
    LogError(message, __LINE__);
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  // Both handlers fall through to this point, so a failed opening leaves no document behind in
  // m_xml.
  ReleaseXMLDocument();
  return false;
}

IXMLDOMElementPtr VXPrintTemplateLoader::FindNamedElement(const CString& name) {
  if (!m_namedBuilt && m_xml) {
    // One pass over the file in document order, the first of each name
    // kept: no text of the file ever becomes part of an XPath.
    IXMLDOMNodeListPtr nodes = m_xml->selectNodes(_bstr_t(u"//*[@name]"));
    for (LONG i = 0, count = nodes->Getlength(); i < count; ++i) {
      IXMLDOMElementPtr element(nodes->Getitem(i));
      CString key;
      if (element && VXXML::HasAttribute(element, u"name", key)) m_named.emplace(key, element);
    }
    m_namedBuilt = true;
  }
  // The index covers elements of every tag, a property as well as a page. A name that extends
  // refers to should therefore be unique in the whole file, not just among the pages.
  const auto found = m_named.find(name);
  return found == m_named.end() ? IXMLDOMElementPtr() : found->second;
}

bool VXPrintTemplateLoader::EnterExtends(const CString& name, std::vector<CString>& chain) {
  // A chain that comes back to a name it followed would read the same
  // elements for ever.
  const bool cycle = std::find(chain.begin(), chain.end(), name) != chain.end();
  // The chain lists the names followed so far. If a page extends A, A extends B and B extends A
  // again, the third call arrives with A, B in the chain and is refused. The depth bound covers
  // long chains of different names, as each name followed is one more level of recursion in
  // LoadPage.
  if (cycle || static_cast<int>(chain.size()) >= kMaxExtendsDepth) {
    CString message;
    message.Format(cycle ? u"Extends: cycle through '%s'." : u"Extends: chain through '%s' is too long.",
                   name.GetString());
    LogError(message, __LINE__);
    return false;
  }
  chain.push_back(name);
  return true;
}

// ---------------------------------------------------------------------------
// Core information

void VXPrintTemplateLoader::StartLoad(const Document& document) {
  document->Reset();
  document->Props.BelongsToDatabase = 1;
  // Holds until LoadDatabaseId has compared the ids.
  m_sameDatabase = true;
  m_relocated = 0;
  m_relocationFailures = 0;
}

bool VXPrintTemplateLoader::LoadTemplateCoreInfo(const CString& path, const Document& document) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"VXPrintTemplateLoader::LoadTemplateCoreInfo", __LINE__,
                                  RK_SOURCE_FILE);
  if (!document) return false;
  StartLoad(document);
  if (!OpenXMLDocument(path)) return false;
  // Has to follow StartLoad, whose reset empties FilePath; when the file cannot be opened the path
  // stays empty.
  document->FilePath = path;
  bool result = false;
  try {
    IXMLDOMElementPtr root = m_xml->GetdocumentElement();
    // A root element of another name means the file is not a template, and the result simply stays
    // false.
    if (root && CString(root->GetnodeName()) == kLoaderRoot) result = InnerLoadTemplateCoreInfo(root, document);
  } catch (...) {
    LogReadException(__LINE__);
    result = false;
  }
  ReleaseXMLDocument();
  return result;
}

bool VXPrintTemplateLoader::InnerLoadTemplateCoreInfo(IXMLDOMElementPtr root, const Document& document) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"VXPrintTemplateLoader::InnerLoadTemplateCoreInfo", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    // The type comes first because LoadDatabaseId requires an id from static documents only.
    LoadDocumentType(root, document);
    return LoadDatabaseId(root, document) && LoadLangLists(root, document);
  } catch (...) {
    LogReadException(__LINE__);
  }
  return false;
}

void VXPrintTemplateLoader::LoadDocumentType(IXMLDOMElementPtr root, const Document& document) {
  VXPrintTemplateDocument::SProperties& p = document->Props;
  CString text;
  int type = p.DocumentType;
  // An unknown type is read as the reset document has it: static.
  if (!GetChildText(root, u"document-type", text, false) || !printfile::CodeOf(printfile::kDocumentTypes, text, type))
    LogError(u"Missing <document-type>.", __LINE__);
  p.DocumentType = type;
  // Remembered for the rest of the load: LoadDatabaseId and LoadPages both branch on it.
  m_dynamic = type == VXPrintTemplateDocument::eDocumentDynamic;
  // Clearing the flag beforehand makes a missing, an unreadable and a false value all end as an
  // ordinary template.
  p.Flags &= ~DWORD(VXPrintTemplateDocument::eFlagSystemTemplate);
  bool system = false;
  if (GetChildText(root, u"system-template", text, true) && VXXML::ParseBool(text, system) && system)
    p.Flags |= VXPrintTemplateDocument::eFlagSystemTemplate;
}

bool VXPrintTemplateLoader::LoadDatabaseId(IXMLDOMElementPtr root, const Document& document) {
  const CString openId = OpenDatabaseId();
  m_sameDatabase = true;
  if (!m_dynamic) {
    CString text;
    // An empty id is refused here, so with no database open, when openId is empty, the comparison
    // below cannot come out equal.
    if (!GetChildText(root, u"database-id", text, false) || text.IsEmpty()) {
      LogError(u"Missing or invalid <database-id>.", __LINE__);
      return false;
    }
    // File ids mean files of one database only.
    m_sameDatabase = text == openId;
  }
  document->Props.BelongsToDatabase = m_sameDatabase ? 1 : 0;
  // The document takes the id of the open database, not the one in the file. For a static file
  // with id X opened under database Y, DatabaseId becomes Y and BelongsToDatabase 0 records the
  // mismatch.
  document->Props.DatabaseId = openId;
  return true;
}

bool VXPrintTemplateLoader::LoadLangLists(IXMLDOMElementPtr root, const Document& document) {
  VXPrintTemplateDocument::SProperties& p = document->Props;
  // The name is the one list a template must have; the other three may be absent.
  if (!GetLangTexts(root, u"name", p.Names, false)) return false;
  GetLangTexts(root, u"description", p.Descriptions, true);
  GetLangTexts(root, u"group", p.Groups, true);
  GetLangTexts(root, u"preview-image", p.PreviewImages, true);
  return true;
}

void VXPrintTemplateLoader::LogReadException(int line) {
  try {
    // Throws the exception being handled once more to sort it by type. This may only be called
    // from within a catch block, since a bare throw with no active exception terminates the
    // program.
    throw;
  } catch (const _com_error& e) {
    CString message;
    message.Format(u"Error loading/processing document template (%s)", e.ErrorMessage().GetString());
    LogError(message, line);
  } catch (...) {
    if (m_log) m_log->AddCurrentException(line, RK_SOURCE_FILE);
  }
}

// ---------------------------------------------------------------------------
// The whole template

bool VXPrintTemplateLoader::LoadTemplate(const CString& path, const Document& document) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"VXPrintTemplateLoader::LoadTemplate", __LINE__, RK_SOURCE_FILE);
  m_path.Empty();
  m_dynamic = false;
  ReleaseXMLDocument();
  if (!document) return false;
  if (m_log && m_log->GetLogLevel() >= 10) m_log->AddInformal((CString(u"  Template: ") + path).GetString(), 10,
                                                               __LINE__, RK_SOURCE_FILE);
  StartLoad(document);
  bool result = false;
  if (OpenXMLDocument(path)) {
    m_path = path;
    document->FilePath = path;
    // Set only while the steps run and released again below, whatever their outcome.
    m_document = document;
    try {
      result = LoadTemplateSteps(document);
    } catch (...) {
      LogReadException(__LINE__);
      result = false;
    }
  }
  ReleaseXMLDocument();
  m_document.reset();
  // Only a document read to its end is finished. After a failure it keeps the parts read so far,
  // with containers possibly unnamed, so callers must go by the returned value.
  if (result) document->FinishLoad();
  // Runs after success and failure alike, because LoadTemplateSteps may have handed over the
  // document in either case.
  if (m_printVars) m_printVars->Reset();
  return result;
}

bool VXPrintTemplateLoader::LoadTemplateSteps(const Document& document) {
  IXMLDOMElementPtr root = m_xml->GetdocumentElement();
  const bool ours = root && CString(root->GetnodeName()) == kLoaderRoot;
  bool result = ours && InnerLoadTemplateCoreInfo(root, document);
  if (result) {
    IXMLDOMElementPtr properties = SelectElement(root, u"properties");
    if (properties) result = LoadProperties(properties, document);
  }
  // The document's properties are variables from here on, also after a failure.
  if (m_printVars) m_printVars->SetDocument(document);
  if (!result || !LoadUnit(root, document) || !LoadPageSize(root, document)) return false;
  // LoadGrid also answers false when there is no grid element, so the document itself must have
  // one. LoadPageSettings treats the same answer as a page without a grid of its own.
  if (!LoadGrid(root, document->Props.Grid)) return false;
  IXMLDOMElementPtr pages = SelectElement(root, u"pages");
  if (!pages) {
    LogError(u"<pages> not found.", __LINE__);
    return false;
  }
  if (!LoadPages(pages, document)) return false;
  // Everything read here is optional and has no way to fail the load.
  LoadDocumentRest(root, document);
  return true;
}

bool VXPrintTemplateLoader::LoadUnit(IXMLDOMElementPtr root, const Document& document) {
  CString text;
  int unit = 0;
  if (!GetChildText(root, u"unit", text, false) || !printfile::CodeOf(printfile::kUnits, text, unit)) return false;
  // The shared unit table knows percent as well, but a page size needs an absolute unit to refer
  // to.
  if (unit == ePrintUnitPercent) {
    LogError(u"Invalid unit for template", __LINE__);
    return false;
  }
  document->Props.Unit = unit;
  return true;
}

bool VXPrintTemplateLoader::LoadProperties(IXMLDOMElementPtr element, const Document& document) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"VXPrintTemplateLoader::LoadProperties", __LINE__, RK_SOURCE_FILE);
  IXMLDOMNodeListPtr nodes = element->selectNodes(_bstr_t(u"property"));
  for (LONG i = 0, count = nodes->Getlength(); i < count; ++i) {
    IXMLDOMElementPtr property(nodes->Getitem(i));
    CString name;
    if (!property) continue;
    // Trim works in place, so the key is stored without surrounding blanks, and a name made of
    // blanks alone is refused like a missing one.
    if (!VXXML::HasAttribute(property, u"name", name) || name.Trim().IsEmpty()) {
      LogError(u"<property> found without a name.", __LINE__);
      return false;
    }
    document->Props.Properties.emplace(name, VXXML::NodeTypedValue(property));  // the first of a name stays
  }
  return true;
}

bool VXPrintTemplateLoader::LoadPageSize(IXMLDOMElementPtr root, const Document& document) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"VXPrintTemplateLoader::LoadPageSize", __LINE__, RK_SOURCE_FILE);
  IXMLDOMElementPtr size = SelectElement(root, u"page-size");
  if (!size) {
    LogError(u"Missing <page-size>", __LINE__);
    return false;
  }
  VXPrintTemplateDocument::SProperties& p = document->Props;
  // Set in advance because a custom size has no orientation element to read and a named size may
  // leave it out.
  p.Orientation = VXPrintTemplateDocument::eOrientationPortrait;
  CString type;
  if (!VXXML::HasAttribute(size, u"type", type)) {
    LogError(u"Missing 'type' attribute for <page-size>", __LINE__);
    return false;
  }
  if (type == u"named") return LoadNamedPageSize(size, document);
  if (type != u"custom") {
    LogError(u"Invalid value for 'type' attribute for <page-size>", __LINE__);
    return false;
  }
  // The 0 marks a custom size. With the default id 200 left in place, GetPageSize would use the
  // table's paper and ignore Width and Height.
  p.PaperId = 0;
  // Both values are read before either is tested, so a file that lacks both gets a warning for
  // each.
  const bool width = GetChildReal(size, u"width", p.Width, false);
  const bool height = GetChildReal(size, u"height", p.Height, false);
  if (!width || !height) {
    LogError(u"Invalid or missing <page-size/width> and/or <page-size/height>", __LINE__);
    return false;
  }
  return true;
}

bool VXPrintTemplateLoader::LoadNamedPageSize(IXMLDOMElementPtr size, const Document& document) {
  CString text;
  if (!GetChildText(size, u"name", text, false)) {
    LogError(u"Missing <page-size/name>", __LINE__);
    return false;
  }
  SPrintPaperSize paper;
  // The empty name would find the custom size's row in the paper table, so it is turned away
  // before the lookup.
  if (text.IsEmpty() || !VXPrintTemplateDocument::FindPaperSize(text, paper)) {
    LogError(u"Unknown value for <page-size/name>", __LINE__);
    return false;
  }
  document->Props.PaperId = paper.nPaperID;
  // A missing orientation leaves the portrait set by LoadPageSize and costs only a warning; an
  // unknown one fails the load.
  if (!GetChildText(size, u"orientation", text, false)) return true;
  int orientation = 0;
  if (!printfile::CodeOf(printfile::kOrientations, text, orientation)) {
    LogError(u"Invalid value for <page-size/orientation>", __LINE__);
    return false;
  }
  document->Props.Orientation = orientation;
  return true;
}

bool VXPrintTemplateLoader::LoadGridLines(IXMLDOMElementPtr grid, const char16_t* child, DWORD& lines) {
  CString text;
  int value = 1;
  // A count that is missing or not a number is no failure: the lines keep the default of a fresh
  // grid. A number outside the range is one, for example 0.
  if (!GetChildText(grid, child, text, false) || !VXXML::ParseInt(text, value)) return true;
  // The cells of a grid are made from these counts: none past the bound.
  if (value < 1 || value > static_cast<int>(VXPrintTemplatePage::kMaxGridLines)) {
    CString message;
    message.Format(u"Invalid parameter: grid/%s. Parameter must be 1 to 999.", child);
    LogError(message, __LINE__);
    return false;
  }
  // The cast comes after the range check, because a negative number such as -1 would become a huge
  // unsigned count.
  lines = static_cast<DWORD>(value);
  return true;
}

bool VXPrintTemplateLoader::LoadGrid(IXMLDOMElementPtr parent, SPrintGrid& grid) {
  CTZLogfileMethodTracker tracker(m_log, 50, u"VXPrintTemplateLoader::LoadGrid", __LINE__, RK_SOURCE_FILE);
  // The grid is overwritten even when the answer is false, so a caller with a grid worth keeping
  // has to pass a temporary.
  grid = SPrintGrid();
  IXMLDOMElementPtr element = SelectElement(parent, u"grid");
  if (!element) return false;
  if (!LoadGridLines(element, u"rows", grid.Rows) || !LoadGridLines(element, u"columns", grid.Columns))
    return false;
  // Unlike rows and columns, both spacings are mandatory. Zero is accepted; a missing or negative
  // one refuses the grid.
  double rowSpacing = 0.0, colSpacing = 0.0;
  if (!GetChildReal(element, u"row-spacing", rowSpacing, false) || rowSpacing < 0.0) {
    LogError(u"Invalid parameter: grid/row-spacing. Parameter must be >= 0.", __LINE__);
    return false;
  }
  if (!GetChildReal(element, u"col-spacing", colSpacing, false) || colSpacing < 0.0) return false;
  grid.RowSpacing = static_cast<float>(rowSpacing);
  grid.ColSpacing = static_cast<float>(colSpacing);
  return true;
}

void VXPrintTemplateLoader::LoadDocumentRest(IXMLDOMElementPtr root, const Document& document) {
  VXPrintTemplateDocument::SProperties& p = document->Props;
  GetChildText(root, u"sortprofile", p.SortProfile, true);
  if (IXMLDOMElementPtr snap = SelectElement(root, u"snap")) {
    // Once a snap element exists, a missing part of it means 0 and not the default 0.1: with only
    // a width of 0.5 the result is 0.5 and 0.
    p.SnapWidth = p.SnapHeight = 0.0f;
    GetChildReal(snap, u"width", p.SnapWidth, true);
    GetChildReal(snap, u"height", p.SnapHeight, true);
  }
  if (IXMLDOMElementPtr preview = SelectElement(root, u"preview")) {
    CString text;
    GetChildText(preview, u"pages", text, true);
    p.PreviewPages = LoaderPreviewEntries(text);
  }
}

// ---------------------------------------------------------------------------
// Pages

bool VXPrintTemplateLoader::LoadPages(IXMLDOMElementPtr element, const Document& document) {
  CTZLogfileMethodTracker tracker(m_log, 50, u"VXPrintTemplateLoader::LoadPages", __LINE__, RK_SOURCE_FILE);
  // A static document has its page elements directly under this one, and they all go to section 5.
  // A dynamic document has one child element per section, and a section without its element stays
  // empty.
  if (!m_dynamic) return LoadSection(element, VXPrintTemplateDocument::eSectionPages, document);
  for (const printfile::SName& section : printfile::kSections) {
    IXMLDOMElementPtr child = SelectElement(element, section.text);
    if (child && !LoadSection(child, section.code, document)) return false;
  }
  return true;
}

bool VXPrintTemplateLoader::LoadSection(IXMLDOMElementPtr element, int index, const Document& document) {
  CTZLogfileMethodTracker tracker(m_log, 50, u"VXPrintTemplateLoader::LoadSection", __LINE__, RK_SOURCE_FILE);
  VXPrintTemplateDocument::SSection& section = document->Props.Sections[static_cast<size_t>(index)];
  section.Pages.clear();
  section.Kind = index;
  IXMLDOMNodeListPtr nodes = element->selectNodes(_bstr_t(u"page"));
  for (LONG i = 0, count = nodes->Getlength(); i < count; ++i) {
    IXMLDOMElementPtr pageElement(nodes->Getitem(i));
    if (!pageElement) continue;
    auto page = std::make_shared<VXPrintTemplatePage>(document);
    // Every page starts with an empty chain, because two pages that extend the same base are not a
    // cycle.
    std::vector<CString> chain;
    if (!LoadPage(pageElement, document, page, chain)) return false;
    // Assigned after LoadPage, which begins by resetting the page.
    page->Data.Section = index;
    section.Pages.push_back(page);
  }
  section.Flow = VXPrintTemplateDocument::eFlowDefault;
  CString flow;
  // A missing flow keeps the default set above, while an unknown word fails the section.
  if (GetChildText(element, u"flow", flow, true) && !printfile::CodeOf(printfile::kFlows, flow, section.Flow)) {
    CString message;
    message.Format(u"Unknown value for <flow> '%s'", flow.GetString());
    LogError(message, __LINE__);
    return false;
  }
  return true;
}

bool VXPrintTemplateLoader::LoadPage(IXMLDOMElementPtr element, const Document& document, const Page& page,
                                     std::vector<CString>& chain) {
  CTZLogfileMethodTracker tracker(m_log, 50, u"VXPrintTemplateLoader::LoadPage", __LINE__, RK_SOURCE_FILE);
  // Reading a base page passes through here again with the same page object, so nothing of this
  // element may be read before the base is done: the inner reset would wipe it.
  page->Reset();
  // The Guid is made anew and does not come from the file, so it cannot identify a page across two
  // loads.
  VXGUID::GenerateGUID(page->Data.Guid);
  CString extends;
  if (VXXML::HasAttribute(element, u"extends", extends)) {
    IXMLDOMElementPtr base = FindNamedElement(extends);
    if (!base) {
      CString message;
      message.Format(u"Extends: page with name '%s' not found.", extends.GetString());
      LogError(message, __LINE__);
      return false;
    }
    // The base is read into the same page first, and this element's settings then go on top. With
    // a base of left margin 1 and top margin 2 and a page that sets only left 3, the page ends
    // with left 3 and top 2.
    if (!EnterExtends(extends, chain) || !LoadPage(base, document, page, chain)) return false;
  }
  VXXML::HasAttribute(element, u"name", page->Data.Name);
  GetChildText(element, u"description", page->Data.Description, true);
  // Has to follow the base's reading, which stores the base's own value here: where P extends B
  // and B extends C, the page ends with B. It also has to precede LoadPageSettings, which asks
  // whether there is a base.
  page->Data.Extends = extends;
  if (!LoadPageSettings(element, page) || !LoadPageBackground(element, page)) return false;
  IXMLDOMElementPtr containers = SelectElement(element, u"containers");
  // A page without a containers element is valid and keeps the containers its base brought in.
  return containers ? LoadContainers(containers, page) : true;
}

bool VXPrintTemplateLoader::LoadPageSettings(IXMLDOMElementPtr element, const Page& page) {
  VXPrintTemplatePage::SPageData& d = page->Data;
  CString hidden;
  // Kept as the text in the file and not parsed as a boolean, so any wording is accepted here.
  if (GetChildText(element, u"hidden", hidden, true)) d.Hidden = hidden;
  if (!LoadFlag(element, u"consumes-file", d.Flags, VXPrintTemplatePage::eFlagConsumesFile,
                u"Invalid boolean value '%s' for <page/consumes-file>"))
    return false;
  // A base page's grid stays unless this page gives a valid one of its own.
  SPrintGrid grid;
  // LoadGrid clears its target and answers false for a missing and for an invalid grid alike; the
  // local variable shields the inherited grid from both.
  if (LoadGrid(element, grid)) {
    d.Grid = grid;
    d.Flags |= VXPrintTemplatePage::eFlagOwnGrid;
  } else if (d.Extends.IsEmpty()) {
    // Reached only without a base. With one, the flag stays as the base's reading left it, so an
    // inherited grid still counts as the page's own and not as the document's default.
    d.Flags &= ~DWORD(VXPrintTemplatePage::eFlagOwnGrid);
  }
  // Each side is optional by itself; one that is left out keeps the value of the base page or of
  // the reset.
  GetChildReal(element, u"margins/left", d.Margins.Left, true);
  GetChildReal(element, u"margins/top", d.Margins.Top, true);
  GetChildReal(element, u"margins/right", d.Margins.Right, true);
  GetChildReal(element, u"margins/bottom", d.Margins.Bottom, true);
  bool mirror = false;
  CString text;
  const int read = GetChildBool(element, u"margins/mirror-margins", mirror, text);
  if (read < 0) {
    LogError(u"Page margins/mirror-margins invalid.", __LINE__);
    return false;
  }
  if (read > 0) d.Flags = mirror ? (d.Flags | VXPrintTemplatePage::eFlagMirrorMargins)
                                 : (d.Flags & ~DWORD(VXPrintTemplatePage::eFlagMirrorMargins));
  return true;
}

bool VXPrintTemplateLoader::LoadPageBackground(IXMLDOMElementPtr element, const Page& page) {
  IXMLDOMElementPtr fill = SelectElement(element, u"background/fill");
  // No fill element means no change, so the background of an extended page remains.
  if (!fill) return true;
  if (!LoadFill(fill, page->Data.Background)) return false;
  const int type = page->Data.Background.Type;
  // The type is known only after LoadFill has run. The table of fill names includes graphics and
  // gradients, but a page takes just none or solid, so those others fail the load.
  if (type != SPrintFill::eNone && type != SPrintFill::eSolid) {
    LogError(u"Page support only solid fills.", __LINE__);
    return false;
  }
  return true;
}
