// The loader's frame: opening a resource file, the master load in its order
// of sections, the languages, the language codes and the text expansion.
// The id sections and the constant table are in VXRMLoaderIDs.cpp.
#include "resources/VXRMLoader.h"

#include <algorithm>
#include <string>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXXML.h"
#include "win32util/Win32Util.h"

namespace {

// The double s is part of the element name that LoaderRoot selects; with another spelling here the
// root would not be found and each section would look absent.
constexpr char16_t kLoaderRoot[] = u"ressource_file";
constexpr char16_t kLoaderSideFileMark[] = u"{t}";

// The first child element of that name; null without one (or without a root).
IXMLDOMElementPtr LoaderSection(IXMLDOMElementPtr root, const char16_t* name) {
  // A null root makes each section look missing, so the callers need one check for both cases.
  if (!root) return IXMLDOMElementPtr();
  return IXMLDOMElementPtr(root->selectSingleNode(_bstr_t(name)));
}

IXMLDOMElementPtr LoaderRoot(IXMLDOMDocument2Ptr document) {
  return IXMLDOMElementPtr(document->selectSingleNode(_bstr_t(kLoaderRoot)));
}

// A caption without its mnemonic marks: "&File" gives "File", "A&&B" "A&B".
CString LoaderWithoutMnemonics(const CString& text) {
  if (text.Find(u'&') < 0) return text;
  const std::u16string& in = text.str();
  std::u16string out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != u'&') {
      out += in[i];
      continue;
    }
    // A doubled mark keeps one "&" and moves i past the second, so that one is not taken for a
    // mark itself. In "A&&B" i goes from 1 to 2 here and the loop continues at "B". A single "&"
    // is dropped, also at the end of the text.
    if (i + 1 < in.size() && in[i + 1] == u'&') out += in[++i];
  }
  return CString(out.c_str());
}

// The first reference of that kind ("[[c" or "[[m") replaced by the text the
// map holds for its string id; the text unchanged when it holds none.
CString LoaderReplaceReference(const CString& text, const char16_t* opening, const VXRMLoader::TextMap& map) {
  const int start = text.Find(opening);
  if (start < 0) return text;
  const int end = text.Find(u"]]", start + 3);
  // Covers a missing "]]" (end is -1) as well as an empty id such as "[[c]]".
  if (end <= start + 3) return text;
  const auto found = map.find(text.Mid(start + 3, end - start - 3));
  if (found == map.end()) return text;
  // In "Use [[cSAVE]] now" start is 4 and end is 11, so the id is the 4 characters from 7 and the
  // rest of the text begins at 13. The caption loses its mnemonic marks because it now stands
  // inside running text.
  return text.Left(start) + LoaderWithoutMnemonics(found->second) + text.Mid(end + 2);
}

bool LoaderCollatesBefore(const CString& a, const CString& b) { return a.Collate(b.GetString()) < 0; }

}  // namespace

// The manager's tables a master load fills.
struct VXRMLoader::STargets {
  // The members refer to the caller's own tables, so the steps write straight into them and a load
  // that fails later leaves what was already stored.
  VXRMLocale& locale;
  VXRMStringTable& strings;
  std::vector<VXRMMenuItemBase*>& menus;
  std::vector<VXRMCommand>& commands;
  VXResManager::DialogMap& dialogs;
  VXRMBitmapTable& bitmaps;
  VXRMMessageTable& messages;
  VXRMIDMap& contextIDs;
  VXRMIconTable& icons;
  std::vector<SLangDef>& languages;
  std::map<CString, CString>& resProperties;
  VXRMObjectPropertiesTable& objProperties;
  std::vector<VXRMSISOLanguage>& isoLanguages;
  bool keepBitmaps;
};

VXRMLoader::VXRMLoader(CTZLLogfile* log) : m_log(log), m_strLanguage(u"en-us") {}
VXRMLoader::~VXRMLoader() = default;

// Returns false so that a step can set its error text and stop in one statement.
bool VXRMLoader::Fail(const CString& strError) {
  m_strError = strError;
  return false;
}

