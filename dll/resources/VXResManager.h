#pragma once
// The resource manager: the one object through which a program reaches its
// user-interface resources in one language. It owns every table a resource
// file yields (strings, messages, commands, menus, bitmaps, icons, dialogs,
// object properties, locale data, the language lists and the id maps that
// outlive a load), fills them by Load through the loader, and answers
// lookups by string id or number.
//
// A program makes one manager at start-up and calls, in this order,
// SetLogfile, SetLanguage, SetTranslatorMode and Load with its resource file.
// The object has no lock: it is created, loaded and used on the program's
// user-interface thread (its const lookups still write the usage history).
//
// Error rule: Load reports a failure through its result and the error text
// (the loader's own, also logged); the lookups return a value or a bool and
// never throw.
//
// Objects handed out by reference (the tables, menus) stay valid until the
// next Load or Clear.
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/VXPropertySchema.h"

#include "resources/VXRMBitmapTable.h"
#include "resources/VXRMCommand.h"
#include "resources/VXRMDialogData.h"
#include "resources/VXRMIDMap.h"
#include "resources/VXRMLocale.h"
#include "resources/VXRMMenu.h"
#include "resources/VXRMMenuItemBase.h"
#include "resources/VXRMMessageTable.h"
#include "resources/VXRMObjectPropertiesTable.h"
#include "resources/VXRMStringTable.h"
#include "resources/VXResMgrExport.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CBitmap;
class CImageList;
class CMenu;
class CTZLLogfile;
class CWnd;
class CXTPCommandBars;
class VXPIP;
class VXPropertyHandler;
class VXRMHotKeyManager;
class VXRMLoader;
class VXRMTextOutput;

// A language the resource file declares.
struct VXRESMGR_API SLangDef {
  SLangDef() = default;
  SLangDef(const CString& code, const CString& name, bool isDefault)
      : strCode(code), strName(name), bDefault(isDefault) {}
  CString strCode;
  CString strName;
  bool bDefault = false;
  std::vector<CString> vecTranslators;
};

// A language code of the file's language_codes section.
struct VXRESMGR_API VXRMSISOLanguage {
  bool bNeutral = false;
  CString strLID;
  CString strName;
};

class VXRESMGR_API VXResManager : public CObject {
 public:
  // One entry of the usage history that translator mode records.
  struct SHistItem {
    enum EType : DWORD { eDialog = 0, eCommand = 1, eMenu = 2, eMessage = 3, eString = 4, eBitmap = 5 };
    EType eType = eDialog;
    LONG nID = 0;
    CString strText;
  };
  typedef std::map<CString, VXRMDialogData> DialogMap;
  // One alias of the help project: a resource's or help context's string
  // id and the page, relative to the HTML base folder (an anchor may
  // follow "#"). Unmapped marks one the configuration did not give.
  struct SAlias {
    CString ResID;
    CString HelpID;
    CString Target;
    bool Unmapped = true;
  };

  VXResManager();
  ~VXResManager() override;
  VXResManager(const VXResManager&) = delete;
  VXResManager& operator=(const VXResManager&) = delete;

