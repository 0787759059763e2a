// The resource manager's help project support files: the help
// configuration (root help_resources) read in the call's language, the
// aliases the configuration does not give added for every command, dialog,
// message and context, the alias log beside the program's log, the map,
// alias and include files of the HTML Help project and the missing pages
// copied from the document template. The status-bar help texts the writers
// extend are in VXResManagerHelp.cpp.
#include <set>
#include <string>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXXML.h"
#include "resources/VXRMLoader.h"
#include "resources/VXRMTextOutput.h"
#include "resources/VXResManager.h"
#include "win32/FileApi.h"
#include "win32util/Win32Util.h"

namespace {

// Builds the support files of a help project from the resource tables and an XML configuration.
// CreateHelpSupportFiles sets the language and catches exceptions; BuildHelpSupportFiles does the
// steps in order. HelpProjectReader fills a HelpProjectConfig, whose alias list is then extended
// with default entries and passed to each writer. The alias list must therefore be complete before
// the first writer runs. Steps that fail put a text in strError, which is logged once at the end.
constexpr char16_t kHelpProjectSource[] = u"VXResManager";
// A message is logged when the log's level is at least the message's: at level 2 the summary
// appears and the details do not.
constexpr int kHelpProjectDetailLevel = 10;
constexpr int kHelpProjectSummaryLevel = 2;

void HelpProjectLog(CTZLLogfile* log, int level, const CString& text) {
  if (log && log->GetLogLevel() >= level) log->AddInformal(text.GetString(), level, __LINE__, kHelpProjectSource);
}

CString HelpProjectBackslashes(CString path) {
  path.Replace(u'/', u'\\');
  return path;
}

// What the help configuration says, read in the order of its checks.
struct HelpProjectConfig {
  CString basePath;  // ends in "\"
  CString mapFile, aliasFile, includeFile;
  CString templateFile;
  // Stays false unless the configuration has a template section that switches it on.
  bool createPages = false;
  CString htmlBase;  // relative to the base path, ends in "\" unless empty
  CString defaultPage;
  std::vector<VXResManager::SAlias> aliases;
};

// Reads the configuration step by step; the first missing or invalid
// element ends the reading with its error text.
class HelpProjectReader {
 public:
  // The configuration is held by reference and must outlive the reader. A null root is allowed:
  // Child answers null for it, and reading ends with "Missing <basepath>".
  HelpProjectReader(IXMLDOMElementPtr root, const CString& language, CTZLLogfile* log, HelpProjectConfig& config)
      : m_root(root), m_language(language), m_log(log), m_config(config) {}

  bool Read(CString& error) {
    // The order matters: ReadBasePath goes first because the file names, the template and the HTML
    // folder are all built on basePath.
    static constexpr bool (HelpProjectReader::*kSteps[])() = {
        &HelpProjectReader::ReadBasePath, &HelpProjectReader::ReadFileNames, &HelpProjectReader::ReadDocTemplate,
        &HelpProjectReader::ReadHTMLBase, &HelpProjectReader::ReadAliasTable};
    for (const auto step : kSteps)
      if (!(this->*step)()) {
        // What earlier steps stored stays in the configuration, so after a false result it is only
        // partly filled.
        error = m_error;
        return false;
      }
    return true;
  }

 private:
  // Returns false so that a step can note its error and leave in one statement.
  bool Fail(const CString& text) {
    m_error = text;
    return false;
  }
  static IXMLDOMElementPtr Child(IXMLDOMElementPtr parent, const char16_t* name) {
    if (!parent) return IXMLDOMElementPtr();
    return IXMLDOMElementPtr(parent->selectSingleNode(_bstr_t(name)));
  }
  // The child of that name in the language, its part before "-" or "x-default".
  IXMLDOMElementPtr LangChild(IXMLDOMElementPtr parent, const char16_t* name) const {
    return VXXML::FindLangNode(parent, name, m_language.GetString(), CString(), true);
  }

  bool ReadBasePath() {
    const IXMLDOMElementPtr section = Child(m_root, u"basepath");
    if (!section) return Fail(u"Missing <basepath>");
    const IXMLDOMElementPtr path = LangChild(section, u"path");
    if (!path) return Fail(u"Missing <basepath/path>");
    std::u16string base = HelpProjectBackslashes(VXXML::NodeTypedValue(path)).str();
    // The paths below are made by plain joining, so the base must end in a separator.
    Win32Util::AppendSlash(base);
    m_config.basePath = base.c_str();
    // The folder must already exist; it is not created here.
    if (!Win32Util::FolderExists(base))
      return Fail(CString(u"Invalid/non-existing basepath ") + m_config.basePath);
    HelpProjectLog(m_log, kHelpProjectDetailLevel, CString(u"  Using base path '") + m_config.basePath + u"'");
    return true;
  }

