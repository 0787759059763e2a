#pragma once
// Plays one audio or video file at a time through MCI (the "mpegvideo"
// device under the alias "VXMCIDEV"), optionally into a video window, and
// tells an owner window when playback has run to its end: the registered
// message "VXMCINotifyWndMsg" (REGMSG) with WPARAM 0 and LPARAM 0.
// Everything runs on the user-interface thread that made the object; MCI's
// notices come through the notify window's message queue.
#include "plugincore/VXPICoreExport.h"
#include "ui/AfxWin.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CTZLLogfile;
class VXMCI;

// An invisible child of the thread's main window that hands MCI's
// notification (MM_MCINOTIFY) to its VXMCI.
class VXPICORE_API VXMCINotifyWnd : public CWnd {
 public:
  explicit VXMCINotifyWnd(VXMCI* owner) : m_pOwner(owner) {}

 protected:
  LRESULT OnMCINotify(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  VXMCI* m_pOwner;
};

class VXPICORE_API VXMCI : public CObject {
 public:
  // The id of the registered message "VXMCINotifyWndMsg".
  static const UINT REGMSG;

  // Keeps the (not owned) log, owner and video window; makes the notify window.
  VXMCI(CTZLLogfile* log, CWnd* owner, CWnd* videoWindow);
  ~VXMCI() override;
  VXMCI(const VXMCI&) = delete;
  VXMCI& operator=(const VXMCI&) = delete;

  // An end of playback (MCI_NOTIFY_SUCCESSFUL while playing) tells the owner.
  virtual LRESULT OnMCINotify(WPARAM wParam, LPARAM lParam);

  bool Open(const CString& file);
  // True when nothing was open.
  bool Close();
  bool Play();
  // True when there was nothing to stop.
  bool Stop();
  // The paused flag.
  bool Pause();
  // Not paused: true at once, without a command.
  bool Resume();
  // Goes on playing from there when playing and not paused.
  bool Seek(DWORD ms);
  bool SeekToBegin();
  bool SeekToEnd();
  // Each output is 0 unless the query succeeds.
  bool GetLength(DWORD& ms);
  bool GetPosition(DWORD& ms);
  bool GetStatus(DWORD& mode);
  bool GetVolume(DWORD& value);
  bool GetTimeFormat(DWORD& format);
  bool SetTimeFormat(DWORD format);
  // Stored for the next Play; applied at once when a file is open. True when not open.
  bool SetVolume(DWORD value);
  // Fits the video's own size into the rectangle, centred, keeping its
  // aspect ratio; false without a native size.
  bool SetRect(const CRect& rect);
  static void CloseAllDevices();

  CString GetLastErrorMsg() const { return m_strLastError; }
  bool IsOpen() const { return m_bOpen; }
  bool IsPlaying() const { return m_bPlaying; }
  bool IsPaused() const { return m_bPaused; }
  DWORD Volume() const { return m_dwVolume; }
  CString FileName() const { return m_strFileName; }
  CSize OriginalSize() const { return m_szNative; }
  DWORD LastErrorForTesting() const { return m_dwLastError; }
  HWND NotifyWindowForTesting() const { return m_pNotifyWnd ? m_pNotifyWnd->GetSafeHwnd() : nullptr; }

 protected:
  // Stores the code; a failure's MCI text becomes the last error text and
  // is logged as a warning. True for 0.
  bool CheckError(DWORD code);

 private:
  bool Status(DWORD item, DWORD& value);
  bool SeekWith(DWORD flags, DWORD ms);
  void LogException();

  CTZLLogfile* m_pLog;
  CWnd* m_pOwnerWnd;
  DWORD m_dwLastError = 0;
  CString m_strLastError;
  CString m_strFileName;
  bool m_bOpen = false;
  bool m_bPlaying = false;
  bool m_bPaused = false;
  UINT m_wDeviceID = 0;
  VXMCINotifyWnd* m_pNotifyWnd = nullptr;
  CWnd* m_pVideoWnd;
  DWORD m_dwVolume = 1000;
  CSize m_szNative{0, 0};
};
