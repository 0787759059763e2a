#pragma once
// Message boxes: MessageBoxW as a dialog of the dialog manager's (built
// from a template at run time, so the pre-translation, the navigation and
// the tests see its controls as they see any dialog's), AfxMessageBox over
// it with the application's title and help context, MessageBeep, and the
// stock icons the boxes show (LoadIconW with a null module).
//
// A box shows its icon, its text (word-wrapped, no prefix characters) and a
// row of push buttons in Windows' order for its type, the default one given
// by MB_DEFBUTTONn (the first when there are fewer buttons). A button, Enter
// (the default or focused button) or a mnemonic answers that button's id.
// Escape and the close box answer IDCANCEL where a Cancel button exists,
// IDOK for a box with only OK, and nothing otherwise (such a box has no
// close box). Ctrl+C (or Ctrl+Insert) copies the caption, text and buttons
// to the clipboard in Windows' form.
//
// The box is modal to its owner (hWnd's top-level window), which is
// disabled while it shows; MB_TASKMODAL without an owner disables every
// enabled top-level window of the thread instead. MB_TOPMOST and
// MB_SYSTEMMODAL make it topmost, MB_SETFOREGROUND brings it to the front.
//
// Stock icons come from the desktop's freedesktop icon theme (the drawing
// layer's themed icons) at 32 pixels; they are shared and never destroyed.
//
// A program that a test starts answers its boxes from the environment:
// ORVIDA_MESSAGEBOX_ANSWERS holds button ids separated by commas ("2,1"),
// each box in turn takes the next one without showing and says itself on
// standard error ("MessageBox [caption]: text -> id"); once they are used
// up, boxes show again. The list is read at the first box. The toolkit's
// task dialogs take their answers from the same list in turn, said as
// "MessageBox [title]: main instruction -> id".
//
// A process that runs no GUI (a console program) shows no box: the box is
// said on standard error ("MessageBox [caption]: text") and answers its
// default button at once.
//
// Error rule: MessageBoxW answers 0 with the dialog manager's last error
// when the box cannot be made; LoadIconW answers null (ERROR_FILE_NOT_FOUND
// when no theme has the icon, ERROR_RESOURCE_NAME_NOT_FOUND for a module's
// icon it does not hold). A module's icon (its RT_GROUP_ICON resource,
// gdi/CommCtrl.h LoadImageW) is made at the system's icon size once and
// shared, as stock icons are.
#include "ui/AfxWin.h"
#include "ui/Export.h"
#include "ui/WinUser.h"

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_TYPEMASK 0x0000000FL

#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0L

#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFMASK 0x00000F00L

#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L

// The control ids inside a box: its text and its icon.
#define IDC_MESSAGEBOX_TEXT 0xFFFF
#define IDC_MESSAGEBOX_ICON 0x0014

// Stock icons (LoadIconW with a null module).
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#define IDI_SHIELD MAKEINTRESOURCEW(32518)
#define IDI_ERROR IDI_HAND
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_INFORMATION IDI_ASTERISK

// A null caption is "Error", as on Windows. The id of the button chosen.
UIP_API int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);
// The desktop's bell (through the GUI, on its thread); nothing without a
// GUI or on the offscreen platform. TRUE.
UIP_API BOOL MessageBeep(UINT uType);
namespace plat::ui {
// How many times MessageBeep was called in this process, for tests of what
// answers with a beep.
UIP_API unsigned MessageBeepsForTesting();
}  // namespace plat::ui
UIP_API HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);

// The application's message box: its owner the main window's top-level
// window, its caption the application's name (AfxGetAppName); without an
// icon in nType, MB_OK and MB_OKCANCEL show the warning icon and MB_YESNO
// and MB_YESNOCANCEL the question. While it shows the application's
// m_dwPromptContext is HID_BASE_PROMPT + nIDHelp (nothing for 0); the
// string-id form's nIDHelp of -1 is the string's id.
UIP_API int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
UIP_API int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));
// The application's m_pszAppName, else the program's file name without its
// extension.
UIP_API CString AfxGetAppName();
