#pragma once
// CRKScriptManager: the program's one library of scripts. A script is a
// ".bas" source with a ".baix" descriptor beside it (an XML file with the
// root "orvida_script") in the "system" or "user" subfolder of the scripts
// folder; two fixed entries stand for the application script and the
// script of the open database. The manager keeps the list of every script,
// turns the menu names of the descriptors into the numbered commands 45234
// to 45282 with their F8 hot keys, creates, updates and deletes scripts on
// disk and runs them through the main frame. Every change is announced with
// application event 54 (parameter 55 reloaded, 56 created, 57 updated, 58
// deleted). The descriptor reader and writer and the conversion of one
// older ".bai" descriptor are in RKScriptManagerDescriptor.cpp.
//
// GUI thread only; no locks. A record is shared between the list, the menu
// commands and whoever asked for it: the list and the menus change only on
// this thread, and the menus only at Load.
//
// Error rule: every logged member catches what its work throws, logs it
// with the source name "RKScriptManager" and answers false (or nothing); a
// descriptor that does not load is logged and skipped. Nothing on disk is
// replaced or lost by a failure: CreateScript never writes over a file,
// a descriptor is written aside and renamed, and a script whose descriptor
// could not be deleted stays in the list.
#include <map>
#include <memory>
#include <vector>

#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class VXFSFolder;
class VXRMHotKeyManager;
struct SExecutionContext;

class CRKScriptManager : public CObject {
 public:
  // The kinds of record (exactly one of the first four is set on every
  // record of the list) and the plug-in bits; both plug-in bits together
  // mean import and export.
  enum : DWORD {
    SIF_USER = 0x01,
    SIF_SYSTEM = 0x02,
    SIF_APPLICATION = 0x04,
    SIF_DATABASE = 0x08,
    SIF_PLUGIN_IMPORT = 0x10,
    SIF_PLUGIN_EXPORT = 0x20,
  };
  static constexpr DWORD kPlugInMask = SIF_PLUGIN_IMPORT | SIF_PLUGIN_EXPORT;

  // The menus a descriptor may name; the index is the menu's key in the menu map.
  static constexpr int kMenuCount = 15;
  static const char16_t* const kMenuNames[kMenuCount];
  static const char16_t* const kWorkItemKinds[6];
  static const char16_t* const kDropObjectKinds[5];
  // The bits of GetDropObjectMask, in the order of kDropObjectKinds.
  static const DWORD kDropObjectBits[5];

  // The script commands: one id per script that names a menu, in list order.
  static constexpr UINT kFirstCommand = 45234, kCommandLimit = 45283;

  // The description of one script. A new or cleared record has every text
  // and list empty and Flags 0.
  struct SScriptInfo {
    CString Name;
    CString Description;
    // The identity of a script wherever one is looked up or selected.
    CString DescriptorFile;
    CString SourceFile;
    CString Author;
    CString Copyright;
    CString Category;  // trimmed; empty for none
    DWORD Flags = 0;
    std::vector<CString> Menus;  // lower case, names of kMenuNames
    CString HotKey;              // only its first character counts
    CString PlugInVersion;
    CString IconFileName;
    std::vector<CString> DropObjects;     // lower case, kinds of kDropObjectKinds
    std::vector<CString> DropExtensions;  // as written
    std::vector<CString> WorkItems;       // lower case, kinds of kWorkItemKinds

    void Clear() { *this = SScriptInfo(); }
    bool IsPlugIn() const { return (Flags & kPlugInMask) != 0; }
    // The list order: user scripts first; then an empty category before
    // the others; then category and name by ordinal comparison (with case).
    bool operator<(const SScriptInfo& other) const;
  };
  using PScriptInfo = std::shared_ptr<SScriptInfo>;

  // One command of a script menu.
  struct SMenuCommand {
    UINT CommandId = 0;
    CString Name;
    CString HotKey;
    PScriptInfo Script;
  };
  using MenuMap = std::map<int, std::vector<SMenuCommand>>;

  CRKScriptManager() = default;
  ~CRKScriptManager() override = default;
  CRKScriptManager(const CRKScriptManager&) = delete;
  CRKScriptManager& operator=(const CRKScriptManager&) = delete;

