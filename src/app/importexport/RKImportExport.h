#pragma once
// CRKImportExport: the base of every import/export module (printing, e-mail,
// category import and export, text and image export, one per plug-in
// script). A module describes itself in its info record (GetInfo), makes
// preset records of its own type (CreatePreset) and runs on what the user
// dropped or chose (Run); the import/export manager (RKIEManager.h) owns
// the modules, keeps their presets in the settings store and calls Run.
//
// SPreset is the base of each module's preset record (the module's own
// SMyPreset derives from it and appends its fields). Its stored form,
// through CRKFile: the version word 0x0501, the module id, the name, the
// second text, the 32-bit value; then the derived record's own version word
// and fields. Version words are written as shown and skipped when read,
// unless a module's record gives a rule for its own.
//
// Module ids are fixed GUID texts in upper case without braces, compared
// case-sensitively; stored presets, panel items and favourites name modules
// by them.
//
// Everything here runs on the user-interface thread. Preset objects come
// from new (CreatePreset, Clone): whoever receives one deletes it.
//
// Error rule: Store and Load answer true; a read past the end of the data
// throws the stream's CRKException, which the manager catches. Nothing
// else throws.
#include <vector>

#include "src/app/atlclasses/ExecutionContext.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;
class CRKIEManager;
class CWnd;

class CRKImportExport {
 public:
  // The capability bits of SInfo::flags.
  enum EFlag : DWORD {
    eFlagImport = 0x00001,
    // Without an icon of its own an export module shows picture 134, any other 133.
    eFlagExport = 0x00002,
    // The panel offers ID_CMD_IMPORTEXPORT_MANAGEPRESETS for the module.
    eFlagManagedPresets = 0x00004,
    // The panel shows a Run button and no drop zone.
    eFlagRunButton = 0x01000,
    eFlagAcceptsFiles = 0x02000,
    eFlagAcceptsFolders = 0x04000,
    eFlagAcceptsCategories = 0x08000,
    eFlagAcceptsCollections = 0x10000,
    // Files dropped from outside the program, filtered by SInfo::extensions.
    eFlagAcceptsShellFiles = 0x20000,
    eFlagAcceptsMask = 0x3E000,
  };
  static constexpr int kNoIcon = -1;
  // The picture of a module without its own icon (eFlagExport set, else not).
  static constexpr int kExportIcon = 134, kImportIcon = 133;

  struct SInfo {
    CString id;
    DWORD flags = 0;
    // 4 for the category modules, 0 for the others; carried by the run events.
    DWORD kind = 0;
    // With their dots (".RKCS"), compared without regard to case; empty: any file.
    std::vector<CString> extensions;
    CString version;
    CString name;
    CString description;
    CString vendor;
    CString url;
    CString copyright;
    int icon = kNoIcon;
    // An absolute path, or a bare name in the plug-in folder.
    CString iconFile;
  };

  // The built-in modules, in the order the manager creates them.
  enum class EBuiltIn { ePrinting, eEMail, eGroupsImport, eGroupsExport, eTextExport, eImageExport };
  struct SBuiltIn {
    const char16_t* id;
    DWORD flags;
    DWORD kind;
    const char16_t* nameId;
    const char16_t* descriptionId;
    int icon;
  };
  static const SBuiltIn& BuiltIn(EBuiltIn module);
  // The id prefix of a script module; its script file's path follows it directly.
  static constexpr const char16_t* kScriptModuleId = u"6D26212F-12CA-49B8-A11D-904209EA143A";
  // The version text of the built-in modules: the program file's product
  // version as "major.minor.(build + revision)", "5,8,0,3" when it cannot be read.
  static CString BuiltInVersionText();

  struct SPreset : public CObject {
    static constexpr WORD kVersion = 0x0501;

    SPreset() = default;
    ~SPreset() override = default;

    virtual void Assign(const SPreset& other);
    // By module id (case-sensitive), then by name in the locale's collation.
    virtual bool Less(const SPreset& other) const;
    // The module's own fields to their defaults; the four base fields stay.
    virtual void Reset() = 0;
    virtual SPreset* Clone() const = 0;
    virtual bool Store(CRKFile* file) const;
    virtual bool Load(CRKFile* file);

    // A name the user may give a preset: not empty, only letters and digits
    // (Unicode's classes) and space % & ( ) + , - . / [ ] _.
    static bool IsValidName(const CString& name);

    CString strModule;
    // Empty for the module's unnamed default preset.
    CString strName;
    CString strAuxText;
    DWORD dwAuxValue = 0;

   protected:
    SPreset(const SPreset&) = default;
    SPreset& operator=(const SPreset&) = default;
  };

  // What a module runs on: the execution context of the scripts. The name
  // the option dialogs use for it.
  using SScope = SExecutionContext;

  // Where the database view goes after a run (the module fills it).
  struct SNavigation {
    enum EKind : DWORD { eNone = 0, eFile = 1, eFolder = 2, eCategory = 3 };
    DWORD kind = eNone;
    // A file: the file. A folder: the folder. A category: the category, then the file to focus (0: none).
    DWORD first = 0;
    DWORD second = 0;
  };

  // The file ids the context stands for (CRKIEManager::ResolveContextFiles);
  // sub-items are included when includeSubItems is 1 or the context asks.
  // The files of overlapping folders (a folder and its sub-folder) come
  // once each, where they were first seen. False when resolving failed.
  static bool ResolveFileIds(CRKIEManager* manager, const SExecutionContext& context, std::vector<UINT>& fileIds,
                             int includeSubItems);

  CRKImportExport() = default;
  virtual ~CRKImportExport() = default;
  CRKImportExport(const CRKImportExport&) = delete;
  CRKImportExport& operator=(const CRKImportExport&) = delete;

  // Fills the info record; the manager keeps only a module that answers true.
  virtual bool GetInfo() = 0;
  virtual const SInfo& Info() const { return m_info; }
  virtual void SetInfo(const SInfo& info) { m_info = info; }
  // A new preset of the module's own type with its defaults and the
  // module's id; null for a module without presets.
  virtual SPreset* CreatePreset() = 0;
  // The run as CRKIEManager::Execute calls it: the preset (may be null) stays
  // the caller's; context is null without a payload; presetName is the
  // caller's text, also when no preset has it. True for success.
  virtual bool Run(CRKIEManager* manager, CWnd* parent, SNavigation* navigation, SPreset* preset,
                   const SExecutionContext* context, LPCWSTR presetName) = 0;

 protected:
  // For a built-in module's GetInfo: id, flags, kind, texts, icon and version
  // of the table; vendor, web address and copyright are the program's.
  void SetBuiltInInfo(EBuiltIn module);

  SInfo m_info;
};
