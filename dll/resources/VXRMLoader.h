#pragma once
// The loader of one resource file (root "ressource_file") for one language,
// made for one call of the resource manager and destroyed with it; its id
// maps, constant table and reference maps live only during that call. Not
// exported.
//
// It opens the file through the XML DOM, reads the sections in a fixed order
// (Load), numbers the string ids of each table, chooses the language variant
// of every text by one rule (FindLangElement: the current language, its part
// before "-", the fallback language, "x-default") and expands every text it
// reads (ExpandText).
//
// Error rule: each step returns false at its first error after writing the
// message into the error text; Load stops at the first false step, logs the
// error text as an error (source "VXRMLoader") and hands it to the caller.
// Exceptions never leave Load or LoadLanguages.
#include <functional>
#include <map>
#include <unordered_set>
#include <vector>

#include "resources/VXResManager.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"
#include "xml/XmlDom.h"

class CTZLLogfile;
class VXRMMenu;
class VXRMMenuItem;

class VXRMLoader : public CObject {
 public:
  typedef std::map<CString, CString> TextMap;
  // The source name of the loader's log entries.
  static constexpr const char16_t* kLogSource = u"VXRMLoader";

  explicit VXRMLoader(CTZLLogfile* log);
  ~VXRMLoader() override;
  VXRMLoader(const VXRMLoader&) = delete;
  VXRMLoader& operator=(const VXRMLoader&) = delete;

  void SetLanguage(const CString& strLanguage) { m_strLanguage = strLanguage; }

  // The master load into the manager's tables. The supported languages and
  // the resource properties are appended to, every other target is emptied
  // first. strError receives the loader's error text in every case.
  bool Load(const CString& strFile, CString& strError, VXRMLocale& locale, VXRMStringTable& strings,
            std::vector<VXRMMenuItemBase*>& menus, std::vector<VXRMCommand>& commands,
            VXResManager::DialogMap& dialogs, VXRMBitmapTable& bitmaps, VXRMMessageTable& messages,
            VXRMIDMap& contextIDs, VXRMIconTable& icons, std::vector<SLangDef>& languages,
            std::map<CString, CString>& resProperties, VXRMObjectPropertiesTable& objProperties,
            std::vector<VXRMSISOLanguage>& isoLanguages, bool bKeepBitmaps);
  // Only the supported languages, in document order; one "en" entry when the
  // file does not parse or declares none. False only for an exception.
  bool LoadLanguages(const CString& strFile, std::vector<SLangDef>& languages);
  // A new document of the file, loaded without asynchronous loading or
  // external references and set to XPath; false when the file does not
  // parse, its parse error then in the document. Raises _com_error when no
  // document can be made.
  static bool ParseDocument(const CString& strFile, IXMLDOMDocument2Ptr& document);
  // Called in a catch block: a COM error, an MFC exception or any other is
  // logged and leaves its own error text (at most 254 characters).
  void CatchLoadException();
  // Opens and parses a resource or side file; the parse error becomes the
  // error text "Error %ld at line %d: '%s' in file %s".
  bool OpenXML(const CString& strFile, IXMLDOMDocument2Ptr& document);
  // The language_codes section, sorted by code; always true.
  bool LoadLangCodes(IXMLDOMElementPtr section, std::vector<VXRMSISOLanguage>& isoLanguages);
  // Escapes (when bEscapes), constants in key order, then the first command
  // and the first menu reference.
  CString ExpandText(const CString& strText, bool bEscapes) const;

  // ---- the id sections (VXRMLoaderIDs.cpp)
  // An id_map, stock_id or context_table section into the map.
  bool ParseIDMap(IXMLDOMElementPtr section, VXRMIDMap* map, const CString& strSection, bool bStock);
  // Numbers every element below the table that carries resid; always true.
  bool ParseTableIDs(IXMLDOMElementPtr table, VXRMIDMap* map);
  bool LoadConstTable(IXMLDOMElementPtr section, TextMap& constants);

