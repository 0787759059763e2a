#pragma once
// The application object and its profile, the program's own settings file.
// The profile is an INI file, $XDG_CONFIG_HOME/orvida/orvida5.ini
// (~/.config/orvida/orvida5.ini when the variable is unset), read afresh
// whenever it changed on disk and written through on every change, aside and
// renamed into place, so the file is always whole and two application
// objects (or two processes) see each other's values. Sections and entries
// are found without regard to case, as in Windows INI files. Values are
// stored in the key file's escaped form (backslashes doubled, line breaks as
// "\n"), so every text comes back exactly; a value written by hand that is
// not valid escaped text is read as it stands. Comments begin with "#".
//
// Thread-safe: several threads may read and write one object's profile.
//
// The profile's name chooses its file: "Orvida\5", the main program's, is
// orvida5.ini, which the converter and pack-and-go share with it; another
// name is a file of its own beside it, the name lower-cased without its
// backslashes ("VXDebug\5": vxdebug5.ini). The registry key is kept as the
// application's key; the folder stays the one above.
//
// The application object is the thread object (CWinThread) of the thread
// that makes it: its Run is that thread's message loop, and PostQuitMessage
// ends it with the quit code.
#include <memory>

#include "win32/Afx.h"
#include "win32/Export.h"
#include "win32/RecentFileList.h"
#include "win32/WinThread.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CCommandLineInfo;

// ---- help commands and MFC's help context bases
#define HELP_CONTEXT 0x0001L
#define HELP_QUIT 0x0002L
#define HELP_CONTENTS 0x0003L
#define HELP_FINDER 0x000BL
#define HID_BASE_COMMAND 0x00010000UL
#define HID_BASE_RESOURCE 0x00020000UL
#define HID_BASE_PROMPT 0x00030000UL
#define HID_BASE_NCAREAS 0x00050000UL
#define HID_BASE_CONTROL 0x00060000UL
#define HID_BASE_DISPATCH 0x00070000UL
// ----

class WIN32P_API CWinApp : public CWinThread {
 public:
  // The first application object alive becomes the one AfxGetApp returns.
  CWinApp();
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // ---- start-up of a library's application object
  // What a derived application does once its library is loaded; TRUE.
  virtual BOOL InitInstance();
  // ----

  // The entry's text, or lpszDefault (empty when null) when the section or
  // the entry is missing or the file cannot be read.
  CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
  // A null lpszValue removes the entry, a null lpszEntry the whole section.
  // FALSE with the last error set when the file cannot be written (the file
  // is then unchanged), for a name the file cannot hold (an empty section or
  // entry, "[", "]" or "=" in it, line breaks, spaces at either end:
  // ERROR_INVALID_PARAMETER), or when the file on disk is not an INI file
  // that can be read (ERROR_INVALID_DATA: it is left alone rather than
  // replaced).
  BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
  // The entry read as a decimal number with an optional sign (leading blanks
  // skipped, reading stops at the first other character; not a number: 0),
  // or nDefault when the entry is missing or empty.
  UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
  // Written as signed decimal text.
  BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
  // *ppData receives a new BYTE[] the caller deletes with delete[], *pBytes
  // its size. FALSE (with *ppData null and *pBytes 0) when the entry is
  // missing, empty or not in the binary form. The form is MFC's for INI
  // files: two letters a byte, low nibble first, each 'A' + the nibble.
  BOOL GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
  BOOL WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes);

  // ---- help
  // The help a window asks for (WM_COMMANDHELP): WinHelpInternal maps the
  // context and calls WinHelp, or HtmlHelp once EnableHtmlHelp was called;
  // both open nothing here: a program that has help overrides them.
  virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);
  virtual void WinHelpInternal(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);
  // ----

  // ---- the application's name and the help of its prompts
  // The title message boxes of the application carry (AfxMessageBox); null:
  // the program's file name without its extension.
  LPCTSTR m_pszAppName = nullptr;
  // The help context of the prompt that shows now (HID_BASE_PROMPT + its
  // id), 0 while none shows.
  DWORD m_dwPromptContext = 0;
  // ----

  // ---- the registry key, the profile's name and the help file
  // MFC's SetRegistryKey: keeps the key (m_pszRegistryKey) and makes the
  // application's name the profile's name, as MFC does.
  void SetRegistryKey(LPCTSTR lpszRegistryKey);
  // Names the profile (m_pszProfileName) and points it at that name's file
  // (see the top); a name that leaves no letter or digit keeps the file.
  void SetProfileName(LPCTSTR lpszProfileName);
  // Help goes to HtmlHelp rather than WinHelp (m_eHelpType).
  void EnableHtmlHelp();
  // The help of a window or a command in HTML Help's commands; here it opens
  // nothing. A program with help overrides it, as it overrides WinHelp.
  virtual void HtmlHelp(DWORD_PTR dwData, UINT nCmd = 0x000F);
  enum AFX_HELP_TYPE { afxWinHelp = 0, afxHTMLHelp = 1 };
  AFX_HELP_TYPE m_eHelpType = afxWinHelp;
  // Read through these: the object keeps the texts.
  LPCTSTR m_pszRegistryKey = nullptr;
  LPCTSTR m_pszProfileName = nullptr;
  // The help file's path; the program sets it (SetHelpFilePath).
  LPCTSTR m_pszHelpFilePath = nullptr;
  void SetHelpFilePath(LPCTSTR lpszPath);
  // ----

  // ---- the recent-file list
  // Makes the recent-file list of nMaxMRU places (none for 0) in the
  // profile's section "Recent File List", entries "File1" to "File<n>",
  // and reads it; MFC's standard profile settings.
  void LoadStdProfileSettings(UINT nMaxMRU = 4);
  // Null until LoadStdProfileSettings made it.
  std::unique_ptr<CRecentFileList> m_pRecentFileList;
  // The recent-file list back into the profile, then the thread's exit code.
  int ExitInstance() override;
  // ----

  // Hands each parameter of the process's argument vector to rCmdInfo's
  // ParseParam (CommandLineInfo.h).
  void ParseCommandLine(CCommandLineInfo& rCmdInfo);

  // Points this object's profile at another file (a Windows path).
  void SetProfilePathForTesting(LPCTSTR lpszPath);

 private:
  struct Profile;
  std::unique_ptr<Profile> m_profile;
  CString m_registryKey, m_profileName, m_helpFilePath;
};

// The application object, or null when none is alive.
WIN32P_API CWinApp* AfxGetApp();

// OLE needs no start here (platform/com's objects work on every thread): TRUE.
WIN32P_API BOOL AfxOleInit();
// Dialogs host no ActiveX controls here: accepted, nothing to do.
WIN32P_API void AfxEnableControlContainer();
