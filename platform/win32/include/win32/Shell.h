#pragma once
// The shell calls the system makes: file operations with the recycle bin,
// special folders, item lists, file information and the folder dialog.
// Icons and the folder dialog belong to the user interface: it fills them in
// through the providers below; without one, the calls fail as Windows does
// when the shell cannot give an answer.
#include <string>
#include <string_view>
#include <vector>

#include "win32/Export.h"
#include "win32/WinTypes.h"

struct HICON__;
typedef HICON__* HICON;
typedef LONG_PTR LPARAM;

// ---- File operations ----
#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004
#define FOF_MULTIDESTFILES 0x0001
#define FOF_SILENT 0x0004
#define FOF_RENAMEONCOLLISION 0x0008
#define FOF_NOCONFIRMATION 0x0010
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400
typedef WORD FILEOP_FLAGS;

typedef struct _SHFILEOPSTRUCTW {
  HWND hwnd;
  UINT wFunc;
  LPCWSTR pFrom;  // one or more paths, each ended by a NUL, the list by a second NUL
  LPCWSTR pTo;    // one path (same form), for FO_MOVE and FO_RENAME
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  LPVOID hNameMappings;
  LPCWSTR lpszProgressTitle;
} SHFILEOPSTRUCTW, *LPSHFILEOPSTRUCTW;

// FO_DELETE removes files and folders (with everything in them, links not
// followed); with FOF_ALLOWUNDO they go to the recycle bin (the desktop's
// trash), and are deleted for good where a volume has none, as Windows does.
// A file open without FILE_SHARE_DELETE is not deleted. FO_RENAME renames in
// place and FO_MOVE moves (into a folder that pTo names, else to pTo); neither
// replaces an existing entry (other than the same one under a name that
// differs in case). No window is ever shown: the flags that silence the
// shell are accepted and change nothing. Wildcards are not expanded: a name
// with * or ? is invalid, except in FO_COPY's sources.
// FO_COPY copies each source (a file, or a folder with everything in it,
// links copied as links) into the folder pTo names; a source whose last
// component has wildcards stands for the files and folders of its folder
// that match (only the files with FOF_FILESONLY; none matching copies
// nothing), and the target folder is made when missing. A single source
// without wildcards goes onto pTo itself unless pTo is an existing folder.
// An existing target file is replaced (by a complete copy) only with
// FOF_NOCONFIRMATION: without it the copy stops there with
// ERROR_ALREADY_EXISTS, as no question can be asked. A folder copied into
// itself gives ERROR_INVALID_PARAMETER. Returns 0, else a Win32 error
// number (the first failure ends the operation; what was copied stays).
WIN32P_API int SHFileOperationW(LPSHFILEOPSTRUCTW lpFileOp);

// ---- Item lists ----
typedef struct _SHITEMID {
  USHORT cb;
  BYTE abID[1];
} SHITEMID;
typedef struct _ITEMIDLIST {
  SHITEMID mkid;
} ITEMIDLIST, *LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef LPCITEMIDLIST PCIDLIST_ABSOLUTE;
typedef LPITEMIDLIST PIDLIST_ABSOLUTE;

// Memory of the shell's allocator (item lists); CoTaskMemFree(NULL) does nothing.
WIN32P_API LPVOID CoTaskMemAlloc(SIZE_T cb);
WIN32P_API void CoTaskMemFree(LPVOID pv);
WIN32P_API void ILFree(LPITEMIDLIST pidl);
// The path of an item list, into MAX_PATH characters; FALSE (and an empty
// text) for a list that names no file-system folder or a path that does not fit.
WIN32P_API BOOL SHGetPathFromIDListW(LPCITEMIDLIST pidl, LPWSTR pszPath);

namespace plat {
// An item list naming a Windows path, allocated with CoTaskMemAlloc (for
// providers of the folder dialog); null for an empty path.
WIN32P_API LPITEMIDLIST ItemIdListFromPath(std::u16string_view windowsPath);
}  // namespace plat

// ---- Special folders ----
#define CSIDL_DESKTOP 0x0000
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_MYMUSIC 0x000d
#define CSIDL_MYVIDEO 0x000e
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_FONTS 0x0014
#define CSIDL_TEMPLATES 0x0015
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_INTERNET_CACHE 0x0020
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_PROFILE 0x0028
#define CSIDL_FLAG_CREATE 0x8000