  // ---- the virtual operations, in the order of the design's slots. Those
  // of the header and help files (after Clear) and the pop-up menus (after
  // the object-property templates) join at their places with their tables.
  // Shows the message's caption in the application's message box with the
  // message's TypeID OR nType as its style and its HelpID as help context;
  // the button chosen, or IDCANCEL for an unknown id or a failed box. The
  // id is recorded in translator mode, also an unknown one.
  virtual int MessageBoxW(const CString& strID, UINT nType);
  virtual bool LoadLanguages(const CString& strFile, std::vector<SLangDef>& languages);
  // Loads the file in the current language. The error text is always
  // replaced by the loader's (empty when no step wrote one). bKeepBitmaps
  // leaves the bitmap table as it is.
  virtual bool Load(const CString& strFile, CString& strError, bool bKeepBitmaps);
  // Empties strings, menus, commands and the usage history; the other
  // tables keep their contents until the next Load.
  virtual void Clear();
  // ---- developer tools: the header files (VXResManagerHeaders.cpp). Each
  // file is written aside and takes its place only when whole, so a failure
  // leaves the file before it as it was; the first failure ends the call
  // with its message in the error text.
  // Loads the resource file into the manager (bitmaps included, as Load
  // without its later steps), then writes one sub-header per kind of id
  // (the main header's name with "_obj", "_cmd", "_mnu", "_bmp", "_ico" or
  // "_ctx" before its last "."), each only when its "#define" lines no
  // longer match its ids or bForce is set, the main header that includes
  // them when one was rewritten, and the RC file with a menu of the command
  // and menu ids when the command or menu sub-header was rewritten.
  virtual bool CreateHeaderFile(const CString& strResourceFile, const CString& strHeaderFile,
                                const CString& strRCFile, bool bForce, CString& strError);
  // The "#define" lines of the header as a stock_id section in the XML file.
  virtual bool HeaderToXML(const CString& strXMLFile, const CString& strHeaderFile, CString& strError);
  // ---- developer tools: the help project's support files
  // (VXResManagerHelpProject.cpp), written aside as the headers are. Loads
  // the resource file in the language (default language "x-default"),
  // reads the help configuration (root help_resources) and writes the alias
  // log beside the log file, the map, alias and include files, and the
  // missing pages from the document template when asked to. False with the
  // error text, which is also logged, at the first failure.
  virtual bool CreateHelpSupportFiles(const CString& strResourceFile, const CString& strHelpConfig,
                                      const CString& strLanguage, CString& strError);
  // Empties the six history lists, then sets the mode (also when unchanged).
  virtual void SetTranslatorMode(bool bOn);
  // Registers a setting: a schema and property in the handler, named,
  // described and grouped from the object-properties entry of the resource
  // id, then translated (through the virtual table, so a subclass's
  // translation applies). An id without entry gives the texts
  // "#MISSING (<id>)". Type, flags and container pass through unchanged.
  virtual std::shared_ptr<VXPropertySchema> AddObjectPropertiesTemplate(VXPropertyHandler* handler,
                                                                        VXPropertySchema::EType eType, int nID,
                                                                        const CString& strResID, DWORD dwFlags,
                                                                        DWORD dwFlags2, int nContainer);
  // Gives the handler's schema of the id the entry's texts and string
  // choices; for a string-choice setting the default choice becomes the
  // property's value and the schema's default. False, and nothing changes,
  // for an unknown schema or resource id.
  virtual bool TranslateObjectPropertiesTemplate(VXPropertyHandler* handler, int nID, const CString& strResID);
  // Shows the menu of the number (or its sub-menu at nSubMenu when that is
  // 0 or more) at the point, without the listed commands, through the
  // command bars when given; the pop-up is destroyed before the return.
  // True when the tracking answered 1.
  virtual bool TrackPopupMenu(CXTPCommandBars* pCommandBars, LONG nMenuID, const POINT& point,
                              const std::vector<LONG>* pRemove, int nSubMenu, UINT nFlags, CWnd* pOwner,
                              LPCRECT pRect);

  // Takes effect at the next Load.
  void SetLanguage(const CString& strLanguage) { m_strLanguage = strLanguage; }
  const CString& GetLanguage() const { return m_strLanguage; }
  // The log is not owned; the locale data gets it too.
  void SetLogfile(CTZLLogfile* log);
  CTZLLogfile* LogFile() { return m_log; }
  const CTZLLogfile* LogFile() const { return m_log; }
  bool GetTranslatorMode() const { return m_bTranslatorMode; }
  // A copy of that kind's list, oldest first.
  void GetHistory(SHistItem::EType eType, std::vector<SHistItem>& entries) const;

  // ---- strings (VXResManagerStrings.cpp)
  // The text of the id, or "#RM.STR.MISSING: '<id>'"; translator mode
  // records the id, also an unknown one.
  CString GetString(const char16_t* pszID) const;
  bool HasString(const char16_t* pszID) const;
  // The string when the text is a string id, else the text itself.
  CString TranslateString(const char16_t* pszText) const;

  // ---- messages (VXResManagerMessages.cpp)
  // MessageBoxW's box with each placeholder of the caption ("{0}", "{err}":
  // the first of each pair, braces included) replaced by its value; what the
  // values hold is shown as it stands.
  int MessageBoxParams(const CString& strID, UINT nType, const std::vector<std::pair<CString, CString>>& values);
  // True and a copy of the record for a known id (recorded in translator
  // mode); false and the record untouched otherwise.
  bool GetMessageW(const CString& strID, VXRMMessageTable::SMessage& message) const;

