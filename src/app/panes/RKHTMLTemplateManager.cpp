// CRKHTMLTemplateManager: reading the descriptors and choosing a template.
#include "src/app/panes/RKHTMLTemplateManager.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "base/VXRegExp.h"
#include "base/VXXML.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "plugincore/VXPlugInManager.h"
#include "src/app/application/OrvidaApp.h"
#include "xml/XmlDom.h"

namespace {

constexpr const char16_t* kTemplateSource = u"RKHTMLTemplateManager";

// Null when the application object is missing or of another type; the callers test for it.
COrvidaApp* TemplateApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Without a current log the message is dropped, here and in the two helpers below, so logging
// cannot fail a load.
void TemplateInformal(const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddInformal(text.GetString(), 0, line, kTemplateSource);
}
void TemplateWarning(const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddWarning(text.GetString(), 0, line, kTemplateSource);
}
void TemplateError(const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text.GetString(), line, kTemplateSource);
}

// The element's texts, trimmed and upper-cased, empty ones dropped.
std::vector<CString> TemplateUpperList(IXMLDOMElementPtr root, const char16_t* name) {
  // The upper case matters: SelectTemplate raises the file's tag and class the same way and then
  // compares with plain equality.
  std::vector<CString> values, kept;
  VXXML::GetChildNodes(root, name, values);
  for (CString& value : values) {
    value.Trim();
    value.MakeUpper();
    if (!value.IsEmpty()) kept.push_back(value);
  }
  return kept;
}

}  // namespace

CRKHTMLTemplateManager::~CRKHTMLTemplateManager() { Close(); }

void CRKHTMLTemplateManager::Close() {
  // The destructor runs this too, and an exception leaving a destructor would end the program. The
  // default path is not cleared here; Open does that.
  try {
    m_templates.clear();
  } catch (const std::exception& e) {
    TemplateError(CString(u"HTML Template Manager: closing failed: ") + CString(e.what()), __LINE__);
  }
}

// The order of the steps counts. The user folder is read first, so its records stand before the
// system ones and win wherever the first match decides. The overrides run before the search for
// the default, since they may drop a default record.
void CRKHTMLTemplateManager::Open() {
  Close();
  m_strDefaultHTMLFile.Empty();
  COrvidaApp* app = TemplateApp();
  if (!app) return;
  CString folder = app->GetAppPanelFolder();
  VXFileSystem::AppendBackslash(folder);
  LoadFolder(folder + u"user", true);
  LoadFolder(folder + u"system", false);
  ApplyOverrides();
  for (const SHTMLTemplate& entry : m_templates)
    if (entry.IsDefault()) {
      m_strDefaultHTMLFile = entry.m_strHTMLFile;
      break;
    }
  // Not fatal: the templates stay usable, but SelectTemplate has nothing to fall back on.
  if (m_strDefaultHTMLFile.IsEmpty()) TemplateError(u"HTML Template Manager: Missing default template", __LINE__);
}

void CRKHTMLTemplateManager::LoadFolder(const CString& strFolder, bool bUserFolder) {
  VXFileSystem files(COrvidaApp::CurrentLog());
  VXFSFolder folder;
  // A folder that cannot be scanned adds no records and does not stop the other one from being
  // read.
  if (!files.ScanFolder(strFolder, 0, {CString(u"*.xml")}, false, folder, 0)) return;
  std::vector<VXFSFile> found;
  // Sorted, so that the order of the records (and which one wins) does not
  // depend on the order the disk lists them in.
  folder.Files(found, false, true);
  for (const VXFSFile& file : found) LoadXMLFile(file.FullName(), bUserFolder);
}

