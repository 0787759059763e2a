#pragma once
// The converter's application object: it waits while the main program runs
// (their running-instance mutex), uses the main program's installation (its
// application-data folder, profile and settings database, its plug-in
// folder and ExifTool), keeps one log per run with the previous one beside
// it, and makes the plug-in manager and the one engine the conversion run
// works through. Every class of the converter logs through the log that
// this object owns and reaches the engine through it (Current()).
//
// Everything here runs on the main thread. InitInstance always answers
// FALSE, so that the frame calls ExitInstance and the process ends; a stop
// in any step of start-up goes straight to shutdown.
//
// Error rule: start-up steps answer false to stop start-up, having shown the
// box and logged the reason their failure has; the folder getters answer an
// empty text when the folder cannot be had.
#include <memory>

#include "win32/WinApp.h"
#include "win32/WinString.h"

class CRKEngine5;
class CTZLLogfile;
class VXFileSystem;

class COrvidaApp : public CWinApp {
 public:
  COrvidaApp();
  // Deletes the engine, the file system and the log, in this order.
  ~COrvidaApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  // Help: whatever is asked for, the help file at the converter's context.
  void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT) override;
  void HtmlHelp(DWORD_PTR dwData, UINT nCmd = 0x000F) override;

  // The shared application-data folder of the main program; when it does
  // not exist the error box and the log's error, and an empty text.
  CString GetAppDataFolder();
  CString GetConfigFolder();
  CString GetResourceFolder();
  // The program file's drive and folder.
  CString GetProgramFolder() const;
  // The profile's "SettingsDBFileName" unless empty, else the config folder's "orvida5.pts".
  CString GetSettingsFileName();

  // The program file's version by the rule of every version the converter
  // shows; false when its version resource cannot be read.
  bool GetProgramVersion(DWORD& first, DWORD& second, DWORD& third) const;

  // Options 10 (config folder), 30 ("en"), 140 (ExifTool) and, only while
  // it is empty, 1100 (the cache folder).
  void SetEngineOptions(CRKEngine5& engine);

  CTZLLogfile* GetLog() const { return m_log.get(); }
  CRKEngine5* GetEngine() const { return m_engine.get(); }
  VXFileSystem* GetFileSystem() const { return m_fileSystem.get(); }
  bool IsDeveloperMode() const { return m_developerMode; }
  const CString& GetExifToolPath() const { return m_exifToolPath; }

  // The application object of this process, null when there is none.
  static COrvidaApp* Current();

  // The help context every help request opens.
  static constexpr DWORD kHelpContext = 0x0F100180;

 private:
  // ---- start-up, in its order (OrvidaAppStartup.cpp)
  bool WaitForMainProgram();
  bool InitialiseFramework();
  bool UseMainProgramsProfile();
  bool SetLocaleCategories();
  bool EnableControlContainment();
  bool CreateFileSystem();
  bool FindAppDataFolder();
  bool ReadDeveloperMode();
  bool SetHelpFile();
  bool OpenLog();
  bool LogTitleAndVersion();
  bool OpenSettings();
  bool StartPlugInManager();
  bool BuildExifToolPath();
  bool CreateEngine();
  // ----

  CString GetDevelopmentFolder() const;
  CString GetPlugInFolder() const;
  CString GetCacheFolder();
  void OpenHelpAtContext();

  // Declared in the order opposite to their deletion.
  std::unique_ptr<CTZLLogfile> m_log;
  std::unique_ptr<VXFileSystem> m_fileSystem;
  std::unique_ptr<CRKEngine5> m_engine;
  bool m_developerMode = false;
  CString m_exifToolPath;
};