// The folders of the desktop's user folders (user-dirs.dirs in
// $XDG_CONFIG_HOME, defaults below $HOME) and the XDG base folders:
// desktop, documents, music, videos, pictures and templates from the user
// folders; APPDATA is $XDG_CONFIG_HOME (~/.config), LOCAL_APPDATA
// $XDG_DATA_HOME (~/.local/share), INTERNET_CACHE $XDG_CACHE_HOME
// (~/.cache), FONTS the user's font folder, PROFILE $HOME, COMMON_APPDATA the
// first folder of $XDG_DATA_DIRS (/usr/local/share). A folder that does not
// exist fails with HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) unless
// CSIDL_FLAG_CREATE asks for it to be made; another number gives E_INVALIDARG.
WIN32P_API HRESULT SHGetSpecialFolderLocation(HWND hwnd, int csidl, PIDLIST_ABSOLUTE* ppidl);

namespace plat {
// An XDG base folder as a POSIX path, for what no special folder names
// ("XDG_STATE_HOME"): the variable when it holds an absolute path, else
// $HOME/fallbackBelowHome (".local/state"). Not made.
WIN32P_API std::string XdgBaseFolder(const char* variable, const char* fallbackBelowHome);
}  // namespace plat

// ---- File information ----
#define SHGFI_LARGEICON 0x000
#define SHGFI_SMALLICON 0x001
#define SHGFI_USEFILEATTRIBUTES 0x010
#define SHGFI_ADDOVERLAYS 0x020
#define SHGFI_ICON 0x100
#define SHGFI_DISPLAYNAME 0x200
#define SHGFI_TYPENAME 0x400

typedef struct _SHFILEINFOW {
  HICON hIcon;
  int iIcon;
  DWORD dwAttributes;
  WCHAR szDisplayName[MAX_PATH];
  WCHAR szTypeName[80];
} SHFILEINFOW;

// SHGFI_TYPENAME: the desktop's name of the file's type (its content type's
// description, "<EXT> File" for a type it does not know and "File folder"
// for a folder, as Windows names them); SHGFI_DISPLAYNAME: the name; SHGFI_ICON: the icon
// provider's icon. Without SHGFI_USEFILEATTRIBUTES the path must exist.
// Nonzero on success; 0 when the path is missing or an icon was asked for and
// none came (hIcon is then null).
WIN32P_API DWORD_PTR SHGetFileInfoW(LPCWSTR pszPath, DWORD dwFileAttributes, SHFILEINFOW* psfi, UINT cbFileInfo,
                                    UINT uFlags);
// Gives an icon of the provider back to it; FALSE for a null icon.
WIN32P_API BOOL DestroyIcon(HICON hIcon);

// ---- The desktop's recently used files ----
#define SHARD_PIDL 0x00000001
#define SHARD_PATHA 0x00000002
#define SHARD_PATHW 0x00000003
// Adds a file (SHARD_PATHW: a Windows path) to the desktop's recently used
// files, $XDG_DATA_HOME/recently-used.xbel (else ~/.local/share), as the
// desktop's own programs keep them: its file URI with its content type and
// this program as one that used it, or one more use by this program. Other
// programs' entries stay; the list is written aside and renamed, so no
// reader sees half of it, and one that cannot be read is left as it is.
// Other flags, a null path and one outside every drive do nothing (Windows' null, which empties its list, would empty every
// program's here). Nothing is reported, as on Windows.
WIN32P_API void SHAddToRecentDocs(UINT uFlags, LPCVOID pv);

// ---- File types and their programs ----
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// The program the desktop opens the file with (its default application for
// the file's content type, judged by the name), as a full path into
// lpResult (MAX_PATH characters). A relative file is taken against
// lpDirectory, else the current folder. A value above 32 on success, else
// SE_ERR_FNF (no such file), SE_ERR_PNF (no such folder), SE_ERR_NOASSOC (no
// program, or one outside every drive) or SE_ERR_OOM; lpResult is then empty.
WIN32P_API HINSTANCE FindExecutableW(LPCWSTR lpFile, LPCWSTR lpDirectory, LPWSTR lpResult);