void VXRMLoader::LogSection(const char16_t* pszSection) const {
  CString text;
  text.Format(u"Loading %s", pszSection);
  LogStep(text.GetString());
}

void VXRMLoader::LogStep(const char16_t* pszText) const {
  if (m_log && m_log->GetLogLevel() >= 10) m_log->AddInformal(pszText, 10, __LINE__, kLogSource);
}

// Collects the selected nodes into a vector of their own, so callers can use a plain range loop. A
// null list gives an empty vector, and a node that yields no element pointer is left out. The
// element itself must not be null.
std::vector<IXMLDOMElementPtr> VXRMLoader::SelectElements(IXMLDOMElementPtr element, const char16_t* pszPath) {
  std::vector<IXMLDOMElementPtr> out;
  IXMLDOMNodeListPtr list = element->selectNodes(_bstr_t(pszPath));
  const LONG count = list ? list->Getlength() : 0;
  for (LONG i = 0; i < count; ++i) {
    IXMLDOMElementPtr child(list->Getitem(i));
    if (child) out.push_back(child);
  }
  return out;
}

IXMLDOMElementPtr VXRMLoader::FindLangElement(IXMLDOMElementPtr element, const CString& strChild) const {
  return VXXML::FindLangNode(element, strChild, m_strLanguage.GetString(), m_strFallbackLanguage, true);
}

// Needs the pattern that SetPaths stores at the start of Load. From "C:\data\app{t}.xml" the
// suffix "_str" gives "C:\data\app_str.xml".
CString VXRMLoader::SideFilePath(const char16_t* pszSuffix) const {
  CString path(m_strSideFilePattern);
  path.Replace(kLoaderSideFileMark, pszSuffix);
  return path;
}

// ---- opening

// A document of the resource file's settings, loaded; false when the file
// does not parse, with its parse error in the document.
bool VXRMLoader::ParseDocument(const CString& strFile, IXMLDOMDocument2Ptr& document) {
  CString error;
  return VXXML::LoadDocument(strFile, document, error);
}

bool VXRMLoader::OpenXML(const CString& strFile, IXMLDOMDocument2Ptr& document) {
  CTZLogfileMethodTracker tracker(m_log, 0, u"VXRMLoader::OpenXML", __LINE__, kLogSource);
  if (ParseDocument(strFile, document)) return true;
  IXMLDOMParseErrorPtr error = document->GetparseError();
  // Without a parse error object the message still gets its four values: 0, 0, an empty reason and
  // the file name.
  m_strError.Format(u"Error %ld at line %d: '%s' in file %s", error ? error->GeterrorCode() : LONG(0),
                    error ? error->Getline() : 0, error ? error->Getreason().GetString() : u"", strFile.GetString());
  if (m_log) m_log->AddError(m_strError.GetString(), __LINE__, kLogSource);
  return false;
}

// ---- the master load

void VXRMLoader::SetPaths(const CString& strFile) {
  std::u16string drive, folder, name, extension;
  Win32Util::SplitPath(strFile.str(), &drive, &folder, &name, &extension);
  std::u16string resourceFolder = drive + folder;
  Win32Util::AppendSlash(resourceFolder);
  m_strResourceFolder = resourceFolder.c_str();
  CString pattern((drive + folder).c_str());
  VXFileSystem::AppendBackslash(pattern);
  // The mark goes between name and extension, so "app.xml" becomes "app{t}.xml" and each side file
  // lies beside the main file with the same extension.
  m_strSideFilePattern = pattern + name.c_str() + kLoaderSideFileMark + extension.c_str();
}