  // ---- commands (VXResManagerCommands.cpp). The lookups of a command
  // record its number in translator mode when they find it; the first
  // command of a number wins.
  bool GetCommand(LONG nID, VXRMCommand& command) const;
  // By the command ids' string id (exact); false for an unknown id.
  bool GetCommand(const CString& strID, VXRMCommand& command) const;
  // The text is emptied first; false for an unknown number.
  bool GetCommandDisplayText(LONG nID, CString& strText, bool bTab) const;
  // The caption, "" for an unknown number.
  CString GetCommandName(LONG nID) const;
  // The string id the command ids give the number ("" when none); not recorded.
  CString GetCommandResID(LONG nID) const;
  // A new array of the numbers in order, which the caller frees with
  // delete[] (also when it is empty); false, and null, when it cannot be made.
  bool GetCommandArray(const std::vector<LONG>& numbers, UINT*& pArray) const;
  // The key's display name from the keyboard layout (VXGUIKeyboard::GetKeyName).
  static CString GetKeyName(UINT nVirtKey, bool bExtended);

  // ---- pictures (VXResManagerBitmaps.cpp). The lookups by number or string
  // id record a bitmap use in translator mode; those that say "logged" write
  // "RM: Failed to access bitmap %ld" when they fail. Images, bitmaps of the
  // table and icons stay the manager's until the next Load.
  // Logged; by string id the number is the table's MapResID (-1 when none).
  bool GetBitmap(LONG nID, VXPIP*& image) const;
  bool GetBitmap(LONG nID, CBitmap& bitmap) const;
  bool GetBitmap(const CString& strResID, VXPIP*& image) const;
  bool GetBitmap(const CString& strResID, CBitmap& bitmap) const;
  // Logged.
  bool GetBitmapFileName(LONG nID, CString& strFileName) const;
  // Not logged.
  bool GetBitmapItemWidth(LONG nID, int& nWidth);
  // The strip cut into its pictures; neither recorded nor logged.
  bool CreateImageList(LONG nID, CImageList& list) const;
  bool CreateImageList(const CString& strResID, CImageList& list) const;
  // One picture per command, in the order of the numbers, passing over the
  // commands without a picture; false, and no list, when a number is no
  // command's.
  bool GetImageList(const std::vector<LONG>& numbers, CImageList& list);
  // Not logged.
  bool GetIcon(LONG nID, VXRMIconTable::EIconSize eSize, HICON& icon) const;
  const VXRMBitmapTable& Bitmaps() const { return m_bitmaps; }
  const VXRMIconTable& Icons() const { return m_icons; }

  // ---- object properties and resource properties (VXResManagerObjectProperties.cpp)
  bool GetObjectProperties(const CString& strResID, VXRMObjectPropertiesTable::SObjectProperty& property) const;
  bool GetObjectProperties(LONG nID, VXRMObjectPropertiesTable::SObjectProperty& property) const;
  // The resource property of the key (trimmed, any case); false when absent.
  // The typed forms set their value to false, 0 or 0.0 first.
  bool GetProperty(const CString& strKey, CString& strValue) const;
  // True for "1", "TRUE" or "YES" in any case.
  bool GetPropertyBool(const CString& strKey, bool& bValue) const;
  // Decimal, leading blanks and a sign allowed, up to the first other character.
  bool GetPropertyInt(const CString& strKey, __int64& nValue) const;
  // A decimal point, whatever the run time's locale: the file is the same for every user.
  bool GetPropertyDouble(const CString& strKey, double& dValue) const;

  // ---- menus and accelerators (VXResManagerMenus.cpp). Menus are found
  // by number, the first in table order; what is built belongs to the
  // caller. GetMenu, GetMenuHelp, GetSubMenuID and TrackPopupMenu record
  // the menu number in translator mode.
  // Fills the caller's menu (its handle made already) with the menu's
  // items and sub-menus as pop-ups; false without the menu or on a failed call.
  bool GetMenu(LONG nMenuID, CMenu& menu);
  // Null when no menu of the number gives an accelerator; the caller
  // destroys the table (DestroyAcceleratorTable).
  HACCEL CreateAcceleratorTableFromMenu(LONG nMenuID, bool bMnemonics);
  HACCEL CreateAcceleratorTableFromMenu(std::vector<LONG> menuIDs, bool bMnemonics);
  void CreateHotKeyManagerFromMenu(LONG nMenuID, VXRMHotKeyManager& manager, bool bAppend, bool bMnemonics);
  // The commands in tree order, a separator as 0; bSkipFlagged leaves out
  // the items marked to be skipped in toolbars.
  bool GetCommandArrayFromMenu(LONG nMenuID, std::vector<LONG>& commands, bool bSkipFlagged) const;
  // The array is made with new[]; the caller frees it with delete[].
  bool GetCommandArrayFromMenu(LONG nMenuID, UINT*& pArray, UINT& nCount, bool bSkipFlagged) const;
  bool GetMenuHelp(LONG nID, CString& strText) const;
  CString GetMenuResID(LONG nID) const;
  // The position among the menu's direct children of its sub-menu of that
  // number; -1 when none.
  LONG GetSubMenuID(LONG nMenuID, LONG nSubMenuID) const;