  bool ReadFileNames() {
    // Each row ties an element to its error text and to the member that receives the path, so a
    // further file needs one more row.
    const struct {
      const char16_t* element;
      const char16_t* missing;
      CString HelpProjectConfig::*path;
    } names[] = {{u"mapfilename", u"Missing <mapfilename>", &HelpProjectConfig::mapFile},
                 {u"aliasfilename", u"Missing <aliasfilename>", &HelpProjectConfig::aliasFile},
                 {u"includefilename", u"Missing <includefilename>", &HelpProjectConfig::includeFile}};
    for (const auto& name : names) {
      const IXMLDOMElementPtr element = Child(m_root, name.element);
      if (!element) return Fail(name.missing);
      // With the base "C:\help\" the text "out/map.h" becomes "C:\help\out\map.h". These elements
      // are read without regard to language, and the files need not exist since they are about to
      // be written.
      m_config.*name.path = m_config.basePath + HelpProjectBackslashes(VXXML::NodeTypedValue(element));
    }
    return true;
  }

  // An optional section and the text of its child in the language: false
  // when the section stands without that child; without the section both
  // stay empty.
  bool OptionalLangText(const char16_t* name, const char16_t* child, const char16_t* missing,
                        IXMLDOMElementPtr& section, CString& text) {
    section = Child(m_root, name);
    // True with a null section tells the caller that the section was left out, which is no error.
    if (!section) return true;
    const IXMLDOMElementPtr element = LangChild(section, child);
    if (!element) return Fail(missing);
    text = VXXML::NodeTypedValue(element);
    return true;
  }

  bool ReadDocTemplate() {
    IXMLDOMElementPtr section;
    CString name;
    if (!OptionalLangText(u"doctemplate", u"filename", u"Missing <doctemplate/filename>", section, name)) return false;
    if (!section) return true;
    m_config.templateFile = m_config.basePath + name;
    if (const IXMLDOMElementPtr create = Child(section, u"create_html_files")) {
      bool on = false;
      // Both parts are needed: the text must parse as a boolean and its value must be true.
      // Unreadable text leaves page creation off.
      m_config.createPages = VXXML::ParseBool(VXXML::NodeTypedValue(create), on) && on;
    }
    return true;
  }

  bool ReadHTMLBase() {
    IXMLDOMElementPtr section;
    CString path;
    if (!OptionalLangText(u"htmlbasepath", u"path", u"Missing <htmlbasepath/path>", section, path)) return false;
    if (!section) return true;
    std::u16string base = path.str();
    Win32Util::AppendSlash(base);
    CString html = HelpProjectBackslashes(CString(base.c_str()));
    // The base path already ends in a backslash, so a leading one is dropped: "/html/en" ends up
    // as "html\en\", to be joined to the base as it stands.
    if (html.Left(1) == u"\\") html = html.Mid(1);
    m_config.htmlBase = html;
    // Checked as a folder below the base path, where CreateHelpPages will look for the pages.
    if (!Win32Util::FolderExists((m_config.basePath + html).str()))
      return Fail(CString(u"Invalid/non-existing htmlbasepath ") + m_config.basePath + html);
    return true;
  }

  bool ReadAliasTable() {
    const IXMLDOMElementPtr table = Child(m_root, u"alias_table");
    if (!table) return Fail(u"Missing <alias_table>");
    const IXMLDOMElementPtr defaults = Child(table, u"default");
    const IXMLDOMElementPtr page = defaults ? LangChild(defaults, u"filename") : IXMLDOMElementPtr();
    // One message covers both cases: no default element, or one without a file name in the
    // language. The page is required because AddUnmappedAliases points its entries at it.
    if (!page) return Fail(u"Missing <alias_table/default>");
    m_config.defaultPage = VXXML::NodeTypedValue(page);
    for (IXMLDOMElementPtr entry : VXRMLoader::SelectElements(table, u"alias"))
      if (!ReadAlias(entry)) return false;
    return true;
  }