void VXRMLoader::EmptyTargets(STargets& targets) {
  targets.commands.clear();
  targets.strings.Clear();
  targets.messages.Clear();
  // The list holds plain pointers that it owns, so the menus must be deleted before clear() drops
  // the pointers.
  for (VXRMMenuItemBase* menu : targets.menus) delete menu;
  targets.menus.clear();
  targets.dialogs.clear();
  targets.contextIDs.Clear();
  targets.objProperties.Clear();
  // Captions of an earlier load must not be left here, since ExpandText would put them into the
  // new texts.
  m_menuRefs.clear();
  m_commandRefs.clear();
  targets.isoLanguages.clear();
  if (!targets.keepBitmaps) targets.bitmaps.Clear();
  // Clear also sets the next automatic number of each map back to 1, so numbering does not
  // continue from an earlier load.
  m_globalIDs.Clear();
  m_menuIDs.Clear();
  m_contextIDs.Clear();
  m_commandIDs.Clear();
  m_iconIDs.Clear();
  m_objPropIDs.Clear();
}

bool VXRMLoader::Load(const CString& strFile, CString& strError, VXRMLocale& locale, VXRMStringTable& strings,
                      std::vector<VXRMMenuItemBase*>& menus, std::vector<VXRMCommand>& commands,
                      VXResManager::DialogMap& dialogs, VXRMBitmapTable& bitmaps, VXRMMessageTable& messages,
                      VXRMIDMap& contextIDs, VXRMIconTable& icons, std::vector<SLangDef>& languages,
                      std::map<CString, CString>& resProperties, VXRMObjectPropertiesTable& objProperties,
                      std::vector<VXRMSISOLanguage>& isoLanguages, bool bKeepBitmaps) {
  CTZLogfileMethodTracker tracker(m_log, 0, u"VXRMLoader::Load", __LINE__, kLogSource);
  STargets targets{locale,    strings,   menus,         commands,      dialogs,      bitmaps,
                   messages,  contextIDs, icons,        languages,     resProperties, objProperties,
                   isoLanguages, bKeepBitmaps};
  bool result = false;
  m_strError.Empty();
  try {
    SetPaths(strFile);
    // This comes before the file is opened, so a file that does not parse leaves the emptied
    // tables empty instead of with their former content.
    EmptyTargets(targets);
    IXMLDOMDocument2Ptr document;
    // The sections are read only when the file has parsed; otherwise the text from OpenXML stays
    // as the error.
    result = OpenXML(strFile, document) && LoadSections(document, targets);
  } catch (...) {
    CatchLoadException();
    result = false;
  }
  if (!result && m_log) m_log->AddError(m_strError.GetString(), __LINE__, kLogSource);
  strError = m_strError;
  return result;
}

// A COM error, an MFC exception or any other ends the load; each is logged
// and leaves its own error text.
void VXRMLoader::CatchLoadException() {
  try {
    // Throws the exception now being handled once more, so that the handlers below can sort it by
    // type. It needs a catch block around the call: with no exception in progress this statement
    // ends the program through std::terminate.
    throw;
  } catch (const _com_error& e) {
    m_strError = e.ErrorMessage();
    // The error text is already set at this point, so the caller gets it without a log file too.
    if (!m_log) return;
    m_log->AddError(m_strError.GetString(), __LINE__, kLogSource);
    m_log->AddError(u"SOLUTION: Please make sure that you have at least Microsoft XML version 4.0 or higher "
                    u"installed. You can download MSXML from the Microsoft web site.",
                    __LINE__, kLogSource);
  } catch (const CRKException& e) {
    if (m_log) m_log->AddError(&e, __LINE__, kLogSource);
    // substr cuts a long message to 254 characters and takes a shorter one whole.
    m_strError = e.GetErrorMessage().substr(0, 254).c_str();
  } catch (const CException& e) {
    if (m_log) m_log->AddError(&e, __LINE__, kLogSource);
    // The buffer has room for 254 characters and the terminator. It starts zeroed, so the text is
    // empty if nothing is written into it.
    char16_t message[255] = {};
    e.GetErrorMessage(message, 255);
    m_strError = message;
  } catch (...) {
    if (m_log) m_log->AddError(u"...", __LINE__, kLogSource);
    m_strError = u"INTERNAL";
  }
}

