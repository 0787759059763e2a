#pragma once
// CRKIEManager: the program's one import/export manager. The application
// makes it at start-up once the main frame exists, calls Load and deletes it
// at shutdown. It owns the modules (RKImportExport.h), keeps each module's
// named presets in the settings store, keeps the items the import/export
// panel shows, runs a module on what was dropped or chosen (Execute) and
// gives the running module its progress dialog through its hidden window
// (RKIEManagerWnd.h). It also turns an execution context into the file ids
// it stands for, which the drop context of scripts and the modules share.
//
// The class is in four files: the resolution of contexts (RKIEManager.cpp),
// the presets (RKIEManagerPresets.cpp), the modules and the panel items
// (RKIEManagerModules.cpp), the runs and their progress (RKIEManagerRun.cpp).
//
// Stored values (user scope, CRKFile encoding, each list opening with the
// version word 0x0501 and a 32-bit count):
//   "iemanager.presets.<module id>"  the module's presets, each as its Store writes it;
//   "iemanager.view"                 the panel items: per item the version word,
//                                    its id, module id, preset name and reserved value.
// A stored preset list that cannot be read in full (a value cut short) gives
// the presets read before the damage, and is not overwritten unless the
// caller says it means to replace it: a dialog that started from what could
// be read would otherwise store away every preset that could not.
//
// Application events, raised synchronously: 49 presets stored, 50 panel
// items stored, 51 a module is about to run and 52 its run ended (parameter
// the module's kind, value its capability flags, text its id).
//
// Everything runs on the user-interface thread (ResolveContextFiles also on
// a script engine's), with the engine's own locks; the manager holds no lock.
// Only one module runs at a time: Execute refuses while a run is going on
// (the progress dialog lets the user reach the panel and the favourites).
//
// Error rule: every operation catches what it calls, logs it as an error
// with the source line and answers its failure value (false, null, an
// empty list, nothing stored); none throws.
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "src/app/atlclasses/ExecutionContext.h"
#include "src/app/importexport/RKImportExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKFavorite;
class CRKFavoriteSet;
class CRKFile;
class CRKMemFile;
class CRKIEManagerWnd;
class CRKIEUIModuleWnd;
class CWnd;
class VXDragDropData;

class CRKIEManager {
 public:
  // ResolveContextFiles's flag: sub-folders and sub-categories are followed
  // whatever the record's recursive code.
  enum : int { eResolveRecursive = 1 };

  // The list is emptied, then holds the files the record stands for, read
  // from the running application's open database (none without one):
  //   exctDB          every file of the catalogue, ascending;
  //   exctFolder      each folder's files in the record's order, appended
  //                   (each folder's ascending; with its sub-folders' when
  //                   recursive), each file once where first seen; a folder
  //                   the catalogue lacks adds nothing;
  //   exctCategory    the union of the categories' files, ascending: the
  //                   computed set when recursive (assigned, formula and
  //                   sub-categories), else the hand-assigned files; the
  //                   all-files category gives every file and ends the walk;
  //   exctCollection  the union of the collections' files, ascending;
  //   exctFile        the ids as they stand, order and repetitions kept;
  //   anything else   nothing (the paths of exctHDROP are no catalogue files).
  // Recursive means the flag eResolveRecursive or the recursive code 1; the
  // code 0 of a new record is not recursive. An id the engine does not know
  // adds nothing. The manager is the caller's (null from the script objects);
  // the resolution reads only the engine.
  static void ResolveContextFiles(CRKIEManager* manager, const SExecutionContext& context, std::vector<UINT>& files,
                                  int flag);

  using SPreset = CRKImportExport::SPreset;
  using PresetList = std::vector<SPreset*>;

  // One item of the import/export panel.
  struct SViewItem {
    // A GUID text (upper case, no braces) given when the item is made.
    CString id;
    CString module;
    // Empty for the module's own item.
    CString preset;
    DWORD reserved = 0;
    // Always 0 here; the panel ranks its copy.
    DWORD rank = 0;
    // The module's name when the list was built.
    CString moduleName;
  };