  // ---- the tables (VXRMLoaderStrings.cpp, VXRMLoaderLocale.cpp,
  // VXRMLoaderObjectProperties.cpp)
  // The string_table element: every string_group's str elements. A faulty
  // entry fails the step and ends its group; the later groups are still read.
  bool LoadStringTable(IXMLDOMElementPtr section, VXRMStringTable& strings);
  // A string side file: its string_table, when it has one (else the table
  // stays as it is and the step succeeds).
  bool LoadStringTable(const CString& strFile, VXRMStringTable& strings);
  // The message_table element: every message_group's msg elements. A faulty
  // entry fails the step and ends its group; the later groups are still
  // walked (their help ids numbered) but store nothing.
  bool LoadMessageTable(IXMLDOMElementPtr section, VXRMMessageTable& messages);
  // A message side file: its message_table, when it has one.
  bool LoadMessageTable(const CString& strFile, VXRMMessageTable& messages);
  // The dialog_table element into the map, emptied first; the first
  // dialog, control, list, help key and text id of a name wins. Stops at
  // the first fault; the dialogs before it stay.
  bool LoadDialogTable(IXMLDOMElementPtr section, VXResManager::DialogMap& dialogs);
  // A dialog side file: its dialog_table, when it has one.
  bool LoadDialogTable(const CString& strFile, VXResManager::DialogMap& dialogs);
  // The command_table element into the list, in document order; also fills
  // the command bitmap map and the command reference map. Stops at the
  // first fault (a command without its language is dropped silently).
  bool LoadCommandTable(IXMLDOMElementPtr section, std::vector<VXRMCommand>& commands);
  // ---- pictures (VXRMLoaderBitmaps.cpp)
  // The bitmap_table element: every bitmap's strip, loaded from the
  // resource folder; stops at the first entry without resid or whose file
  // cannot be loaded (an entry without its language is left out).
  bool LoadBitmapTable(IXMLDOMElementPtr section, VXRMBitmapTable& bitmaps);
  // The icon_table element the same way, every icon in its seven sizes.
  bool LoadIconTable(IXMLDOMElementPtr section, VXRMIconTable& icons);
  // Completes the commands' BitmapID and BitmapIndex from the command
  // bitmap map, the bitmap ids and the table; stops at the first error.
  bool MapCommandBitmaps(std::vector<VXRMCommand>& commands, const VXRMBitmapTable& bitmaps);
  // The required locale section. Each failure is logged and, unlike the
  // other sections' reasons that stand only in the log, also becomes the
  // error text, so that a failed start-up can say why.
  bool LoadLocaleData(IXMLDOMDocument2Ptr document, VXRMLocale& locale);
  // The object_properties_table element, numbered by ParseTableIDs first.
  bool LoadObjPropsTable(IXMLDOMElementPtr section, VXRMObjectPropertiesTable& table);

  // ---- the menu table (VXRMLoaderMenus.cpp)
  // The menu_table element: one tree per menu element, in document order.
  // A faulty menu is deleted and fails the step; those before it stay.
  bool LoadMenuTable(IXMLDOMElementPtr section, std::vector<VXRMMenuItemBase*>& menus,
                     const std::vector<VXRMCommand>& commands);
  // One menu element into the menu: its string id and number, its name in
  // the loaded language and its children, up to the first fault.
  bool LoadMenuNode(IXMLDOMElementPtr element, VXRMMenu* menu, const std::vector<VXRMCommand>& commands);

  // ---- the developer tools (VXRMLoaderHeaders.cpp)
  // Reads the header's "#define" lines (at the line's start; the number a
  // decimal or "0x" hexadecimal run of letters and digits, none or 0 taking
  // the next automatic number from 1, a name met again keeping its first)
  // and writes them, names escaped, as the stock_id section of a UTF-16 XML
  // file written aside. strError receives the loader's error text.
  bool HeaderToXML(const CString& strXMLFile, const CString& strHeaderFile, CString& strError);

  // The elements the XPath selects below the element, in document order.
  static std::vector<IXMLDOMElementPtr> SelectElements(IXMLDOMElementPtr element, const char16_t* pszPath);
  // The child of that name in the loaded language, by the language rule; null when none.
  IXMLDOMElementPtr FindLangElement(IXMLDOMElementPtr element, const CString& strChild) const;
  // The path of a table's side file ("_str", "_msg", "_dlg") of the last Load.
  CString SideFilePath(const char16_t* pszSuffix) const;