  bool ReadAlias(IXMLDOMElementPtr entry) {
    VXResManager::SAlias alias;
    // Marks an entry that the configuration gave, so WriteHelpAliasLog passes it over.
    alias.Unmapped = false;
    // The second test runs only when the first fails: helpid is read when resid is absent, and an
    // entry with both is known by its resid.
    if (!VXXML::HasAttribute(entry, u"resid", alias.ResID) && !VXXML::HasAttribute(entry, u"helpid", alias.HelpID))
      return Fail(u"Missing resid/helpid for <alias> entry");
    const IXMLDOMElementPtr target = LangChild(entry, u"a");
    if (!target) return Fail(u"Missing <a> for <alias> entry");
    alias.Target = VXXML::NodeTypedValue(target);
    m_config.aliases.push_back(alias);
    return true;
  }

  IXMLDOMElementPtr m_root;
  CString m_language;
  CTZLLogfile* m_log;
  HelpProjectConfig& m_config;
  CString m_error;
};

// One "#define" line of the map file, each string id once in the file.
void HelpProjectDefine(VXRMTextOutput& file, std::set<CString>& written, const CString& id, LONG number) {
  // The set is shared by all sections of the map file, so the first section to name an id also
  // fixes its number.
  if (id.IsEmpty() || !written.insert(id).second) return;
  // Printed unsigned: a number of -1 appears as 4294967295.
  file.WriteFormat(u"#define %s\t%lu\n", id.GetString(), static_cast<ULONG>(number));
}

}  // namespace

bool VXResManager::CreateHelpSupportFiles(const CString& strResourceFile, const CString& strHelpConfig,
                                          const CString& strLanguage, CString& strError) {
  CTZLogfileMethodTracker tracker(m_log, 0, u"VXResManager::CreateHelpSupportFiles", __LINE__, kHelpProjectSource);
  // The language is set on the manager itself and stays set after the call.
  SetLanguage(strLanguage);
  m_strDefaultLanguage = u"x-default";
  strError.Empty();
  VXRMLoader loader(m_log);
  bool result = false;
  try {
    result = BuildHelpSupportFiles(loader, strResourceFile, strHelpConfig, strError);
  } catch (...) {
    // Exceptions from any step end here, such as the one WriteHelpAliasLog raises for a file it
    // cannot write. The result is still false, and the loader supplies the text.
    loader.CatchLoadException();
    strError = loader.ErrorText();
  }
  // The one place where a failure is logged; the steps below just fill strError.
  if (!result && m_log) m_log->AddError(strError.GetString(), __LINE__, kHelpProjectSource);
  return result;
}

bool VXResManager::BuildHelpSupportFiles(VXRMLoader& loader, const CString& strResourceFile,
                                         const CString& strHelpConfig, CString& strError) {
  // Not Load: the help texts of the commands and the framework stay as they are.
  if (!LoadTables(loader, strResourceFile, strError, false)) return false;
  IXMLDOMDocument2Ptr document;
  if (!VXRMLoader::ParseDocument(strHelpConfig, document)) {
    IXMLDOMParseErrorPtr error = document->GetparseError();
    strError.Format(u"Error %ld at line %d: '%s'", error ? error->GeterrorCode() : LONG(0), error ? error->Getline() : 0,
                    error ? error->Getreason().GetString() : u"");
    return false;
  }
  HelpProjectLog(m_log, kHelpProjectDetailLevel, u"Loading help config file");
  HelpProjectConfig config;
  // A document with another root gives a null element here, which the reader reports as a missing
  // base path.
  HelpProjectReader reader(IXMLDOMElementPtr(document->selectSingleNode(_bstr_t(u"help_resources"))), m_strLanguage,
                           m_log, config);
  if (!reader.Read(strError)) return false;
  // A reference into the configuration: the entries added next are seen by the log and by every
  // writer after it.
  std::vector<SAlias>& aliases = config.aliases;
  AddUnmappedAliases(loader, config.defaultPage, aliases);
  WriteHelpAliasLog(aliases, m_strLanguage, config.defaultPage);
  // Files are written one after another without undoing: if the alias file fails, the new map file
  // stays.
  if (!WriteHelpMapFile(config.mapFile, strResourceFile, &loader)) {
    strError = u"Error writing map file";
    return false;
  }
  if (!WriteHelpAliasFile(config.aliasFile, strResourceFile, config.htmlBase, aliases, &loader)) {
    strError = u"Error writing alias file";
    return false;
  }
  // Has no result to test; a page that could not be made does not stop the include file.
  if (config.createPages) CreateHelpPages(config.basePath + config.htmlBase, config.templateFile, aliases);
  if (!WriteHelpFileInclude(config.includeFile, strResourceFile, config.htmlBase, aliases, &loader)) {
    strError = u"Error writing include file";
    return false;
  }
  return true;
}