  // ---- the library (RKScriptManager.cpp)
  // The list and the menus anew from disk; event 54/55.
  virtual void Load();
  // The first script whose descriptor (or, with bSource, source) is the
  // path, without regard to case.
  virtual bool FindScript(const CString& strPath, PScriptInfo& script, bool bSource = false) const;
  // Writes the source and the descriptor of a filled record into the
  // folder its flags name (in a folder of its own when asked) and adds it
  // to the list; event 54/56. False, with nothing written, when the name
  // leaves no file name or either file exists already.
  virtual bool CreateScript(const PScriptInfo& script, bool bOwnFolder);
  // Rewrites the record's descriptor; event 54/57.
  virtual bool UpdateScriptInfo(const PScriptInfo& script);
  // Moves the descriptor and the source to the desktop's trash (deletes
  // them where the volume has none) and takes the record out of the
  // list; event 54/58. False, with the record kept, when the descriptor is
  // still there afterwards.
  virtual bool DeleteScript(const PScriptInfo& script);
  virtual bool RunScript(const PScriptInfo& script);
  // False for an id no menu command has.
  virtual bool RunMenuCommand(UINT nCommandId);
  // The plug-in script's Run with an execution context of the record (an
  // empty one for null), through the main frame.
  virtual bool RunPlugInScript(const PScriptInfo& script, const SExecutionContext* pContext);
  virtual bool StopScript();

  // The menu commands anew from the list.
  void BuildMenus();
  // F8 and then the hot-key letter for every command with a hot key, one
  // entry per command id; of two with the same letter the first added wins.
  void RegisterHotKeys(VXRMHotKeyManager& hotKeys) const;
  // The bits of the drop objects the descriptor lists (kDropObjectBits).
  static DWORD GetDropObjectMask(const PScriptInfo& script);

  const std::vector<PScriptInfo>& Scripts() const { return m_scripts; }
  const MenuMap& Menus() const { return m_menus; }
  // The command of that id in any menu, or null.
  const SMenuCommand* FindCommand(UINT nCommandId) const;

  // ---- descriptors (RKScriptManagerDescriptor.cpp)
  // Fills the record from the descriptor; texts in the language given (the
  // application's when null). False, logged, when it does not parse, has no
  // root or its source file is missing.
  static bool LoadXMLFile(const CString& strPath, SScriptInfo& info, const char16_t* pszLanguage = nullptr);
  // The same for a folder's scan, which knows whether the source is there.
  static bool LoadXMLFile(const CString& strPath, SScriptInfo& info, const char16_t* pszLanguage, bool bSourceExists);
  // Writes the record as the descriptor at the path (UTF-8 with byte-order
  // mark); the file before stays as it was unless the whole new one was written.
  static bool StoreXMLFile(const CString& strPath, const SScriptInfo& info);
  // Converts the ".bai" files of the "system" and "user" folders that have
  // a source and no descriptor yet.
  void RunBAICheck();
  // One ".bai" file into a descriptor; the legacy file goes only once the
  // descriptor was written (and when asked).
  static bool BAIToXML(const CString& strBAIFile, const CString& strXMLFile, bool bDeleteBAI);

  // The folders of the library, in folder form.
  static CString ScriptsFolder();
  static CString SystemFolder();
  static CString UserFolder();

 private:
  PScriptInfo FixedEntry(DWORD dwFlags, const char16_t* nameId, const char16_t* descriptionId,
                         const CString& strSource) const;
  struct SFolderFiles;
  static SFolderFiles ScanFolder(const CString& strFolder);
  static void CollectFolderFiles(const VXFSFolder& folder, SFolderFiles& found);
  static void ConvertLegacy(SFolderFiles& files);
  void AddFolder(const SFolderFiles& files, DWORD dwFlag);
  void SortScripts();
  bool WriteNewScript(const SScriptInfo& script, const CString& strBase);
  static CString TargetFolder(const SScriptInfo& script, bool bOwnFolder, const CString& strFileName);
  void Announce(int nParam, const SScriptInfo& script) const;

  std::vector<PScriptInfo> m_scripts;
  MenuMap m_menus;
};

// The application script, "user\orvida5.bas" in the scripts folder.
CString RKGetAppScriptFileName();
// The open database's file with the extension ".bas"; empty without one.
CString RKGetDatabaseScriptFileName(const CRKEngine5* pEngine);
// The name's letters and digits (of any alphabet), blanks and ! $ + - = _;
// every other character is dropped.
CString RKMakeScriptFileName(const CString& strName);
// The text as UTF-16LE with byte-order mark.
bool RKWriteScriptSource(const CString& strPath, const CString& strText);
// The six lines a new script starts with.
CString RKNewScriptSource();
bool RKIsScriptRunning();
