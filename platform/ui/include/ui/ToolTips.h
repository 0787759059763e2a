#pragma once
// The tool-tip control's numbers and records as Windows defines them
// ("tooltips_class32"; CToolTipCtrl is in ui/ToolTipCtrl.h).
//
// A tip control keeps tools: a rectangle of a window's client area (or a
// whole window, TTF_IDISHWND: uId is that window) with a text, a string
// resource (hinst and MAKEINTRESOURCE(id) as lpszText) or
// LPSTR_TEXTCALLBACKW, which asks the tool's window TTN_GETDISPINFOW
// (TTN_NEEDTEXTW) through WM_NOTIFY each time the tip shows. The tip learns
// where the pointer is from the mouse messages its owner relays to it
// (TTM_RELAYEVENT, the message's window and client point): resting on a tool
// for the initial delay shows the tip below the pointer, moving onto another
// tool within the reshow delay of a tip shows the next one after the reshow
// delay, and the tip hides after the autopop delay, when the pointer leaves
// the tool (also when it leaves the window without another relayed move) and
// on any button; after a button or TTM_POP the same tool shows again only
// once the pointer has left it. The tip window is a top-level window of its
// own (WS_POPUP, topmost, not activated, the pointer passing through it)
// that paints itself through the drawing layer.
//
// Not here: tracking tips (TTF_TRACK), subclassing (TTF_SUBCLASS: relay the
// messages instead), tips that wait for their window to be active (every
// tip shows as with TTS_ALWAYSTIP), titles and balloons of the control itself (the
// toolkit's tips, ui/XTPToolTip.h, have them), TTN_SHOW and TTN_POP.
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

#define TOOLTIPS_CLASSW u"tooltips_class32"

#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
#define TTS_NOANIMATE 0x10
#define TTS_NOFADE 0x20
#define TTS_BALLOON 0x40

#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_RTLREADING 0x0004
#define TTF_SUBCLASS 0x0010
#define TTF_TRANSPARENT 0x0100
#define TTF_ALWAYSTIP TTF_TRANSPARENT
#define TTF_NOTBUTTON 0x0200

// TTM_SETDELAYTIME's wParam; its lParam's low word is the time in
// milliseconds as a signed 16-bit number, as on Windows (-1, or any
// negative: the default; so at most 32767 ms). TTDT_AUTOMATIC sets the initial delay to
// the time, the autopop delay to ten times and the reshow delay to a fifth
// of it.
#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3
// Windows' defaults (the double-click time's ones).
#define TTDT_DEFAULT_INITIAL 500
#define TTDT_DEFAULT_AUTOPOP 5000
#define TTDT_DEFAULT_RESHOW 100

#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
// lParam: the MSG (its window, message and client point in lParam).
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
// lParam: a POINT on the screen; the answer is WindowFromPoint's.
#define TTM_WINDOWFROMPOINT (WM_USER + 16)
#define TTM_SETTIPBKCOLOR (WM_USER + 19)
#define TTM_SETTIPTEXTCOLOR (WM_USER + 20)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_GETTIPBKCOLOR (WM_USER + 22)
#define TTM_GETTIPTEXTCOLOR (WM_USER + 23)
// lParam: the width at which texts wrap, -1 (the default) for none; the
// answer is the previous width.
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
// lParam: a RECT of the space between the frame and the text on each side.
#define TTM_SETMARGIN (WM_USER + 26)
#define TTM_GETMARGIN (WM_USER + 27)
#define TTM_POP (WM_USER + 28)
// The shown tip measures and paints its text again.
#define TTM_UPDATE (WM_USER + 29)
#define TTM_ADDTOOLW (WM_USER + 50)
#define TTM_DELTOOLW (WM_USER + 51)
#define TTM_NEWTOOLRECTW (WM_USER + 52)
#define TTM_UPDATETIPTEXTW (WM_USER + 57)
// TRUE while a tip shows, the shown tool's fields (no text) in the
// TOOLINFOW of lParam when given.
#define TTM_GETCURRENTTOOLW (WM_USER + 59)

#define TTN_FIRST (0U - 520U)
#define TTN_GETDISPINFOW (TTN_FIRST - 10)
#define TTN_NEEDTEXTW TTN_GETDISPINFOW
#define TTN_GETDISPINFO TTN_GETDISPINFOW
#define TTN_NEEDTEXT TTN_NEEDTEXTW

#define LPSTR_TEXTCALLBACKW (reinterpret_cast<LPWSTR>(static_cast<intptr_t>(-1)))
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKW

typedef struct tagTOOLINFOW {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPWSTR lpszText;
  LPARAM lParam;
  void* lpReserved;
} TOOLINFOW, *LPTOOLINFOW, TTTOOLINFOW;
typedef TOOLINFOW TOOLINFO;
typedef LPTOOLINFOW LPTOOLINFO;

// TTN_GETDISPINFOW: the tool's window answers with a text in szText, a
// string of its own in lpszText (it stays valid until the tip has taken
// it), or a string resource (hinst and MAKEINTRESOURCE(id) in lpszText).
typedef struct tagNMTTDISPINFOW {
  NMHDR hdr;
  LPWSTR lpszText;
  WCHAR szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
} NMTTDISPINFOW, *LPNMTTDISPINFOW, TOOLTIPTEXTW;
typedef NMTTDISPINFOW NMTTDISPINFO;
typedef NMTTDISPINFOW TOOLTIPTEXT;