// The sections after the file has opened, in their fixed order. The tables
// of commands, menus, bitmaps, icons, messages and dialogs are read by their
// own steps.
bool VXRMLoader::LoadSections(IXMLDOMDocument2Ptr document, STargets& targets) {
  const IXMLDOMElementPtr root = LoaderRoot(document);
  if (!LoadLocaleData(document, targets.locale)) return false;
  LogSection(u"properties");
  if (!LoadProperties(root, targets.resProperties)) return false;
  // Sets the fallback language that FindLangElement uses, so it must come before the sections that
  // choose a text by language. Unlike most of the sections here, a missing one fails the load.
  if (!LoadSupportedLanguages(root, targets.languages)) return false;
  if (!LoadIDSections(root, targets)) return false;
  // Must come before the strings, messages and dialogs: the command and menu tables fill the
  // reference maps from which ExpandText replaces "[[c" and "[[m" references.
  if (!LoadTableIDs(root, targets)) return false;
  if (!LoadStrings(root, targets.strings)) return false;
  if (!LoadMessages(root, targets.messages)) return false;
  // Without this section the manager's context ids stay empty, as EmptyTargets left them.
  LogSection(u"context_table");
  if (IXMLDOMElementPtr section = LoaderSection(root, u"context_table")) {
    const bool parsed = ParseIDMap(section, &m_contextIDs, u"context_table", false);
    // The manager's context ids follow the section also when it failed.
    targets.contextIDs = m_contextIDs;
    if (!parsed) return false;
  }
  if (!LoadDialogs(root, targets.dialogs)) return false;
  LogSection(u"object_properties_table");
  if (IXMLDOMElementPtr section = LoaderSection(root, u"object_properties_table")) {
    // The properties are numbered first because LoadObjPropsTable expects the ids to be in the
    // map. The result is ignored since this step always succeeds.
    ParseTableIDs(section, &m_objPropIDs);
    return LoadObjPropsTable(section, targets.objProperties);
  }
  return true;
}

bool VXRMLoader::LoadIDSections(IXMLDOMElementPtr root, STargets& targets) {
  LogSection(u"id_map");
  if (IXMLDOMElementPtr section = LoaderSection(root, u"id_map"))
    if (!ParseIDMap(section, &m_globalIDs, u"id_map", false)) return false;
  // Goes into the same map as id_map. AddID keeps the first entry of a string id, so the order of
  // the two sections decides which number an id in both of them gets.
  LogSection(u"stock_id");
  if (IXMLDOMElementPtr section = LoaderSection(root, u"stock_id"))
    if (!ParseIDMap(section, &m_globalIDs, u"stock_id", true)) return false;
  LogSection(u"language_codes");
  // LoadLangCodes has no failure of its own to report, so its result is not checked.
  if (IXMLDOMElementPtr section = LoaderSection(root, u"language_codes")) LoadLangCodes(section, targets.isoLanguages);
  // The constants become available to ExpandText here, for the tables that are read after this
  // point.
  LogSection(u"const_table");
  if (IXMLDOMElementPtr section = LoaderSection(root, u"const_table"))
    if (!LoadConstTable(section, m_constants)) return false;
  return true;
}

// The numbering of the tables that name resources, each at its place in
// the order, each table read right after its numbering (the menu table by
// its own step); then the commands' pictures are linked to their strips.
bool VXRMLoader::LoadTableIDs(IXMLDOMElementPtr root, STargets& targets) {
  // The order of the rows matters: LoadMenus hands on the commands that the first row has read, so
  // command_table must stay ahead of menu_table. The small Load methods named here give the table
  // readers one common signature for the loop.
  const struct {
    const char16_t* section;
    VXRMIDMap* map;
    bool (VXRMLoader::*read)(IXMLDOMElementPtr, STargets&);
  } tables[] = {{u"command_table", &m_commandIDs, &VXRMLoader::LoadCommands},
                {u"menu_table", &m_menuIDs, &VXRMLoader::LoadMenus},
                {u"bitmap_table", &m_bitmapIDs, &VXRMLoader::LoadBitmaps},
                {u"icon_table", &m_iconIDs, &VXRMLoader::LoadIcons}};
  for (const auto& table : tables) {
    LogSection(table.section);
    IXMLDOMElementPtr section = LoaderSection(root, table.section);
    // A missing table is no error; its targets keep the state they had before this step.
    if (!section) continue;
    ParseTableIDs(section, table.map);
    if (table.read && !(this->*table.read)(section, targets)) return false;
  }
  LogStep(u"Mapping command bitmaps");
  // Can run only after the loop, because it needs the commands from the first row and the bitmap
  // ids and strips from the third.
  return MapCommandBitmaps(targets.commands, targets.bitmaps);
}

