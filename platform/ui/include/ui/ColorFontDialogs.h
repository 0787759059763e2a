#pragma once
// The colour and font dialogs of Win32 (ChooseColorW, ChooseFontW) over
// the toolkit's widgets-based QColorDialog and QFontDialog (never the
// desktop's native ones), in the GUI library orvuiqt, on the GUI thread.
//
// ChooseColorW starts at rgbResult with CC_RGBINIT (else black) and the 16
// custom colours of lpCustColors, and hands back the colour chosen and the
// custom colours as the user left them. The toolkit's dialog always shows
// its whole page, so CC_FULLOPEN changes nothing and CC_PREVENTFULLOPEN is
// not kept.
//
// ChooseFontW starts at *lpLogFont with CF_INITTOLOGFONTSTRUCT and answers
// the font chosen there: face, height (at 96 dpi, negative: the character
// height), weight, italic, and with CF_EFFECTS underline and strike-out;
// iPointSize in tenths of a point. The toolkit's font dialog has no colour:
// rgbColors stays as it was given.
//
// Error rule: FALSE for a cancel or a close (CommDlgExtendedError 0, the
// records unchanged), CDERR_STRUCTSIZE for a bad lStructSize,
// CDERR_DIALOGFAILURE without a GUI on the calling thread.
#include "gdi/WinGdi.h"
#include "ui/CommDlg.h"
#include "ui/Gui.h"

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100

typedef UINT_PTR(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef struct tagCHOOSECOLORW {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
} CHOOSECOLORW, *LPCHOOSECOLORW;

#define CF_SCREENFONTS 0x00000001
#define CF_INITTOLOGFONTSTRUCT 0x00000040
#define CF_EFFECTS 0x00000100
#define CF_FORCEFONTEXIST 0x00010000

typedef UINT_PTR(CALLBACK* LPCFHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef struct tagCHOOSEFONTW {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;
  LPLOGFONTW lpLogFont;
  INT iPointSize;
  DWORD Flags;
  COLORREF rgbColors;
  LPARAM lCustData;
  LPCFHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  HINSTANCE hInstance;
  LPWSTR lpszStyle;
  WORD nFontType;
  WORD wAlignment;
  INT nSizeMin;
  INT nSizeMax;
} CHOOSEFONTW, *LPCHOOSEFONTW;

UIQT_API BOOL ChooseColorW(LPCHOOSECOLORW lpcc);
UIQT_API BOOL ChooseFontW(LPCHOOSEFONTW lpcf);