// Fills a local record and appends it as the very last step, so each early return or exception
// leaves m_templates as it was.
bool CRKHTMLTemplateManager::LoadXMLFile(const CString& strPath, bool bUserFolder) {
  TemplateInformal(CString(u"    Parsing HTML template file ") + strPath, __LINE__);
  try {
    IXMLDOMDocument2Ptr document;
    if (FAILED(IXMLDOMDocument::CreateInstance(&document)) || !document) return false;
    // Loading must be synchronous: the result and the parse error are read directly after load.
    document->Putasync(false);
    document->PutvalidateOnParse(true);
    // Keeps the parser from fetching external definitions that a descriptor refers to.
    document->PutresolveExternals(false);
    document->PutpreserveWhiteSpace(true);
    const bool loaded = document->load(_variant_t(strPath));
    IXMLDOMParseErrorPtr parse = document->GetparseError();
    const LONG code = parse ? parse->GeterrorCode() : 0;
    if (!loaded || code != 0) {
      CString error;
      error.Format(u"Error %ld at line %d: '%s'", code, parse ? parse->Getline() : 0,
                   parse ? parse->Getreason().GetString() : u"");
      TemplateError(error, __LINE__);
      return false;
    }
    document->setProperty(_bstr_t(u"SelectionLanguage"), _variant_t(u"XPath"));
    // Looked up from the document, so this finds the root element by its name; an XML file with
    // another root is passed over without a log entry.
    IXMLDOMElementPtr root(document->selectSingleNode(_bstr_t(u"orvida_html_template")));
    if (!root) return false;

    SHTMLTemplate record;
    record.m_strDescriptor = strPath;
    CString text;
    bool isDefault = false;
    // The flag needs all three: the node is there, its text reads as a boolean, and the value is
    // true.
    if (VXXML::GetChildNode(root, u"default", text) && VXXML::ParseBool(text, isDefault) && isDefault)
      record.m_dwFlags |= SHTMLTemplate::eFlagDefault;
    if (VXXML::GetChildNode(root, u"app_type", text)) {
      text.Trim();
      text.MakeLower();
      if (text == u"app")
        record.m_nKind = SHTMLTemplate::eKindApp;
      else if (text != u"template")
        TemplateWarning(CString(u"Invalid <type> in file: '") + strPath + u"'", __LINE__);
    }
    CString folder = strPath;
    const int slash = folder.ReverseFind(u'\\');
    folder = slash >= 0 ? folder.Left(slash + 1) : CString(u"");
    CString htmlFile;
    // Tested apart from the file check, because with an empty name the path would be just the
    // folder.
    const bool named = VXXML::GetChildNode(root, u"html_file", htmlFile) && !htmlFile.IsEmpty();
    record.m_strHTMLFile = folder + htmlFile;
    if (!named || !VXFileSystem::FileExistsStatic(record.m_strHTMLFile)) {
      TemplateWarning(CString(u"Invalid or missing template file: '") + record.m_strHTMLFile + u"'", __LINE__);
      return false;
    }

    std::vector<CString> languages;
    VXXML::GetChildNodes(root, u"lang", languages);
    for (CString& language : languages) {
      language.Trim();
      // Entries shorter than two characters are dropped. If none remains, the record counts as
      // neutral and fits every language.
      if (language.GetLength() >= 2) record.m_languages.push_back(language);
    }
    VXXML::GetChildNode(root, u"name", record.m_strName);
    VXXML::GetChildNode(root, u"description", record.m_strDescription);
    record.m_formatTags = TemplateUpperList(root, u"format_tag");
    record.m_fileMasks = TemplateUpperList(root, u"file_mask");
    record.m_classes = TemplateUpperList(root, u"class");
    if (bUserFolder) record.m_dwFlags |= SHTMLTemplate::eFlagUser;

    COrvidaApp* app = TemplateApp();
    const CString running = app ? app->GetLanguage() : CString();
    bool fits = record.m_languages.empty();
    // Whole names are compared without regard to case: for the running language "en", "EN" fits
    // and "en-US" does not.
    for (const CString& language : record.m_languages) fits = fits || language.CompareNoCase(running) == 0;
    if (!fits) {
      TemplateInformal(u"    ignored because of no matching <lang> node was found.", __LINE__);
      return false;
    }
    m_templates.push_back(std::move(record));
    // _com_error does not derive from std::exception, so it needs a handler of its own.
    return true;
  } catch (const _com_error& e) {
    CString error;
    error.Format(u"Error %ld at line %d: '%s'", static_cast<long>(e.Error()), 0, strPath.GetString());
    TemplateError(error, __LINE__);
  } catch (const std::exception& e) {
    TemplateError(CString(u"HTML template file ") + strPath + u": " + CString(e.what()), __LINE__);
  }
  return false;
}

