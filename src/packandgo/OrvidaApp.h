#pragma once
// The pack-and-go program's application object: it finds where the main
// program keeps its folders on this computer (the main program's settings
// database), remembers the engine's run settings between runs in a
// settings database of its own, and owns the log and the protocol file the
// engine and the dialog write to.
//
// Everything here runs on the main thread.
//
// Error rule: the settings steps answer false when their database cannot
// be had, having logged why (and shown the box where the user must know);
// the folder getters answer an empty text when the folder cannot be had.
#include <map>
#include <memory>

#include "base/RKFile.h"
#include "src/packandgo/RKPaG.h"
#include "src/packandgo/RKPaGRecords.h"
#include "win32/WinApp.h"
#include "win32/WinString.h"

class CTZLLogfile;

class COrvidaApp : public CWinApp {
 public:
  COrvidaApp();

  // Start-up, then the main dialog until it closes; always FALSE, so that the frame calls
  // ExitInstance and the process ends. A step that fails stops start-up
  // there, having logged (and where the user must know, shown) why.
  BOOL InitInstance() override;
  // Stores the run settings when start-up got as far as loading them,
  // closes the own settings database and the log.
  int ExitInstance() override;
  // Closes the settings store and takes the log back from it, then deletes
  // the protocol file object and the log.
  ~COrvidaApp() override;

  // Help: whatever is asked for, the help file at the program's context.
  void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT) override;
  void HtmlHelp(DWORD_PTR dwData, UINT nCmd = 0x000F) override;

  // The main program's shared application-data folder; when it does not
  // exist the error box and the log's error, and an empty text.
  CString GetAppDataFolder();
  CString GetConfigFolder();
  CString GetResourceFolder();
  CString GetProgramFolder() const;
  // The profile's "SettingsDBFileName" unless empty, else the config folder's "orvida5.pts".
  CString GetSettingsFileName();
  // The config folder's "orvidapag5.pts".
  CString GetOwnSettingsFileName();
  // The application-data folder's "previewcache\"; in developer mode the
  // temporary folder's "rk5olc\".
  CString GetCacheFolder();
  // What the engine's database checks set their engines up with: the
  // folders above, the language, ExifTool and the plug-in manager.
  CRKPaG::SDatabaseSetup GetDatabaseSetup();

  // The main program's language, folders and settings database: the
  // language, the folder map and the system items (reset first; false, and
  // "en" with nothing else, when its settings database cannot be opened).
  bool LoadOrvida5Settings();
  // True at once when the store has a database open; else opens the own
  // settings database (false with the log's error and the box).
  bool OpenSettingsDB();
  void CloseSettingsDB();

  // The stored run settings into settings (the own settings database must
  // be open), with the system items replacing the stored items of their
  // kinds and the package name set; on the first run (nothing stored) the
  // main program's most recent database joins them. True when run settings
  // were stored.
  bool LoadRunSettings(pag::SRunSettings& settings);
  // Into the own settings database; false when they could not be written.
  bool StoreRunSettings(const pag::SRunSettings& settings);

  CTZLLogfile* GetLog() const { return m_log.get(); }
  CRKFile* GetProtocolFile() const { return m_protocol.get(); }
  const CString& GetLanguage() const { return m_strLanguage; }
  const CString& GetVersionText() const { return m_strVersion; }
  const std::map<CString, CString>& GetFolderMap() const { return m_FolderMap; }
  const pag::SRunSettings& GetAppRunSettings() const { return m_AppRunSettings; }
  bool IsDeveloperMode() const { return m_bDeveloperMode; }
  bool IsLargeScreen() const { return m_bLargeScreen; }
  // The file the command line asks to open (a Windows path), before InitInstance.
  void SetCommandLineFile(const CString& file) { m_strCommandLineFile = file; }
  // The dialog's first page: 1 (restore) for a package on the command line.
  int GetStartPage() const { return m_nStartPage; }
  // The run settings start-up loaded, which the engine works with.
  pag::SRunSettings& GetRunSettings() { return m_RunSettings; }

  // The help context every help request opens.
  static constexpr DWORD kHelpContext = 252707201;
  // Desktops at least this wide get the large tab icons.
  static constexpr int kLargeScreenWidth = 2001;

 private:
  void OpenHelpAtContext();

  // ---- start-up, in its order (OrvidaAppStartup.cpp)
  bool InitialiseFramework();
  bool FindAppDataFolder();
  bool OpenLog();
  bool UseMainProgramsProfile();
  bool ReadMainProgramsSettings();
  bool OpenOwnSettings();
  bool ReadDeveloperMode();
  bool SetLocaleCategories();
  bool EnableControlContainment();
  bool SetHelpFile();
  bool CreateProtocolFile();
  bool WriteTitleAndVersion();
  bool LoadResources();
  bool StartPlugInManager();
  bool SetUpRunSettings();
  bool TakeCommandLinePackage();
  // ----
  // The main dialog on the stack as the main window, run modally on the
  // engine start-up makes for it.
  void RunMainDialog();
  CString GetDevelopmentFolder() const;

  CString m_strVersion;
  std::unique_ptr<CTZLLogfile> m_log;
  CString m_strLanguage = u"en";
  std::unique_ptr<CRKFile> m_protocol;
  std::map<CString, CString> m_FolderMap;
  pag::SRunSettings m_AppRunSettings;
  bool m_bDeveloperMode = false;
  bool m_bLargeScreen = false;
  pag::SRunSettings m_RunSettings;
  // Start-up got as far as the run settings: shutdown stores them.
  bool m_bRunSettingsReady = false;
  CString m_strCommandLineFile;
  int m_nStartPage = 0;
};