// Opens a file as the shell's "open" verb does (lpOperation "open" or null,
// the default verb; "edit" and "play" alike, since the desktop keeps one
// application per type for all three): the desktop's default application for the file's
// content type (judged by the name, as FindExecutableW judges it) is
// started with the file as its one argument, as an argument vector and
// never through a shell, and is not waited for. A folder opens in the
// desktop's default application for folders, whatever it is called. The file is taken as
// FindExecutableW takes it. lpParameters, the owner and the show state do
// not apply to a document and are not used. A value above 32 on success,
// else SE_ERR_FNF (no such file, or its program cannot be started),
// SE_ERR_PNF, SE_ERR_NOASSOC (no program for the type, or another verb
// such as "print");
// the last error is set to match.
// The file "explorer.exe" (or "explorer") is the desktop's file manager:
// parameters "/n, /select,\"C:\\a\\b.txt\"" show a window of the item's
// folder with the item selected (org.freedesktop.FileManager1's ShowItems on
// the session bus; without a file manager there, the item's folder is opened
// with the default application for folders), and a bare folder is opened
// so; SE_ERR_FNF when the item does not exist or nothing could show it.
// An http or https address opens in the desktop's default application for
// its scheme (the web browser), a mailto address in the default mail
// program; SE_ERR_NOASSOC when there is none.
WIN32P_API HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                   LPCWSTR lpDirectory, INT nShowCmd);

namespace plat {
// Whether the text is an http or https address (the scheme in any case),
// which ShellExecuteW opens in the desktop's web browser; it takes any other
// text for a file's name.
WIN32P_API bool IsWebAddress(LPCWSTR text);
// Whether opening the existing file (taken as ShellExecuteW takes it) could
// run what it holds rather than show it: it has an execute bit, it is a
// desktop entry (".desktop"), or its content type, by name or by its first
// bytes, is a program, a script, a desktop entry or an installer. False
// for a file that does not exist and for a folder.
WIN32P_API bool FileMayRunCode(LPCWSTR lpFile);
// The applications the desktop offers for a file's content type (judged by
// the name, as ShellExecuteW judges it): the default one first, then the
// others that declare the type. The id names the application for
// OpenFileWithApplication; the name is the one to show.
struct ShellApplication {
  std::u16string id;
  std::u16string name;
  bool isDefault = false;
};
WIN32P_API std::vector<ShellApplication> ApplicationsForFile(LPCWSTR lpFile);
// Starts the application of that id (one of ApplicationsForFile's for this
// file) with the existing file as its one argument, as ShellExecuteW starts
// the default one; false with the last error ERROR_NO_ASSOCIATION (no such
// application for the type), ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND.
WIN32P_API bool OpenFileWithApplication(LPCWSTR lpFile, std::u16string_view id);
// Starts the desktop's default application for the content type
// ("text/html") with the address as its one argument, as ShellExecuteW
// starts one; false when the type has none or it could not be started.
WIN32P_API bool OpenAddressWithHandlerOf(const char* contentType, LPCWSTR lpAddress);
}  // namespace plat

// ---- The folder dialog ----
#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BIF_RETURNFSANCESTORS 0x00000008
#define BIF_EDITBOX 0x00000010
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
#define BFFM_SETSELECTIONW (0x0400 + 103)

typedef int (*BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);
typedef struct _BROWSEINFOW {
  HWND hwndOwner;
  PCIDLIST_ABSOLUTE pidlRoot;
  LPWSTR pszDisplayName;  // MAX_PATH characters
  LPCWSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
} BROWSEINFOW, *LPBROWSEINFOW;

// The folder the user chose (an item list to free with CoTaskMemFree), or
// null when the dialog was cancelled or no dialog provider is installed.
WIN32P_API PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW lpbi);

namespace plat {
// What the user interface fills in. A provider must be callable from any
// thread that calls the shell; null removes it.
struct ShellUiProviders {
  // The icon of a path (flags: SHGFI_SMALLICON, SHGFI_ADDOVERLAYS), or null.
  HICON (*fileIcon)(std::u16string_view windowsPath, UINT flags) = nullptr;
  BOOL (*destroyIcon)(HICON icon) = nullptr;
  // Runs the folder dialog, with the callback protocol of BROWSEINFOW.
  PIDLIST_ABSOLUTE (*browseForFolder)(LPBROWSEINFOW info) = nullptr;
};
WIN32P_API void SetShellUiProviders(const ShellUiProviders& providers);
// Changes some providers and keeps the others, in one step: how a library
// installs the providers it offers beside those of others.
WIN32P_API void UpdateShellUiProviders(void (*change)(ShellUiProviders& providers));
}  // namespace plat