// The commands, dialogs, messages and contexts no alias covers yet, in that
// order, each pointing at the default page.
void VXResManager::AddUnmappedAliases(VXRMLoader& loader, const CString& strDefaultPage,
                                      std::vector<SAlias>& aliases) {
  auto add = [&](const CString& resID, const CString& helpID) {
    SAlias alias;
    alias.ResID = resID;
    alias.HelpID = helpID;
    alias.Target = strDefaultPage;
    aliases.push_back(alias);
  };
  for (const VXRMCommand& command : m_vecCommands) {
    const CString resID = loader.CommandIDs().MapNumID(command.ID());
    const CString helpID = loader.HelpIDs().MapNumID(command.HelpID());
    // The list grows while it is searched, so a second command with the same id finds the entry of
    // the first and adds none.
    if (!HasAlias(resID, helpID, aliases)) add(resID, helpID);
  }
  // A dialog is looked up by its resource id alone. One called "dlg.open" without an alias gets
  // that name as both ResID and HelpID, with the default page as target.
  for (const auto& [id, dialog] : m_mapDialogs)
    if (!HasAlias(id, CString(), aliases)) add(id, id);
  for (const auto& [id, message] : m_messages.GetMessageMap())
    if (!HasAlias(id, CString(), aliases)) add(id, id);
  // Contexts are checked under both names, so an alias given by helpid covers them too, unlike the
  // dialogs and messages above.
  for (const auto& [id, entry] : loader.ContextIDs().Items())
    if (!HasAlias(id, id, aliases)) add(id, id);
}

bool VXResManager::HasAlias(const CString& strResID, const CString& strHelpID, const std::vector<SAlias>& aliases) {
  // One matching id is enough. Empty ids are kept out of the comparison, since two entries that
  // both lack a help id would otherwise count as the same.
  for (const SAlias& alias : aliases)
    if ((!strResID.IsEmpty() && alias.ResID == strResID) || (!strHelpID.IsEmpty() && alias.HelpID == strHelpID))
      return true;
  return false;
}

// Ready-made alias entries for the configuration, beside the program's log
// (none without a log file to stand beside). A file that cannot be written
// raises the file layer's exception.
void VXResManager::WriteHelpAliasLog(const std::vector<SAlias>& aliases, const CString& strLanguage,
                                     const CString& strDefaultPage) {
  if (!m_log) return;
  CString path(m_log->GetFilename().c_str());
  if (path.IsEmpty()) return;
  const int dot = path.ReverseFind(u'.');
  // The dot counts as an extension only after the last backslash: "C:\logs\app.log" gives
  // "C:\logs\app.alias.txt", while "C:\my.app\log" keeps its folder and gives
  // "C:\my.app\log.alias.txt".
  if (dot > path.ReverseFind(u'\\')) path = path.Left(dot);
  path += u".alias.txt";
  VXRMTextOutput file(VXRMTextOutput::eUtf16);
  file.Write(u"Add these to the <alias> table in orvida5res_help.xml\r\n\r\n");
  std::set<CString> written;
  for (const SAlias& alias : aliases) {
    // The insert stands last, so an id is recorded as written only when its entry really goes out.
    if (!alias.Unmapped || alias.ResID.IsEmpty() || !written.insert(alias.ResID).second) continue;
    // The values go into XML attributes and text and are escaped so that characters such as "&" or
    // "<" keep the entry well formed.
    file.WriteFormat(u"\t\t\t<alias resid=\"%s\">\r\n\t\t\t\t<a xml:lang=\"%s\">%s</a>\r\n\t\t\t</alias>\r\n",
                     VXXML::EscapeString(alias.ResID).GetString(), VXXML::EscapeString(strLanguage).GetString(),
                     VXXML::EscapeString(strDefaultPage).GetString());
  }
  // Commit returns the system error code, where 0 means success and skips the throw.
  if (const DWORD failed = file.Commit(path)) RKTHROW(RKERR_FILE_CREATE, failed);
  HelpProjectLog(m_log, kHelpProjectSummaryLevel, CString(u"ALIAS log with unmapped help ids to ") + path);
}

