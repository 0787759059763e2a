#pragma once
// MCI playback in its command-message form, as far as the system sends it:
// the "mpegvideo" device over GStreamer's playbin, one pipeline a device.
//
// Devices belong to the process (MCI keeps them per application): an alias
// names one open device until it is closed, and a second MCI_OPEN under an
// alias in use fails with MCIERR_DUPLICATE_ALIAS. The element is a Windows
// path, opened through the platform's path mapping. Times are milliseconds
// (the only time format offered); the volume (MCI_DGV_SETAUDIO_VOLUME,
// MCI_DGV_STATUS_VOLUME) runs from 0 to 1000; modes are MCI's.
//
// Notification: a command with MCI_NOTIFY posts MM_MCINOTIFY (WPARAM the
// result, LPARAM the device id) to the window in dwCallback's low part. A
// command that completes at once notifies at once; MCI_PLAY notifies
// MCI_NOTIFY_SUCCESSFUL when the end of the media is reached (posted from
// the pipeline's own thread), MCI_NOTIFY_ABORTED when MCI_STOP, MCI_CLOSE or
// MCI_SEEK during playback ends it, MCI_NOTIFY_SUPERSEDED when another
// command with MCI_NOTIFY comes first, MCI_NOTIFY_FAILURE on a playback
// error. A paused play keeps its notification: a seek during the pause moves
// the paused position, and MCI_RESUME goes on with the same play.
//
// Video is drawn into the window given by MCI_WINDOW, stretched into the
// destination rectangle of MCI_PUT (the whole client area until one is
// put); without a window frames are dropped at their presentation times.
//
// Sound goes to the system's default output. The environment variable
// ORVIDA_MEDIA_AUDIO_SINK names another GStreamer sink element (tests take
// "fakesink", which discards the sound at its presentation times, so that
// playback takes real time); it is read at each MCI_OPEN. A test may name
// the sink through AudioSinkForTesting instead.
#include "media/MediaExport.h"
#include "ui/WinUser.h"
#include "win32/WinTypes.h"

typedef UINT MCIDEVICEID;
typedef DWORD MCIERROR;

#define MM_MCINOTIFY 0x3B9

// Command messages.
#define MCI_OPEN 0x0803
#define MCI_CLOSE 0x0804
#define MCI_PLAY 0x0806
#define MCI_SEEK 0x0807
#define MCI_STOP 0x0808
#define MCI_PAUSE 0x0809
#define MCI_SET 0x080D
#define MCI_STATUS 0x0814
#define MCI_WINDOW 0x0841
#define MCI_PUT 0x0842
#define MCI_WHERE 0x0843
#define MCI_RESUME 0x0855
#define MCI_SETAUDIO 0x0873

#define MCI_ALL_DEVICE_ID (static_cast<MCIDEVICEID>(-1))

// Flags of every command.
#define MCI_NOTIFY 0x00000001L
#define MCI_WAIT 0x00000002L
#define MCI_FROM 0x00000004L
#define MCI_TO 0x00000008L

// MCI_OPEN.
#define MCI_OPEN_SHAREABLE 0x00000100L
#define MCI_OPEN_ELEMENT 0x00000200L
#define MCI_OPEN_ALIAS 0x00000400L
#define MCI_OPEN_TYPE 0x00002000L

// MCI_SEEK.
#define MCI_SEEK_TO_START 0x00000100L
#define MCI_SEEK_TO_END 0x00000200L

// MCI_STATUS.
#define MCI_STATUS_ITEM 0x00000100L
#define MCI_STATUS_LENGTH 0x00000001L
#define MCI_STATUS_POSITION 0x00000002L
#define MCI_STATUS_MODE 0x00000004L
#define MCI_STATUS_TIME_FORMAT 0x00000006L
#define MCI_STATUS_READY 0x00000007L
#define MCI_DGV_STATUS_VOLUME 0x00004019L

// MCI_SET.
#define MCI_SET_TIME_FORMAT 0x00000400L
#define MCI_FORMAT_MILLISECONDS 0
#define MCI_FORMAT_FRAMES 3

// MCI_SETAUDIO.
#define MCI_DGV_SETAUDIO_ITEM 0x00800000L
#define MCI_DGV_SETAUDIO_VALUE 0x01000000L
#define MCI_DGV_SETAUDIO_VOLUME 0x00004002L

// MCI_WINDOW, MCI_WHERE, MCI_PUT.
#define MCI_DGV_WINDOW_HWND 0x00010000L
#define MCI_DGV_RECT 0x00010000L
#define MCI_DGV_WHERE_SOURCE 0x00020000L
#define MCI_DGV_WHERE_DESTINATION 0x00040000L
#define MCI_DGV_WHERE_MAX 0x00400000L
#define MCI_DGV_PUT_SOURCE 0x00020000L
#define MCI_DGV_PUT_DESTINATION 0x00040000L

// Modes (MCI_STATUS_MODE).
#define MCI_MODE_NOT_READY 524
#define MCI_MODE_STOP 525
#define MCI_MODE_PLAY 526
#define MCI_MODE_RECORD 527
#define MCI_MODE_SEEK 528
#define MCI_MODE_PAUSE 529
#define MCI_MODE_OPEN 530

// MM_MCINOTIFY's WPARAM.
#define MCI_NOTIFY_SUCCESSFUL 0x0001
#define MCI_NOTIFY_SUPERSEDED 0x0002
#define MCI_NOTIFY_ABORTED 0x0004
#define MCI_NOTIFY_FAILURE 0x0008