  // ---- dialogs (VXResManagerDialogs.cpp). The three scans read only the
  // record given, by the bindings a translation made.
  // A copy of the dialog's record; false without it (the record unchanged).
  bool DialogLoad(const CString& strID, VXRMDialogData& data) const;
  // Sets the caption ("%s [%s]" with the id in translator mode) and the
  // children's texts that are control keys, binding those controls in the
  // record. For an unknown id nothing is touched: true when the id is empty.
  bool DialogTranslate(CWnd* pWnd, const CString& strID);
  bool DialogTranslate(CWnd* pWnd, const CString& strID, VXRMDialogData& data);
  // Empties and fills the parent's box of that id from the list, the list
  // ids as item data, and selects the items marked; true without such a
  // child, false (the box left empty) without the list.
  bool DialogFillCombo(CWnd* pParent, int nCtrlID, const VXRMDialogData& data, const CString& strListKey);
  bool DialogFillListBox(CWnd* pParent, int nCtrlID, const VXRMDialogData& data, const CString& strListKey);
  bool DialogGetCtrlText(const VXRMDialogData& data, LONG nCtrlID, CString& strText) const;
  bool DialogGetHelp(const VXRMDialogData& data, LONG nCtrlID, CString& strText) const;
  bool DialogGetText(const VXRMDialogData& data, const CString& strKey, CString& strText) const;

  // The help context number of a string id: the context ids' number, else
  // the help number of the dialog with that string id, else 0.
  LONG GetContextID(const CString& strID) const;
  // The string id the context ids give the number ("" when none).
  CString GetContextStringID(ULONG nID) const;

  const CString& LoadedFile() const { return m_strLoadedFile; }
  const std::vector<SLangDef>& SupportedLanguages() const { return m_vecSupportedLanguages; }
  const std::vector<VXRMSISOLanguage>& ISOLanguages() const { return m_vecISOLanguages; }
  VXRMLocale& Locale() { return m_locale; }
  const VXRMLocale& Locale() const { return m_locale; }
  const VXRMStringTable& Strings() const { return m_strings; }
  const std::vector<VXRMCommand>& Commands() const { return m_vecCommands; }
  const std::vector<VXRMMenuItemBase*>& Menus() const { return m_vecMenus; }
  const DialogMap& Dialogs() const { return m_mapDialogs; }
  const VXRMMessageTable& Messages() const { return m_messages; }
  // The default language of the last successful Load ("x-default" when the
  // file marks none), the resource properties and the command ids.
  const CString& DefaultLanguage() const { return m_strDefaultLanguage; }
  const std::map<CString, CString>& ResourceProperties() const { return m_mapResProperties; }
  const VXRMIDMap& CommandIDs() const { return m_commandIDs; }
  const std::map<LONG, CString>& HelpTexts() const { return m_mapHelpTexts; }

 protected:
  // Records one lookup while translator mode is on: a looked-up resource
  // moves to the end of its list; a list above its limit (200 strings, 100
  // of each other kind) first loses its oldest fifth.
  void AddHist(SHistItem::EType eType, LONG nID, const char16_t* pszText) const;

  // The builders behind the menu operations; the level counts the menus
  // entered, so the menu asked for (level 1) adds its children only.
  bool BuildMenu(CMenu& menu, const VXRMMenuItemBase* node, int& nLevel);
  bool BuildMenuAccel(std::vector<ACCEL>& accels, const VXRMMenuItemBase* node, bool bMnemonics, int& nLevel);
  bool BuildMenuAccel(VXRMHotKeyManager& manager, const VXRMMenuItemBase* node, bool bMnemonics, int& nLevel);

  // ---- status-bar help texts (VXResManagerHelp.cpp); an entry once in
  // is never replaced.
  // The menu item's or sub-menu's help text under its number, the items
  // below a sub-menu too.
  void ParseCommandHelp(std::vector<VXRMMenuItemBase*>::const_iterator node);
  // The framework's standard ids with their strings.
  void AddMFCHelp();