  const CString& ErrorText() const { return m_strError; }
  const CString& ResourceFolder() const { return m_strResourceFolder; }
  const CString& FallbackLanguage() const { return m_strFallbackLanguage; }
  const VXRMIDMap& GlobalIDs() const { return m_globalIDs; }
  const VXRMIDMap& ContextIDs() const { return m_contextIDs; }
  const VXRMIDMap& MenuIDs() const { return m_menuIDs; }
  const VXRMIDMap& CommandIDs() const { return m_commandIDs; }
  const VXRMIDMap& BitmapIDs() const { return m_bitmapIDs; }
  const VXRMIDMap& IconIDs() const { return m_iconIDs; }
  const VXRMIDMap& ObjectPropertyIDs() const { return m_objPropIDs; }
  VXRMIDMap& HelpIDs() { return m_helpIDs; }
  const TextMap& Constants() const { return m_constants; }
  // Filled by the command and menu tables as they are read.
  TextMap& CommandReferences() { return m_commandRefs; }
  TextMap& MenuReferences() { return m_menuRefs; }
  // Command number to the bitmap string id of its picture strip.
  const std::map<LONG, CString>& CommandBitmaps() const { return m_commandBitmaps; }
  CTZLLogfile* LogFile() const { return m_log; }

 private:
  struct STargets;
  void SetPaths(const CString& strFile);
  void EmptyTargets(STargets& targets);
  bool LoadSections(IXMLDOMDocument2Ptr document, STargets& targets);
  bool LoadIDSections(IXMLDOMElementPtr root, STargets& targets);
  bool LoadTableIDs(IXMLDOMElementPtr root, STargets& targets);
  bool LoadCommands(IXMLDOMElementPtr section, STargets& targets);
  bool LoadProperties(IXMLDOMElementPtr root, std::map<CString, CString>& resProperties);
  bool LoadSupportedLanguages(IXMLDOMElementPtr root, std::vector<SLangDef>& languages);
  void ReadLanguage(IXMLDOMElementPtr language, std::vector<SLangDef>& languages);
  void LogSection(const char16_t* pszSection) const;
  void LogStep(const char16_t* pszText) const;
  bool LoadBitmaps(IXMLDOMElementPtr section, STargets& targets);
  bool LoadIcons(IXMLDOMElementPtr section, STargets& targets);
  bool ReadPictureElement(IXMLDOMElementPtr element, const char16_t* pszElement, const char16_t* pszPart,
                          CString& strResID, CString& strWritten, bool& bHasPart);
  bool MapCommandBitmap(VXRMCommand& command, const CString& strBitmapID, const VXRMBitmapTable& bitmaps);
  bool Fail(const CString& strError);
  bool LoadStrings(IXMLDOMElementPtr root, VXRMStringTable& strings);
  bool ReadStringGroup(IXMLDOMElementPtr group, VXRMStringTable& strings);
  bool LocaleFail(const CString& strError);
  bool ReadLocaleNames(IXMLDOMElementPtr element, std::vector<VXLangString>& names, const char16_t* pszMissingLang);
  bool LoadLocaleTable(IXMLDOMDocument2Ptr document, const char16_t* pszTable, const char16_t* pszRow,
                       bool (VXRMLoader::*read)(IXMLDOMElementPtr, VXRMLocale&), VXRMLocale& locale);
  bool LoadCountries(IXMLDOMDocument2Ptr document, VXRMLocale& locale);
  bool ReadCountry(IXMLDOMElementPtr element, VXRMLocale& locale);
  bool LoadTimeZones(IXMLDOMDocument2Ptr document, VXRMLocale& locale);
  bool ReadTimeZone(IXMLDOMElementPtr element, VXRMLocale& locale);
  bool ReadObjectProperty(IXMLDOMElementPtr element, VXRMObjectPropertiesTable& table);
  bool ReadObjectPropertyChoices(IXMLDOMElementPtr element, VXRMObjectPropertiesTable::SObjectProperty& property);
  bool ReadObjectPropertyChoice(IXMLDOMElementPtr element, VXRMObjectPropertiesTable::SObjectProperty& property);
  // Opens a side file and reads its section with the reader (true when the
  // file has no such section); an exception is logged and gives false.
  bool LoadSideFileSection(const CString& strFile, const char16_t* pszSection,
                           const std::function<bool(IXMLDOMElementPtr)>& read);
  // The table's side file ("_str" ...) when it exists, else the main
  // file's section when it has one (true without either).
  bool LoadSideFileOrSection(IXMLDOMElementPtr root, const char16_t* pszSuffix, const char16_t* pszSection,
                             const std::function<bool(const CString&)>& readFile,
                             const std::function<bool(IXMLDOMElementPtr)>& readSection);
  bool LoadMessages(IXMLDOMElementPtr root, VXRMMessageTable& messages);
  bool LoadDialogs(IXMLDOMElementPtr root, VXResManager::DialogMap& dialogs);
  bool ReadDialogControls(IXMLDOMElementPtr element, VXRMDialogData& dialog);
  bool ReadDialogLists(IXMLDOMElementPtr element, VXRMDialogData& dialog);
  bool ReadDialogListItem(IXMLDOMElementPtr entry, VXRMDialogData::SListDataItem& item);
  bool ReadDialogTexts(IXMLDOMElementPtr element, const char16_t* pszPath, const char16_t* pszKey,
                       const char16_t* pszText, const char16_t* pszMissingKey, const char16_t* pszMissingText,
                       VXRMDialogData::TextMap& texts);
  bool ReadMessage(IXMLDOMElementPtr element, bool& result, VXRMMessageTable& messages);
  bool ReadMessageTexts(IXMLDOMElementPtr language, VXRMMessageTable::SMessage& message);
  bool ReadMessageButtons(IXMLDOMElementPtr language, VXRMMessageTable::SMessage& message);
  LONG ExpandedNumber(IXMLDOMElementPtr element, const char16_t* pszAttribute) const;
  bool ExpandedBool(IXMLDOMElementPtr element, const char16_t* pszAttribute) const;
  bool ReadCommand(IXMLDOMElementPtr element, const CString& strGroupBitmap, LONG& runningIndex, bool& result,
                   std::vector<VXRMCommand>& commands);
  void ReadCommandBitmap(IXMLDOMElementPtr element, const CString& strGroupBitmap, LONG nID);
  bool ReadCommandBitmapIndex(IXMLDOMElementPtr element, LONG& runningIndex, VXRMCommand& command);
  bool ReadCommandLanguage(IXMLDOMElementPtr language, const CString& strResID, VXRMCommand& command);