bool VXRMLoader::LoadCommands(IXMLDOMElementPtr section, STargets& targets) {
  return LoadCommandTable(section, targets.commands);
}

// Kept bitmaps are not read again; their ids are still numbered.
bool VXRMLoader::LoadBitmaps(IXMLDOMElementPtr section, STargets& targets) {
  return targets.keepBitmaps || LoadBitmapTable(section, targets.bitmaps);
}

bool VXRMLoader::LoadIcons(IXMLDOMElementPtr section, STargets& targets) {
  return LoadIconTable(section, targets.icons);
}

bool VXRMLoader::LoadMenus(IXMLDOMElementPtr section, STargets& targets) {
  return LoadMenuTable(section, targets.menus, targets.commands);
}

// ---- properties and languages

bool VXRMLoader::LoadProperties(IXMLDOMElementPtr root, std::map<CString, CString>& resProperties) {
  IXMLDOMElementPtr section = LoaderSection(root, u"properties");
  if (!section) return true;
  for (IXMLDOMElementPtr property : SelectElements(section, u"property")) {
    CString name;
    // One property without a name fails the whole load; the properties read before it stay in the
    // map.
    if (!VXXML::HasAttribute(property, u"name", name)) return Fail(u"Missing name attribute for property node");
    CString key = ExpandText(name, false);
    // Keys are stored trimmed and in upper case, so " Title " and "TITLE" are the same key and a
    // lookup must use the upper-case form.
    key.Trim();
    key.MakeUpper();
    // The first value read for a key stays, also across loads.
    resProperties.emplace(key, ExpandText(VXXML::NodeTypedValue(property), true));
  }
  return true;
}

bool VXRMLoader::LoadSupportedLanguages(IXMLDOMElementPtr root, std::vector<SLangDef>& languages) {
  // Holds unless a language element marked as default replaces it in ReadLanguage.
  m_strFallbackLanguage = u"en-us";
  LogSection(u"supported_languages");
  IXMLDOMElementPtr section = LoaderSection(root, u"supported_languages");
  if (!section) return Fail(u"Missing <supported_languages> table");
  for (IXMLDOMElementPtr language : SelectElements(section, u"language")) ReadLanguage(language, languages);
  // Sorts the whole list, including languages that were in it before this load. Entries whose
  // names collate as equal keep their order.
  std::stable_sort(languages.begin(), languages.end(),
                   [](const SLangDef& a, const SLangDef& b) { return LoaderCollatesBefore(a.strName, b.strName); });
  return true;
}

// One language element; one without code or name is passed over. A
// language marked default becomes the fallback language (the last one wins).
void VXRMLoader::ReadLanguage(IXMLDOMElementPtr language, std::vector<SLangDef>& languages) {
  CString text;
  bool isDefault = false;
  // Any text but a true one counts as false.
  if (VXXML::HasAttribute(language, u"default", text)) VXXML::ParseBool(ExpandText(text, false), isDefault);
  IXMLDOMElementPtr code = LoaderSection(language, u"code");
  IXMLDOMElementPtr name = LoaderSection(language, u"name");
  // Leaves before the fallback is touched, so a default language without code or name cannot
  // become the fallback language.
  if (!code || !name) return;
  SLangDef entry(ExpandText(VXXML::NodeTypedValue(code), false), ExpandText(VXXML::NodeTypedValue(name), false),
                 isDefault);
  for (IXMLDOMElementPtr translator : SelectElements(language, u"translator"))
    entry.vecTranslators.push_back(ExpandText(VXXML::NodeTypedValue(translator), false));
  if (isDefault) m_strFallbackLanguage = entry.strCode;
  languages.push_back(entry);
}