  // ---- developer tools: the header files (VXResManagerHeaders.cpp).
  // One sub-header: rewritten (bChanged) when forced, unreadable, or when
  // its "#define" lines are not exactly the kind's ids other than stock ids,
  // compared without regard to case and with "_" for "."; an unchanged one
  // leaves the written ids alone.
  bool WriteMap(const CString& strFile, VXRMIDMap::ItemMap& written, const VXRMIDMap::ItemMap& ids,
                CString& strError, bool bForce, bool& bChanged);
  // The "#define" lines of the kind's ids that are neither stock ids nor
  // written already, which then count as written.
  bool WriteMap(VXRMTextOutput& file, VXRMIDMap::ItemMap& written, const VXRMIDMap::ItemMap& ids);

  // ---- developer tools: the help project (VXResManagerHelpProject.cpp).
  // Each writer fails when its file cannot be written whole; the map and
  // alias files first add the menu items' help texts (ParseCommandHelp).
  bool WriteHelpMapFile(const CString& strMapFile, const CString& strResourceFile, VXRMLoader* loader);
  // The resource file and the loader are not used.
  bool WriteHelpAliasFile(const CString& strAliasFile, const CString& strResourceFile, const CString& strHTMLBase,
                          std::vector<SAlias>& aliases, VXRMLoader* loader);
  bool WriteHelpFileInclude(const CString& strIncludeFile, const CString& strResourceFile, const CString& strHTMLBase,
                            std::vector<SAlias>& aliases, VXRMLoader* loader);
  // An alias of that ResID (when the resource id is not empty) or HelpID
  // (when the help id is not empty); exact comparisons.
  bool HasAlias(const CString& strResID, const CString& strHelpID, const std::vector<SAlias>& aliases);

 private:
  void DeleteMenus();
  // The loader's master load into the manager's tables, as Load runs it
  // before its own later steps; the loader keeps the id maps it made.
  bool LoadTables(VXRMLoader& loader, const CString& strFile, CString& strError, bool bKeepBitmaps);
  bool WriteHeaderFiles(VXRMLoader& loader, const CString& strHeaderFile, const CString& strRCFile, bool bForce,
                        CString& strError);
  void WriteRCMenu(VXRMTextOutput& file, const VXRMLoader& loader);
  bool BuildHelpSupportFiles(VXRMLoader& loader, const CString& strResourceFile, const CString& strHelpConfig,
                             CString& strError);
  void AddUnmappedAliases(VXRMLoader& loader, const CString& strDefaultPage, std::vector<SAlias>& aliases);
  void WriteHelpAliasLog(const std::vector<SAlias>& aliases, const CString& strLanguage, const CString& strDefaultPage);
  void CreateHelpPages(const CString& strPageFolder, const CString& strTemplate, const std::vector<SAlias>& aliases);
  const VXRMCommand* FindCommand(LONG nID) const;
  const VXRMMenu* FindMenu(LONG nMenuID) const;
  bool AppendMenuAccels(LONG nMenuID, bool bMnemonics, std::vector<ACCEL>& accels);
  bool ShowPopupMenu(CXTPCommandBars* pCommandBars, CMenu& used, const POINT& point, UINT nFlags, CWnd* pOwner,
                     LPCRECT pRect);
  void ClearHistory();
  void LogBitmapFailure(LONG nID) const;

  CTZLLogfile* m_log = nullptr;
  CString m_strLoadedFile;
  std::vector<SLangDef> m_vecSupportedLanguages;
  CString m_strLanguage;
  CString m_strDefaultLanguage;
  std::vector<VXRMSISOLanguage> m_vecISOLanguages;
  VXRMLocale m_locale;
  VXRMStringTable m_strings;
  std::vector<VXRMCommand> m_vecCommands;
  std::vector<VXRMMenuItemBase*> m_vecMenus;
  DialogMap m_mapDialogs;
  VXRMBitmapTable m_bitmaps;
  VXRMIconTable m_icons;
  std::map<LONG, CString> m_mapHelpTexts;
  VXRMMessageTable m_messages;
  VXRMIDMap m_contextIDs;
  VXRMIDMap m_commandIDs;
  std::map<CString, CString> m_mapResProperties;
  VXRMObjectPropertiesTable m_objectProperties;
  bool m_bTranslatorMode = false;
  mutable std::vector<SHistItem> m_history[6];
};
