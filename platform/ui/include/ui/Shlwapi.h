#pragma once
// The shell's auto-completion of an edit control (SHAutoComplete): as the
// user types a path, the edit suggests the file-system entries that begin
// with what is typed, in the form it is typed in (a Windows path, or a POSIX
// one with the names' real characters), in a list under the edit; the
// up and down arrows put a suggestion into the edit, Enter keeps it, Escape
// closes the list. There is no URL history here: SHACF_DEFAULT completes
// from the file system alone, and the URL flags add nothing.
#include "ui/Export.h"
#include "ui/WinUser.h"

#define SHACF_DEFAULT 0x00000000
#define SHACF_FILESYSTEM 0x00000001
#define SHACF_URLHISTORY 0x00000002
#define SHACF_URLMRU 0x00000004
#define SHACF_URLALL (SHACF_URLHISTORY | SHACF_URLMRU)
#define SHACF_USETAB 0x00000008
#define SHACF_FILESYS_ONLY 0x00000010
#define SHACF_FILESYS_DIRS 0x00000020
#define SHACF_AUTOSUGGEST_FORCE_ON 0x10000000
#define SHACF_AUTOSUGGEST_FORCE_OFF 0x20000000
#define SHACF_AUTOAPPEND_FORCE_ON 0x40000000
#define SHACF_AUTOAPPEND_FORCE_OFF 0x80000000

// S_OK; E_INVALIDARG for a window that is no edit control.
UIP_API HRESULT SHAutoComplete(HWND hwndEdit, DWORD dwFlags);