  static constexpr WORD kVersion = 0x0501;
  static constexpr const char16_t* kViewKey = u"iemanager.view";
  // The hidden window's control id among the main window's children.
  static constexpr UINT kWindowId = 5511;

  // Empty: no modules, no window until Load. The engine is the application's.
  CRKIEManager();
  virtual ~CRKIEManager();
  CRKIEManager(const CRKIEManager&) = delete;
  CRKIEManager& operator=(const CRKIEManager&) = delete;

  // ---- modules and panel items (RKIEManagerModules.cpp)
  // Makes the hidden window once (a child of the main window), then the
  // modules anew: the built-in ones in their order, then one per
  // import/export script; each is kept only when its GetInfo answers true.
  // Then LoadView. Asked during a run (a script changed while a module
  // works), it waits for the run's end: the running module stays alive.
  void Load();
  // Empties the panel items and deletes every module in order.
  void DestroyModules();
  // The first module whose id equals the text (case-sensitive), or null.
  CRKImportExport* FindModule(const CString& moduleId) const;
  std::vector<CRKImportExport*> GetModules() const;
  // One item per module, then the stored items of modules that exist (an
  // item matching a module's own or a listed item takes the stored id and
  // reserved value); sorted in the panel order.
  void LoadView();
  // The items in their order as "iemanager.view", then event 50 (also when
  // storing failed).
  bool StoreView();
  bool FindViewItem(const CString& itemId, SViewItem& item) const;
  // The module's preset items become one per name, in order, after the
  // module's own item (which stays); stored. False for an unknown module.
  bool SetModulePresetItems(const CString& moduleId, const std::vector<CString>& presetNames);
  const std::vector<SViewItem>& GetViewItems() const { return m_viewItems; }
  // The panel order: within a module by preset name in the locale's
  // collation (its own item first); between modules by rank, then module
  // name in the locale's collation.
  static bool ViewItemLess(const SViewItem& a, const SViewItem& b);
  // Load makes these modules in place of the built-in ones, or after them
  // with withBuiltIns (a test's modules stay the only ones it counts as the
  // built-in ones grow); ends with the scope.
  class ModulesForTesting {
   public:
    using Factory = std::function<std::vector<std::unique_ptr<CRKImportExport>>()>;
    explicit ModulesForTesting(Factory factory, bool withBuiltIns = false);
    ~ModulesForTesting();
    ModulesForTesting(const ModulesForTesting&) = delete;
    ModulesForTesting& operator=(const ModulesForTesting&) = delete;
  };
  // ----

  // ---- presets (RKIEManagerPresets.cpp)
  // The presets already in the list are deleted first. The module's stored
  // presets in the preset order, with a fresh unnamed default unless one is
  // stored (none for a module without presets). A value cut short gives the
  // presets before the cut (logged once) and true. False and an empty list
  // for an unknown module or an error.
  bool GetPresets(const CString& moduleId, PresetList& presets);
  // A copy of the stored preset of the name (case-sensitive); the empty
  // name always finds the unnamed default. Null when none: the caller deletes it.
  SPreset* GetPreset(const CString& moduleId, const CString& name);
  // Stores the list, unless its bytes are those stored already (then true,
  // nothing raised). After a store the kind-400 favourites naming the module
  // are kept only while the list has their preset, and event 49 is raised.
  // False, nothing stored, while the module's stored value cannot be read
  // in full, unless replaceDamaged says the caller means to replace it.
  bool SetPresets(const CString& moduleId, const PresetList& presets, bool replaceDamaged = false);
  // The preset takes the place of the stored one of its name, or is added.
  bool StorePreset(const SPreset& preset);
  // The same, under the name the option dialogs use.
  bool SavePreset(const SPreset& preset) { return StorePreset(preset); }
  // Deletes the objects and empties the list; stored presets stay.
  static void DeletePresets(PresetList& presets);
  // The engine's favourite check after a store: value is an SPresetFavoriteCheck.
  struct SPresetFavoriteCheck {
    const CString* moduleId;
    const PresetList* presets;
  };
  static bool ValidatePresetFavorite(const CRKFavoriteSet* set, const CRKFavorite* favorite, DWORD_PTR value);
  static CString PresetsKey(const CString& moduleId);
  // ----