  bool LoadMenus(IXMLDOMElementPtr section, STargets& targets);
  bool ReadMenuChild(IXMLDOMElementPtr child, VXRMMenu* menu, const std::vector<VXRMCommand>& commands);
  bool ReadMenuName(IXMLDOMElementPtr name, VXRMMenu* menu);
  bool ReadMenuItem(IXMLDOMElementPtr element, VXRMMenu* menu, const std::vector<VXRMCommand>& commands);
  static void ReadMenuItemFlag(IXMLDOMElementPtr element, const char16_t* pszAttribute, ULONG nFlag,
                               VXRMMenuItem& item);
  void CheckMenuMnemonics(const VXRMMenu& menu) const;

  CString m_strResourceFolder;
  CTZLLogfile* m_log;
  CString m_strError;
  CString m_strLanguage;
  CString m_strFallbackLanguage;
  VXRMIDMap m_globalIDs;
  VXRMIDMap m_contextIDs;
  VXRMIDMap m_menuIDs;
  VXRMIDMap m_commandIDs;
  VXRMIDMap m_bitmapIDs;
  VXRMIDMap m_iconIDs;
  VXRMIDMap m_objPropIDs;
  TextMap m_constants;
  VXRMIDMap m_helpIDs;
  std::map<LONG, CString> m_commandBitmaps;
  // The numbers of the commands in the list so far, for the duplicate check.
  std::unordered_set<LONG> m_commandNumbers;
  TextMap m_menuRefs;
  TextMap m_commandRefs;
  // The side files' path with "{t}" where the suffix goes.
  CString m_strSideFilePattern;
};