// Error codes.
#define MCIERR_BASE 256
#define MCIERR_INVALID_DEVICE_ID (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_HARDWARE (MCIERR_BASE + 6)
#define MCIERR_INVALID_DEVICE_NAME (MCIERR_BASE + 7)
#define MCIERR_OUT_OF_MEMORY (MCIERR_BASE + 8)
#define MCIERR_DEVICE_OPEN (MCIERR_BASE + 9)
#define MCIERR_CANNOT_LOAD_DRIVER (MCIERR_BASE + 10)
#define MCIERR_MISSING_PARAMETER (MCIERR_BASE + 17)
#define MCIERR_UNSUPPORTED_FUNCTION (MCIERR_BASE + 18)
#define MCIERR_FILE_NOT_FOUND (MCIERR_BASE + 19)
#define MCIERR_DEVICE_NOT_READY (MCIERR_BASE + 20)
#define MCIERR_INTERNAL (MCIERR_BASE + 21)
#define MCIERR_DRIVER (MCIERR_BASE + 22)
#define MCIERR_CANNOT_USE_ALL (MCIERR_BASE + 23)
#define MCIERR_OUTOFRANGE (MCIERR_BASE + 26)
#define MCIERR_FLAGS_NOT_COMPATIBLE (MCIERR_BASE + 28)
#define MCIERR_DUPLICATE_ALIAS (MCIERR_BASE + 33)
#define MCIERR_BAD_TIME_FORMAT (MCIERR_BASE + 37)
#define MCIERR_INVALID_FILE (MCIERR_BASE + 40)
#define MCIERR_NULL_PARAMETER_BLOCK (MCIERR_BASE + 41)
#define MCIERR_NONAPPLICABLE_FUNCTION (MCIERR_BASE + 46)
#define MCIERR_FILENAME_REQUIRED (MCIERR_BASE + 48)

// Parameter blocks, in their 64-bit Windows layouts.
typedef struct tagMCI_GENERIC_PARMS {
  DWORD_PTR dwCallback;
} MCI_GENERIC_PARMS, *LPMCI_GENERIC_PARMS;

typedef struct tagMCI_OPEN_PARMSW {
  DWORD_PTR dwCallback;
  MCIDEVICEID wDeviceID;
  LPCWSTR lpstrDeviceType;
  LPCWSTR lpstrElementName;
  LPCWSTR lpstrAlias;
} MCI_OPEN_PARMSW, *LPMCI_OPEN_PARMSW;

typedef struct tagMCI_PLAY_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwFrom;
  DWORD dwTo;
} MCI_PLAY_PARMS, *LPMCI_PLAY_PARMS;

typedef struct tagMCI_SEEK_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwTo;
} MCI_SEEK_PARMS, *LPMCI_SEEK_PARMS;

typedef struct tagMCI_STATUS_PARMS {
  DWORD_PTR dwCallback;
  DWORD_PTR dwReturn;
  DWORD dwItem;
  DWORD dwTrack;
} MCI_STATUS_PARMS, *LPMCI_STATUS_PARMS;

typedef struct tagMCI_SET_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwTimeFormat;
  DWORD dwAudio;
} MCI_SET_PARMS, *LPMCI_SET_PARMS;

typedef struct tagMCI_DGV_SETAUDIO_PARMSW {
  DWORD_PTR dwCallback;
  DWORD dwItem;
  DWORD dwValue;
  DWORD dwOver;
  LPWSTR lpstrAlgorithm;
  LPWSTR lpstrQuality;
} MCI_DGV_SETAUDIO_PARMSW, *LPMCI_DGV_SETAUDIO_PARMSW;

typedef struct tagMCI_DGV_WINDOW_PARMSW {
  DWORD_PTR dwCallback;
  HWND hWnd;
  UINT nCmdShow;
  LPWSTR lpstrText;
} MCI_DGV_WINDOW_PARMSW, *LPMCI_DGV_WINDOW_PARMSW;

// MCI's rectangles are left, top, width and height (right and bottom hold
// the width and height).
typedef struct tagMCI_DGV_RECT_PARMS {
  DWORD_PTR dwCallback;
  RECT rc;
} MCI_DGV_RECT_PARMS, *LPMCI_DGV_RECT_PARMS;
typedef MCI_DGV_RECT_PARMS MCI_DGV_PUT_PARMS;
typedef MCI_DGV_RECT_PARMS MCI_DGV_WHERE_PARMS;

static_assert(sizeof(MCI_OPEN_PARMSW) == 40 && sizeof(MCI_STATUS_PARMS) == 24 && sizeof(MCI_DGV_RECT_PARMS) == 24);

// 0 on success, else an MCIERR_ code. dwParam is the command's parameter
// block (it may be null only for commands that need nothing from it).
MEDIAP_API MCIERROR mciSendCommandW(MCIDEVICEID IDDevice, UINT uMsg, DWORD_PTR fdwCommand, DWORD_PTR dwParam);
// The id of the open device of that alias (compared without regard to
// case), or 0.
MEDIAP_API MCIDEVICEID mciGetDeviceIDW(LPCWSTR pszDevice);
// MCI's text of an error code, cut to cchErrorText characters with the
// terminator; FALSE (and an empty text) for a code MCI does not know.
MEDIAP_API BOOL mciGetErrorStringW(MCIERROR mcierr, LPWSTR pszText, UINT cchText);

namespace plat::media {
// Tests whose environment is fixed before their threads run: the sink
// element the sound of every MCI_OPEN from now on goes to, in place of
// ORVIDA_MEDIA_AUDIO_SINK, until the scope ends.
class MEDIAP_API AudioSinkForTesting {
 public:
  explicit AudioSinkForTesting(const char* element);
  ~AudioSinkForTesting();
  AudioSinkForTesting(const AudioSinkForTesting&) = delete;
  AudioSinkForTesting& operator=(const AudioSinkForTesting&) = delete;
};
}  // namespace plat::media
