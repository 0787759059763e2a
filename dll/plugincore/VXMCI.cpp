/*
 * Drives one MCI device through mciSendCommandW and keeps flags for open, playing and paused
 * beside it. Open must succeed before the other commands reach the device; Play then starts
 * playback and returns at once, and the end arrives later as MM_MCINOTIFY through the notify
 * window. OnMCINotify turns that into a posted REGMSG for the owner. Command results pass through
 * CheckError, which keeps the last code and text, and exceptions are logged instead of leaving the
 * methods that send commands.
 */
#include "plugincore/VXMCI.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "media/Mmsystem.h"
#include "win32/MulDiv.h"

// Windows gives the same id for the same text throughout a session, so a receiver may use REGMSG
// or register the text itself.
const UINT VXMCI::REGMSG = RegisterWindowMessageW(u"VXMCINotifyWndMsg");

namespace {
const char16_t kVXMCIAlias[] = u"VXMCIDEV";
}

// ---- VXMCINotifyWnd

BEGIN_MESSAGE_MAP(VXMCINotifyWnd, CWnd)
  ON_MESSAGE(MM_MCINOTIFY, OnMCINotify)
END_MESSAGE_MAP()

LRESULT VXMCINotifyWnd::OnMCINotify(WPARAM wParam, LPARAM lParam) {
  return m_pOwner ? m_pOwner->OnMCINotify(wParam, lParam) : 0;
}

// ---- VXMCI

VXMCI::VXMCI(CTZLLogfile* log, CWnd* owner, CWnd* videoWindow)
    : m_pLog(log), m_pOwnerWnd(owner), m_pNotifyWnd(new VXMCINotifyWnd(this)), m_pVideoWnd(videoWindow) {
  // A thread without a main window gets a hidden top-level notify window.
  CWnd* main = AfxGetMainWnd();
  // Style and parent are chosen by one test because a WS_CHILD window cannot be created without a
  // parent.
  const bool child = main && main->GetSafeHwnd();
  m_pNotifyWnd->Create(nullptr, u"", child ? WS_CHILD : 0, CRect(0, 0, 0, 0), child ? main : nullptr, 1000);
}

VXMCI::~VXMCI() {
  // The device is closed while the notify window still exists, since Play gave MCI that window's
  // handle for its notice.
  Close();
  m_pNotifyWnd->DestroyWindow();
  delete m_pNotifyWnd;
}

void VXMCI::LogException() {
  if (m_pLog) m_pLog->AddCurrentException(__LINE__, RK_SOURCE_FILE, u"...");
}

bool VXMCI::CheckError(DWORD code) {
  // Success overwrites the code and empties the text, so both describe the latest command, not the
  // latest failure. Read them before sending another command.
  m_dwLastError = code;
  if (code == 0) {
    m_strLastError.Empty();
    return true;
  }
  char16_t text[1024] = {};
  mciGetErrorStringW(code, text, 1024);
  m_strLastError = text;
  if (m_pLog) {
    CString line(u"VXMCI: ");
    line += m_strLastError;
    m_pLog->AddWarning(line.GetString(), 0, __LINE__, RK_SOURCE_FILE);
  }
  return false;
}

bool VXMCI::Open(const CString& file) {
  try {
    // The alias is fixed and can name one open device at a time, so the former file has to be
    // closed before the next is opened.
    Close();
    MCI_OPEN_PARMSW open{};
    open.lpstrDeviceType = u"mpegvideo";
    open.lpstrElementName = file.GetString();
    open.lpstrAlias = kVXMCIAlias;
    m_bOpen = CheckError(mciSendCommandW(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_OPEN_ALIAS,
                                         reinterpret_cast<DWORD_PTR>(&open)));
    if (m_bOpen) {
      m_strFileName = file;
      m_wDeviceID = open.wDeviceID;
      if (m_pVideoWnd && m_pVideoWnd->GetSafeHwnd()) {
        // Failures from here on do not undo the open: m_bOpen is already set and remains the
        // result, so a file whose video part cannot be set up still counts as open.
        MCI_DGV_WINDOW_PARMSW window{};
        window.hWnd = m_pVideoWnd->GetSafeHwnd();
        CheckError(mciSendCommandW(m_wDeviceID, MCI_WINDOW, MCI_DGV_WINDOW_HWND | MCI_WAIT,
                                   reinterpret_cast<DWORD_PTR>(&window)));
        SetTimeFormat(MCI_FORMAT_MILLISECONDS);
        MCI_DGV_RECT_PARMS where{};
        if (CheckError(mciSendCommandW(m_wDeviceID, MCI_WHERE, MCI_DGV_WHERE_SOURCE | MCI_DGV_WHERE_MAX | MCI_WAIT,
                                       reinterpret_cast<DWORD_PTR>(&where))))
          m_szNative = CSize(where.rc.right, where.rc.bottom);  // MCI's rectangle: width and height
        else
          m_szNative = CSize(0, 0);
      }
    }
  } catch (...) {
    LogException();
  }
  return m_bOpen;
}

