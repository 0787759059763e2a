#pragma once
// VXProcessLauncher opens files with another program as the user would by
// dropping them on that program's shortcut (".lnk"): the files travel as a
// CF_HDROP list in a data object and are dropped, by a simulated drag, on
// the drop target of the shortcut's target. The main program and the drop
// launcher RKPL5 share it (Launch is the main program's, in
// VXProcessLauncherLaunch.cpp); RKPL5 gets its file list from the main program
// through the named mapping and signals the named event below.
//
// A launcher serves one launch on the thread that made it, which has
// initialised COM (CoInitialize); each launch takes a new launcher, since
// the hand-over event is manual-reset and nobody resets it.
//
// Error rule: the operations answer false (or a failed HRESULT) for every
// COM or shell error; they show nothing and log nothing, the caller reports.
#include <string>
#include <vector>

#include "win32/AfxMt.h"
#include "win32/GlobalMemory.h"
#include "win32/ShellDrop.h"
#include "win32/ShellImage.h"
#include "win32/ShellLink.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXProcessLauncher {
 public:
  // The names the main program and RKPL5 share, in the user's session.
  static constexpr const char16_t* kFileListMappingName = u"C4C3571C-56E6-6D91-5715-D89A4B181B1E";
  static constexpr const char16_t* kHandOverEventName = u"QHX4N1073C-31C8-6U63-5232-W92W5Y848D9X";
  // The largest file list RKPL5 takes, in bytes.
  static constexpr DWORD kMaxFileListBytes = 0x4000000;

  // Creates or opens the hand-over event (manual reset, not signalled),
  // finds out whether the process is a 32-bit one on 64-bit Windows
  // (IsWow64Process where the system has it; never here) and gets the
  // shell's desktop folder.
  VXProcessLauncher();
  // Releases the desktop folder and closes the event.
  virtual ~VXProcessLauncher();
  VXProcessLauncher(const VXProcessLauncher&) = delete;
  VXProcessLauncher& operator=(const VXProcessLauncher&) = delete;

  // How long Launch waits for RKPL5 to take the list over.
  static constexpr DWORD kHandOverWait = 60000;

  // Opens the files with the shortcut's program. Without files the
  // shortcut's target is started with the shortcut's own arguments in its
  // working folder; true once it started. With files their DROPFILES block
  // is dropped on the target in this process, or, for a 32-bit process on
  // 64-bit Windows whose view lacks the target, handed to the launcher
  // program (RKPL5 at its full path) through the named mapping of exactly
  // the block's size: true exactly when RKPL5 signalled the event within
  // the wait. Programs start from an argument vector, never a shell.
  bool Launch(const CString& strLauncherPath, const CString& strShortcut, const std::vector<CString>& files);
  // The block's size: the header, each path with its NUL, the closing NUL.
  static DWORD FileListBytes(const std::vector<CString>& files);

  // The next launches take the hand-over route (until set back), and wait
  // so long for the event (0: the usual wait).
  static void ForceHandOverForTesting(bool bForce);
  static void SetHandOverWaitForTesting(DWORD dwMilliseconds);

  // Drops the DROPFILES block (movable global memory, which this call owns
  // and frees in every case) on the target of the shortcut: DragEnter with
  // the left button at (0, 0) allowing copy, move and link, then Drop when
  // the target accepts an effect, else DragLeave. False when there is no
  // desktop folder, the shortcut cannot be loaded or resolved, or its
  // target has no drop target; true once the drag ran.
  bool DropFiles(LPCWSTR lpszShortcut, HGLOBAL hFileList);
  // The drop target of the item of an absolute item-id list, through its
  // parent folder.
  HRESULT GetDropTarget(PCIDLIST_ABSOLUTE pidl, IDropTarget** ppDropTarget);

  HANDLE HandOverEvent() const { return m_evHandOver.m_hObject; }
  bool IsWow64() const { return m_bWow64; }

 private:
  // The shell link of the shortcut file, loaded and resolved quietly; null
  // when it cannot be.
  static _com_ptr_t<IShellLinkW> LoadShortcut(LPCWSTR lpszShortcut);
  bool StartShortcutTarget(const CString& strShortcut);
  bool ShortcutTargetIsVisible(const CString& strShortcut) const;
  bool DropInProcess(const CString& strShortcut, const std::vector<CString>& files, DWORD dwBytes);
  bool HandOver(const CString& strLauncherPath, const CString& strShortcut, const std::vector<CString>& files,
                DWORD dwBytes);

  CEvent m_evHandOver{FALSE, TRUE, kHandOverEventName};
  bool m_bWow64 = false;
  IShellFolderPtr m_pDesktopFolder;
};