// Drops neutral records in favour of language-bound ones, which LoadXMLFile has already limited to
// the running language. A neutral "Info" goes when a bound "Info" exists; a neutral default goes
// when there is a bound default of any name. Bound records stay, and so do neutral ones that
// merely share a name with each other.
void CRKHTMLTemplateManager::ApplyOverrides() {
  std::vector<SHTMLTemplate> kept;
  for (size_t i = 0; i < m_templates.size(); ++i) {
    // All comparisons read the unchanged list while the survivors are gathered in a second one, so
    // the outcome does not depend on the order of the records.
    const SHTMLTemplate& entry = m_templates[i];
    bool dropped = false;
    if (entry.m_languages.empty())
      for (size_t j = 0; j < m_templates.size() && !dropped; ++j) {
        const SHTMLTemplate& other = m_templates[j];
        dropped = j != i && !other.m_languages.empty() &&
                  (other.m_strName == entry.m_strName || (other.IsDefault() && entry.IsDefault()));
      }
    if (!dropped) kept.push_back(entry);
  }
  m_templates = std::move(kept);
}

// Tries masks, then format tag, then class, then the default; an empty strHTMLFile is the sign
// that the search goes on.
bool CRKHTMLTemplateManager::SelectTemplate(UINT nFileID, CString& strHTMLFile, SHTMLTemplate* pTemplate) {
  COrvidaApp* app = TemplateApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  CRKURI location;
  if (!engine || engine->GetFileURI(nFileID, location) != 10001u) return false;
  strHTMLFile.Empty();
  const CString extension(location.ExtPart().c_str());

  for (const SHTMLTemplate& entry : m_templates)
    for (const CString& mask : entry.m_fileMasks)
      if (VXRegExp::MatchPattern(mask, extension, false) == VXRegExp::ReMatch) {
        strHTMLFile = entry.m_strHTMLFile;
        if (pTemplate) *pTemplate = entry;
        // Leaves just the loop over the masks. The remaining templates are still tried, and a
        // later match overwrites the path and the record together.
        break;
      }

  VXPlugInManager* plugIns = engine->PlugInManager();
  if (strHTMLFile.IsEmpty() && plugIns) {
    UINT formatId = 0;
    CString tag, formatClass;
    // For an extension that no plug-in knows both passes are skipped and the default is used.
    const bool known = plugIns->GetFormatTagFromExtension(extension, formatId, tag, formatClass);
    tag.MakeUpper();
    formatClass.MakeUpper();
    // Tags first: the first template with the file's tag wins, then the
    // first with its class.
    for (int pass = 0; known && pass < 2 && strHTMLFile.IsEmpty(); ++pass)
      for (const SHTMLTemplate& entry : m_templates) {
        const std::vector<CString>& values = pass == 0 ? entry.m_formatTags : entry.m_classes;
        const CString& wanted = pass == 0 ? tag : formatClass;
        bool found = false;
        // An empty tag or class must not select anything, hence the test of the wanted value.
        for (const CString& value : values) found = found || (!wanted.IsEmpty() && value == wanted);
        if (!found) continue;
        strHTMLFile = entry.m_strHTMLFile;
        if (pTemplate) *pTemplate = entry;
        break;
      }
  }

  if (strHTMLFile.IsEmpty()) {
    // Path and record both come from the first default in the list. Without a default the path
    // stays empty and pTemplate is not written.
    strHTMLFile = m_strDefaultHTMLFile;
    for (const SHTMLTemplate& entry : m_templates)
      if (entry.IsDefault()) {
        if (pTemplate) *pTemplate = entry;
        break;
      }
  }
  return !strHTMLFile.IsEmpty();
}
