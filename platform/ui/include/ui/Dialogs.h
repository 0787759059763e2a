#pragma once
// The dialog manager of Win32 USER: dialogs made from templates
// (ui/DialogTemplate.h), their default procedure, the modal run of
// DialogBox, and keyboard navigation (IsDialogMessageW). It lives in the
// library of the window classes (orvuiwnd), since a dialog's font and its
// dialog units come from the drawing layer.
//
// Creation: the dialog window (class "#32770" unless the template names
// another) is made without WS_VISIBLE; it hears WM_SETFONT when the
// template has a font; each control is made by its class name through the
// window-class registry, in template order (which is the tab order and the
// order of the dialog's children), with WS_CHILD added and the dialog's font
// sent; then the dialog hears WM_INITDIALOG (wParam the control the focus
// goes to, lParam the caller's value): a nonzero answer puts the focus on
// that control. A template with WS_VISIBLE is then shown. A control whose
// class does not exist fails the whole dialog (unless DS_NOFAILCREATE): no
// window is left and the last error is ERROR_CANNOT_FIND_WND_CLASS. A
// template that runs past its bytes (the registered resource that holds
// it) fails with ERROR_INVALID_DATA before any window is made.
//
// Fonts: DS_SETFONT's face and point size (at 96 dpi); "MS Shell Dlg",
// "MS Shell Dlg 2", "MS Sans Serif", "Microsoft Sans Serif" and "Segoe UI"
// are the system font's face. A dialog's base units are its font's average
// character width and height (GetDialogBaseUnits' for the system font);
// a dialog unit across is a quarter of the first, down an eighth of the
// second. Windows have no frame here, so a dialog's window is its client
// area: the template's size.
//
// DS_MODALFRAME gives WS_EX_DLGMODALFRAME (a dialog window of the desktop);
// DS_CONTROL gives WS_EX_CONTROLPARENT and drops the caption, so a child
// dialog's controls join its parent's tab order.
//
// Error rule: calls that make a window answer null (or -1 for the modal
// forms) and set the last error; the others answer as Windows does.
#include <cstddef>
#include <functional>

#include "ui/DialogTemplate.h"
#include "ui/Export.h"
#include "ui/WinUser.h"

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#define WM_NEXTDLGCTL 0x0028
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_GETDLGCODE 0x0087
#define WM_INITDIALOG 0x0110
#define WM_ENTERIDLE 0x0121
#define MSGF_DIALOGBOX 0

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// DM_GETDEFID's high word when there is a default button.
#define DC_HASDEFID 0x534B

// WM_GETDLGCODE's answers.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9

// What the dialog manager sends buttons.
#define BN_CLICKED 0
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define EM_SETSEL 0x00B1

#define WS_TABSTOP 0x00010000L
#define WS_GROUP 0x00020000L
#define WS_SYSMENU 0x00080000L
#define WS_DLGFRAME 0x00400000L
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_CONTROLPARENT 0x00010000L

// A dialog's window data (GetWindowLongPtrW): the answer of the message its
// procedure handles, the procedure, and a value of the program's.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 30

#ifndef MAKEWPARAM
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>((static_cast<WORD>(l)) | (static_cast<DWORD>(static_cast<WORD>(h)) << 16))))
#endif

// The owner (hWndParent) of a top-level dialog, or the parent of a WS_CHILD
// one. The named forms find the template as an RT_DIALOG resource of the
// module (null: the program's).
UIP_API HWND CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate, HWND hWndParent,
                                        DLGPROC lpDialogFunc, LPARAM dwInitParam);
UIP_API HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                                LPARAM dwInitParam);
// The modal run: the owner is disabled, the dialog shown, and the calling
// thread's messages go through IsDialogMessageW until EndDialog; then the
// owner is enabled and activated again and the dialog destroyed. EndDialog's
// result; -1 when the dialog could not be made (the owner stays as it
// was). A WM_QUIT taken during the run ends it (result -1) and is posted
// again with its code for the loop outside.
UIP_API INT_PTR DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate, HWND hWndParent,
                                        DLGPROC lpDialogFunc, LPARAM dwInitParam);
UIP_API INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                                LPARAM dwInitParam);
// Ends the modal run of the dialog with the result (the dialog is hidden
// at once and destroyed when its run ends). FALSE for a window that is no
// dialog.
UIP_API BOOL EndDialog(HWND hDlg, INT_PTR nResult);
// The dialog procedure's defaults: DM_GETDEFID, DM_SETDEFID, WM_NEXTDLGCTL,
// WM_GETFONT, WM_SETFONT (the dialog's font), WM_CLOSE (IDCANCEL as a
// command, unless the dialog's Cancel control is disabled), WM_SETFOCUS (to
// the control that had it last, else the first tab stop); the rest as
// DefWindowProcW.
UIP_API LRESULT DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
// Handles a message meant for the dialog or one of its controls (the
// navigation keys, Enter, Escape and mnemonics as the dialog's, every other
// message translated and dispatched as usual): TRUE; FALSE for a message of
// another window. A control keeps the keys its WM_GETDLGCODE asks for.
UIP_API BOOL IsDialogMessageW(HWND hDlg, LPMSG lpMsg);
// The next (previous) control with WS_TABSTOP that is visible and enabled,
// after hCtl (null: from the start), wrapping round, through the controls of
// child dialogs with WS_EX_CONTROLPARENT; hCtl when there is no other.
UIP_API HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
// The next (previous) visible, enabled control of hCtl's group: from a
// control with WS_GROUP to the one before the next with WS_GROUP, wrapping
// round within it; hCtl when there is no other.
UIP_API HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
// Dialog units to pixels through the dialog's base units.
UIP_API BOOL MapDialogRect(HWND hDlg, LPRECT lpRect);

namespace plat::ui {
// CreateDialogIndirectParamW over size bytes at bytes; onMade, when given,
// hears the dialog's window as soon as it exists, before WM_SETFONT, its
// controls and WM_INITDIALOG (the MFC dialog takes its messages from there).
UIP_API HWND CreateDialogFromTemplate(HINSTANCE hInstance, const void* bytes, size_t size, HWND hWndParent,
                                      DLGPROC lpDialogFunc, LPARAM dwInitParam,
                                      const std::function<void(HWND)>& onMade = {});
// The template of that name among the RT_DIALOG resources of the module, or
// with a null module of every module that holds one, the program's first
// (as MFC's resource search goes); *size its bytes. Null with the resource
// error when there is none.
UIP_API const void* FindDialogTemplate(HINSTANCE hInstance, LPCWSTR lpTemplateName, size_t* size,
                                       HINSTANCE* foundIn = nullptr);
// The base units (average character width, height) of a dialog font: a
// face and point size as in a template; an empty face is the system font.
UIP_API SIZE DialogBaseUnitsOfFont(const std::u16string& face, WORD pointSize, WORD weight, BYTE italic);
}  // namespace plat::ui