bool VXRMLoader::LoadLanguages(const CString& strFile, std::vector<SLangDef>& languages) {
  CTZLogfileMethodTracker tracker(m_log, 0, u"VXRMLoader::LoadLanguages", __LINE__, kLogSource);
  // Starts from an empty list, while LoadSupportedLanguages appends to what is there. The order
  // here stays that of the document.
  languages.clear();
  try {
    IXMLDOMDocument2Ptr document;
    // A file that does not parse offers the one fallback language, silently.
    if (ParseDocument(strFile, document))
      if (IXMLDOMElementPtr section = LoaderSection(LoaderRoot(document), u"supported_languages"))
        for (IXMLDOMElementPtr language : SelectElements(section, u"language")) ReadLanguage(language, languages);
  } catch (const _com_error& e) {
    if (m_log) m_log->AddError(e.ErrorMessage().GetString(), __LINE__, kLogSource);
    // The languages read before the exception stay in the list, and the single default entry below
    // is not added.
    return false;
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, kLogSource, u"...");
    return false;
  }
  // Reached after a failed parse, a missing section or a section without a usable language, so a
  // true result always comes with at least one entry.
  if (languages.empty()) languages.emplace_back(u"en", u"U.S. English", true);
  return true;
}

bool VXRMLoader::LoadLangCodes(IXMLDOMElementPtr section, std::vector<VXRMSISOLanguage>& isoLanguages) {
  CTZLogfileMethodTracker tracker(m_log, 1, u"VXRMLoader::LoadLangCodes", __LINE__, kLogSource);
  isoLanguages.clear();
  for (IXMLDOMElementPtr lang : SelectElements(section, u"lang")) {
    VXRMSISOLanguage entry;
    CString text;
    // The answers for lid and name are not checked: an element without one of them still gets its
    // entry.
    VXXML::HasAttribute(lang, u"lid", entry.strLID);
    entry.strLID.Trim();
    entry.strLID.MakeLower();
    VXXML::HasAttribute(lang, u"name", entry.strName);
    entry.strName.Trim();
    // A neutral language takes its name from the "l" child in the loaded language. Without such a
    // child, or when the element is not neutral, the name attribute stays.
    if (VXXML::HasAttribute(lang, u"neutral", text) && VXXML::ParseBool(text, entry.bNeutral) && entry.bNeutral)
      if (IXMLDOMElementPtr local = FindLangElement(lang, u"l")) entry.strName = VXXML::NodeTypedValue(local);
    isoLanguages.push_back(entry);
  }
  // The codes are ordered by Collate, not by character value; elements with equal codes stay in
  // document order.
  std::stable_sort(isoLanguages.begin(), isoLanguages.end(), [](const VXRMSISOLanguage& a, const VXRMSISOLanguage& b) {
    return LoaderCollatesBefore(a.strLID, b.strLID);
  });
  return true;
}

// ---- text expansion

CString VXRMLoader::ExpandText(const CString& strText, bool bEscapes) const {
  CString text(strText);
  if (bEscapes) {
    // The longer escape must go first. If "\n" were replaced before it, the text "a\r\nb" would
    // keep a written "\r" in front of the line break.
    text.Replace(u"\\r\\n", u"\r\n");
    text.Replace(u"\\n", u"\n");
  }
  // Constants are replaced only in a text that contains "[[" somewhere; other texts leave here
  // with at most their escapes changed.
  if (text.Find(u"[[") < 0) return text;
  // The keys are taken in map order over the growing text, so a value that contains a later key is
  // expanded further, while one that contains an earlier key keeps it as written.
  for (const auto& [key, value] : m_constants) text.Replace(key.GetString(), value.GetString());
  // Runs after the constants, so a constant's value may bring in a reference. One command
  // reference and one menu reference are replaced per text; a second of the same kind stays as
  // written.
  text = LoaderReplaceReference(text, u"[[c", m_commandRefs);
  return LoaderReplaceReference(text, u"[[m", m_menuRefs);
}