bool VXMCI::Close() {
  bool result = true;
  try {
    if (m_bOpen) {
      // Stop also clears m_bPlaying, so a notice still waiting in the queue finds nothing playing
      // and is not passed to the owner.
      if (m_bPlaying) Stop();
      MCI_GENERIC_PARMS close{};
      result = CheckError(mciSendCommandW(m_wDeviceID, MCI_CLOSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&close)));
    }
  } catch (...) {
    LogException();
  }
  // The state is reset even when MCI_CLOSE failed; the failure shows only in the result and the
  // last error.
  m_bOpen = m_bPlaying = m_bPaused = false;
  m_wDeviceID = 0;
  m_strFileName.Empty();
  return result;
}

bool VXMCI::Play() {
  try {
    if (!m_bOpen) return m_bPlaying;
    MCI_PLAY_PARMS play{};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(m_pNotifyWnd->GetSafeHwnd());
    // MCI_NOTIFY without MCI_WAIT lets the call return while the file plays. No start position is
    // given, so playback goes on from the current one, which SeekWith relies on.
    m_bPlaying = CheckError(mciSendCommandW(m_wDeviceID, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play)));
    if (m_bPlaying) {
      // The volume may have been set before a file was open, when it could only be stored; this
      // brings it to the device.
      SetVolume(m_dwVolume);
      m_bPaused = false;
      if (m_pVideoWnd && m_pVideoWnd->GetSafeHwnd()) {
        CRect client;
        m_pVideoWnd->GetClientRect(&client);
        SetRect(client);
      }
    }
  } catch (...) {
    LogException();
  }
  return m_bPlaying;
}

bool VXMCI::Stop() {
  bool result = true;
  try {
    if (m_bOpen && m_bPlaying) {
      MCI_GENERIC_PARMS stop{};
      result = CheckError(mciSendCommandW(m_wDeviceID, MCI_STOP, 0, reinterpret_cast<DWORD_PTR>(&stop)));
      m_bPlaying = m_bPaused = false;
    }
  } catch (...) {
    LogException();
  }
  return result;
}

bool VXMCI::Pause() {
  try {
    if (m_bOpen && m_bPlaying && !m_bPaused) {
      MCI_GENERIC_PARMS pause{};
      // The flag follows the command's result, so a failed pause leaves it false. Calling Pause
      // again while paused sends nothing and returns true.
      m_bPaused = CheckError(mciSendCommandW(m_wDeviceID, MCI_PAUSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&pause)));
    }
  } catch (...) {
    LogException();
  }
  return m_bPaused;
}

bool VXMCI::Resume() {
  try {
    if (m_bOpen && m_bPlaying && m_bPaused) {
      MCI_GENERIC_PARMS resume{};
      // A failed resume keeps the paused flag set, and the method then returns false.
      m_bPaused =
          !CheckError(mciSendCommandW(m_wDeviceID, MCI_RESUME, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&resume)));
    }
  } catch (...) {
    LogException();
  }
  return !m_bPaused;
}

bool VXMCI::SeekWith(DWORD flags, DWORD ms) {
  bool result = false;
  try {
    if (!m_bOpen) return false;
    MCI_SEEK_PARMS seek{};
    seek.dwTo = ms;
    result = CheckError(mciSendCommandW(m_wDeviceID, MCI_SEEK, flags | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&seek)));
    // Seeking interrupts playback, so it is started again from the new position with a new notice
    // request. The earlier request does not end as MCI_NOTIFY_SUCCESSFUL, so OnMCINotify does not
    // take the seek for the end of the file. While paused, nothing is restarted.
    if (m_bPlaying && !m_bPaused) Play();
  } catch (...) {
    LogException();
  }
  return result;
}

bool VXMCI::Seek(DWORD ms) { return SeekWith(MCI_TO, ms); }
bool VXMCI::SeekToBegin() { return SeekWith(MCI_SEEK_TO_START, 0); }
bool VXMCI::SeekToEnd() { return SeekWith(MCI_SEEK_TO_END, 0); }