  // ---- runs and progress (RKIEManagerRun.cpp)
  // Runs the module with the named preset (null: none) on the payload (null:
  // no context): kinds 1 shell files, 2 and 5 files, 3 folders, 4
  // categories, 6 collections. Events 51 and 52 around the run; a
  // navigation the module asks for follows a successful run in the shown
  // database view. False without a run (and without events) for an unknown
  // module, another payload kind or while another run is going on (a beep).
  bool Execute(const CString& moduleId, CWnd* parent, const VXDragDropData* payload, LPCWSTR presetName,
               bool includeSubItems);
  bool IsExecuting() const { return m_bExecuting; }
  // For the running module. The dialog shows unless silent; Set... answer
  // false once the user cancelled a cancellable run.
  virtual void BeginProgress(CRKImportExport* module, bool cancellable, bool progressBar, bool silent);
  virtual void EndProgress();
  virtual bool IsCancelled();
  virtual bool SetProgressText(const CString& text);
  virtual bool SetProgress(int percent);
  CRKImportExport* GetRunningModule() const { return m_pRunning; }
  CRKIEManagerWnd* GetWindow() const { return m_pWnd.get(); }
  // ----

  // The import/export panel's window while it exists: it sets itself when
  // it is made and clears itself when it goes.
  void SetPanelWindow(CRKIEUIModuleWnd* pWnd) { m_pPanelWnd = pWnd; }
  CRKIEUIModuleWnd* GetPanelWindow() const { return m_pPanelWnd; }

  // The file ids of a module's scope (the option dialogs' name for ResolveFileIds).
  bool GetScopeFileIds(const CRKImportExport::SScope& scope, std::vector<UINT>& fileIds) {
    return CRKImportExport::ResolveFileIds(this, scope, fileIds, 0);
  }

 private:
  // Reads a stored list into presets (appended in stored order); complete
  // is false when the data ended inside it.
  static void ReadPresets(CRKImportExport& module, CRKFile& file, PresetList& presets, bool& complete);
  // The stored value of the key into the memory file; false when there is none.
  static bool ReadStoredValue(const CString& key, CRKMemFile& file);
  void NoteDamagedPresets(const CString& moduleId, bool damaged);
  void ValidateFavorites(const CString& moduleId, const PresetList& presets);
  void CreateWindowOnce();
  void AddModule(std::unique_ptr<CRKImportExport> module);
  void ReadView(CRKFile& file);
  SViewItem NewViewItem(const CRKImportExport& module, const CString& preset) const;
  bool BuildContext(const VXDragDropData& payload, bool includeSubItems, SExecutionContext& context) const;
  void Navigate(const CRKImportExport::SNavigation& navigation);
  bool ShowingDialog() const;
  void CopyCancelled();
  // Logs the exception being handled (inside a catch block only).
  static void LogCurrentException(int line, const char16_t* file);
  // Runs the body; whatever it throws is logged with the caller's line and file and answers false.
  template <typename Body>
  static bool Guarded(int line, const char16_t* file, Body&& body) {
    try {
      return body();
    } catch (...) {
      LogCurrentException(line, file);
    }
    return false;
  }

  friend class CRKIEManagerWnd;
  // The dialog's Cancel reached the hidden window (before the dialog goes).
  void OnDialogCancelled();

  std::vector<std::unique_ptr<CRKImportExport>> m_modules;
  std::vector<SViewItem> m_viewItems;
  CRKEngine5* m_pEngine = nullptr;
  // The running module (null: none) and its progress flags.
  CRKImportExport* m_pRunning = nullptr;
  bool m_bShowDialog = false;
  bool m_bProgressBar = false;
  bool m_bCancellable = false;
  bool m_bCancelled = false;
  bool m_bExecuting = false;
  // Load was asked for during a run.
  bool m_bLoadPending = false;
  std::unique_ptr<CRKIEManagerWnd> m_pWnd;
  CRKIEUIModuleWnd* m_pPanelWnd = nullptr;  // not owned
  // The modules whose damaged stored presets were logged already.
  std::set<CString> m_damagedLogged;
};