// Each missing page of an alias, copied from the template; an existing page
// is never overwritten and a failed copy is passed over.
void VXResManager::CreateHelpPages(const CString& strPageFolder, const CString& strTemplate,
                                   const std::vector<SAlias>& aliases) {
  for (const SAlias& alias : aliases) {
    const int anchor = alias.Target.Find(u'#');
    // The part from "#" on names a place within a page, not a file: "intro.htm#setup" is looked
    // for as "intro.htm".
    const CString page = strPageFolder + (anchor < 0 ? alias.Target : alias.Target.Left(anchor));
    // Also covers aliases that share a page: once the first has made it, the rest find it there.
    // CopyFileW creates no folders, so a page in a missing subfolder is not made.
    if (Win32Util::FileExists(page.str())) continue;
    HelpProjectLog(m_log, kHelpProjectDetailLevel,
                   CString(u"Creating HTML file ") + page + u" for alias " + (alias.ResID.IsEmpty() ? alias.HelpID : alias.ResID));
    ::CopyFileW(strTemplate.GetString(), page.GetString(), TRUE);
  }
}

bool VXResManager::WriteHelpMapFile(const CString& strMapFile, const CString& strResourceFile, VXRMLoader* loader) {
  VXRMTextOutput file(VXRMTextOutput::eAnsiText);
  file.WriteFormat(u"//\t%s help MAP file - created %s\n", VXRMTextOutput::kMakersSite, VXRMTextOutput::TimeStamp().GetString());
  file.WriteFormat(u"//\tCreated from XML source file '%s'\n", strResourceFile.GetString());
  // Puts the menu items' numbers into m_mapHelpTexts, which the menu section below goes through;
  // run later, it would leave them out.
  for (auto node = m_vecMenus.cbegin(); node != m_vecMenus.cend(); ++node) ParseCommandHelp(node);
  // Carried through all sections: an id that is both a command and a menu item appears under the
  // commands alone.
  std::set<CString> written;
  file.Write(u"\n//\n//Command Ids\n//\n");
  for (const VXRMCommand& command : m_vecCommands)
    HelpProjectDefine(file, written, loader->CommandIDs().MapNumID(command.ID()), command.ID());
  file.Write(u"\n//\n//Menu Ids\n//\n");
  // The map also holds numbers that did not come from menus; those without a menu id give an empty
  // name, which HelpProjectDefine drops.
  for (const auto& [number, text] : m_mapHelpTexts) HelpProjectDefine(file, written, loader->MenuIDs().MapNumID(number), number);
  file.Write(u"\n//\n//Dialog Ids\n//\n");
  for (const auto& [id, dialog] : m_mapDialogs) HelpProjectDefine(file, written, id, dialog.HelpID());
  file.Write(u"\n//\n//Message Ids\n//\n");
  // Messages without a help id are left out, whereas dialogs are written with whatever number they
  // have.
  for (const auto& [id, message] : m_messages.GetMessageMap())
    if (message.HelpID != 0) HelpProjectDefine(file, written, id, message.HelpID);
  file.Write(u"\n//\n//Context Ids\n//\n");
  for (const auto& [id, entry] : loader->ContextIDs().Items()) HelpProjectDefine(file, written, id, entry.nID);
  return file.Commit(strMapFile) == ERROR_SUCCESS;
}

bool VXResManager::WriteHelpAliasFile(const CString& strAliasFile, const CString& /*strResourceFile*/,
                                      const CString& strHTMLBase, std::vector<SAlias>& aliases,
                                      VXRMLoader* /*loader*/) {
  // Adds nothing when WriteHelpMapFile has run on the same menus, since numbers already in the map
  // keep their text.
  for (auto node = m_vecMenus.cbegin(); node != m_vecMenus.cend(); ++node) ParseCommandHelp(node);
  VXRMTextOutput file(VXRMTextOutput::eAnsiText);
  // The help id is preferred and the resource id stands in when it is empty: an alias with HelpID
  // "h.open" and target "open.htm" under "html\" gives "h.open=html\open.htm".
  for (const SAlias& alias : aliases)
    file.WriteFormat(u"%s=%s%s\n", (alias.HelpID.IsEmpty() ? alias.ResID : alias.HelpID).GetString(),
                     strHTMLBase.GetString(), alias.Target.GetString());
  return file.Commit(strAliasFile) == ERROR_SUCCESS;
}

bool VXResManager::WriteHelpFileInclude(const CString& strIncludeFile, const CString& /*strResourceFile*/,
                                        const CString& strHTMLBase, std::vector<SAlias>& aliases,
                                        VXRMLoader* /*loader*/) {
  VXRMTextOutput file(VXRMTextOutput::eAnsiText);
  std::set<CString> written;
  for (const SAlias& alias : aliases) {
    const CString page = strHTMLBase + alias.Target;
    // Many aliases may share a target, the default page above all; the set lets it through once,
    // at its first place in the list.
    if (written.insert(page).second) file.WriteFormat(u"%s\n", page.GetString());
  }
  return file.Commit(strIncludeFile) == ERROR_SUCCESS;
}