bool VXMCI::Status(DWORD item, DWORD& value) {
  value = 0;
  bool result = false;
  try {
    if (!m_bOpen) return false;
    MCI_STATUS_PARMS status{};
    status.dwItem = item;
    result = CheckError(
        mciSendCommandW(m_wDeviceID, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&status)));
    if (result) value = static_cast<DWORD>(status.dwReturn);
  } catch (...) {
    LogException();
  }
  return result;
}

bool VXMCI::GetLength(DWORD& ms) { return Status(MCI_STATUS_LENGTH, ms); }
bool VXMCI::GetPosition(DWORD& ms) { return Status(MCI_STATUS_POSITION, ms); }
bool VXMCI::GetStatus(DWORD& mode) { return Status(MCI_STATUS_MODE, mode); }
bool VXMCI::GetVolume(DWORD& value) { return Status(MCI_DGV_STATUS_VOLUME, value); }
bool VXMCI::GetTimeFormat(DWORD& format) { return Status(MCI_STATUS_TIME_FORMAT, format); }

bool VXMCI::SetTimeFormat(DWORD format) {
  bool result = false;
  try {
    if (!m_bOpen) return false;
    MCI_SET_PARMS set{};
    set.dwTimeFormat = format;
    result = CheckError(
        mciSendCommandW(m_wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&set)));
  } catch (...) {
    LogException();
  }
  return result;
}

bool VXMCI::SetVolume(DWORD value) {
  bool result = true;
  try {
    m_dwVolume = value;
    if (!m_bOpen) return true;
    MCI_DGV_SETAUDIO_PARMSW audio{};
    audio.dwItem = MCI_DGV_SETAUDIO_VOLUME;
    audio.dwValue = value;
    result = CheckError(mciSendCommandW(m_wDeviceID, MCI_SETAUDIO,
                                        MCI_DGV_SETAUDIO_ITEM | MCI_DGV_SETAUDIO_VALUE | MCI_WAIT,
                                        reinterpret_cast<DWORD_PTR>(&audio)));
    if (result) GetVolume(m_dwVolume);
  } catch (...) {
    LogException();
  }
  return result;
}

bool VXMCI::SetRect(const CRect& rect) {
  // A size of zero means that no video size is known; the test also keeps zero out of the
  // divisions below.
  if (m_szNative.cx < 1 || m_szNative.cy < 1) return false;
  bool result = false;
  try {
    const int W = rect.Width(), H = rect.Height();
    const int w = m_szNative.cx, h = m_szNative.cy;
    int width = W, height = H;
    // Full width is tried first. A 640x480 video in an 800x400 area would need a height of 600, so
    // the height stays 400 and the width becomes 533. In a 400x400 area the height needed is 300,
    // so the full width is kept.
    if (MulDiv(W, h, w) >= H)
      width = MulDiv(H, w, h);
    else
      height = MulDiv(W, h, w);
    MCI_DGV_PUT_PARMS put{};
    // MCI reads right and bottom as width and height, not as coordinates. The 533x400 case in an
    // area at 0,0 gives 133, 0, 533, 400.
    put.rc = RECT{rect.left + (W - width) / 2, rect.top + (H - height) / 2, width, height};
    result = CheckError(mciSendCommandW(m_wDeviceID, MCI_PUT, MCI_DGV_PUT_DESTINATION | MCI_DGV_RECT | MCI_WAIT,
                                        reinterpret_cast<DWORD_PTR>(&put)));
  } catch (...) {
    LogException();
  }
  return result;
}

LRESULT VXMCI::OnMCINotify(WPARAM wParam, LPARAM) {
  // Aborted and superseded requests carry other codes and are ignored. Clearing m_bPlaying first
  // means one end of playback gives one message. It is posted, not sent, so the owner handles it
  // after this handler has returned and may then open or close a file.
  if (wParam == MCI_NOTIFY_SUCCESSFUL && m_bPlaying) {
    m_bPlaying = false;
    if (m_pOwnerWnd && m_pOwnerWnd->GetSafeHwnd()) m_pOwnerWnd->PostMessage(REGMSG, 0, 0);
  }
  return 0;
}

void VXMCI::CloseAllDevices() {
  try {
    // This goes to MCI directly and changes no object's flags, so a VXMCI with an open file still
    // reports it as open.
    mciSendCommandW(MCI_ALL_DEVICE_ID, MCI_CLOSE, MCI_WAIT, 0);
  } catch (...) {
  }
}
