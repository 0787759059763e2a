#pragma once
// The shell's image extraction (a folder's IExtractImage for one of its
// items) and the shell item image factory, over the freedesktop thumbnail
// standard.
//
// A file's thumbnail is, in this order: a valid entry of the shared
// thumbnail cache ($XDG_CACHE_HOME/thumbnails/{normal,large,x-large,
// xx-large}: a PNG named by the MD5 of the file's URI whose Thumb::URI and
// Thumb::MTime name the file as it is now), preferring the smallest cache
// size not below the one asked for; else the output of the thumbnailer
// installed for the file's content type (GIO's judgement of its name and
// first bytes): the first ".thumbnailer" file in the "thumbnailers" folders
// of $XDG_DATA_HOME and $XDG_DATA_DIRS (read anew on every call) whose
// MimeType names the type, else one of a type it is a kind of. Its Exec
// line's %i, %u, %o, %s and %% become the file's path, its URI, an output
// file in the private temporary folder, the size and "%"; each argument is
// quoted so that SplitCommandLine gives it back unchanged. Thumbnailers run
// only inside a ShellThumbnailerScope, through the runner the caller gives
// it, with its time limit; one that ran into the limit is not run again for
// the same file inside the scope. The item image factory falls back to the
// file-type icon of the shell's icon provider, drawn at the size.
//
// The shell makes no bitmaps itself: the drawing layer installs the two
// makers below (a picture file as a bitmap, an icon at a size). Bitmaps
// come back as 32-bit DIB sections that the caller deletes (DeleteObject).
#include <string>
#include <string_view>

#include "com/ComPtr.h"
#include "win32/Export.h"
#include "win32/Geometry.h"
#include "win32/Shell.h"
#include "win32/ShellDrop.h"
#include "win32/WinTypes.h"

struct HBITMAP__;
typedef HBITMAP__* HBITMAP;

#define E_PENDING ((HRESULT)0x8000000AL)

// ---- Image extraction ----
#define IEIFLAG_ASYNC 0x0001
#define IEIFLAG_CACHE 0x0002
#define IEIFLAG_ASPECT 0x0004
#define IEIFLAG_OFFLINE 0x0008
#define IEIFLAG_GLEAM 0x0010
#define IEIFLAG_SCREEN 0x0020
#define IEIFLAG_ORIGSIZE 0x0040
#define IEIFLAG_NOSTAMP 0x0080
#define IEIFLAG_NOBORDER 0x0100
#define IEIFLAG_QUALITY 0x0200
#define IEIFLAG_REFRESH 0x0400
#define ITSAT_MAX_PRIORITY 0x7fffffff
#define ITSAT_MIN_PRIORITY 0x00000000
#define IEI_PRIORITY_MAX ITSAT_MAX_PRIORITY
#define IEI_PRIORITY_MIN ITSAT_MIN_PRIORITY
#define IEIT_PRIORITY_NORMAL 0x10000000

typedef LPITEMIDLIST PIDLIST_RELATIVE;
typedef LPCITEMIDLIST PCUITEMID_CHILD;
typedef const PCUITEMID_CHILD* PCUITEMID_CHILD_ARRAY;

class WIN32P_API IExtractImage : public IUnknown {
 public:
  // Takes the size and flags of the extraction and gives the item's path as
  // its location (cut to cch characters). IEIFLAG_ASYNC is not offered: the
  // extraction always runs in Extract, so the answer is S_OK.
  virtual HRESULT GetLocation(LPWSTR pszPathBuffer, DWORD cch, DWORD* pdwPriority, const SIZE* prgSize,
                              DWORD dwRecClrDepth, DWORD* pdwFlags) = 0;
  // The thumbnail at the larger side of the size; E_FAIL when the
  // thumbnailer failed or gave no picture, HRESULT_FROM_WIN32(ERROR_TIMEOUT)
  // when it ran into the time limit (now or before, in the same scope),
  // HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED) when it would have to run
  // outside a scope, E_NOTIMPL without the drawing layer's bitmap maker.
  virtual HRESULT Extract(HBITMAP* phBmpThumbnail) = 0;
};

class WIN32P_API IShellFolder : public IUnknown {
 public:
  // The item list of a Windows path (an existing file or folder); the bind
  // context is not read. *pchEaten and *pdwAttributes are set to 0.
  virtual HRESULT ParseDisplayName(HWND hwnd, void* pbc, LPCWSTR pszDisplayName, ULONG* pchEaten,
                                   PIDLIST_RELATIVE* ppidl, ULONG* pdwAttributes) = 0;
  // The image extractor of one item: E_NOINTERFACE for an item without
  // cache entry and thumbnailer, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
  // for one that is gone, E_INVALIDARG unless cidl is 1.
  virtual HRESULT GetUIObjectOf(HWND hwndOwner, UINT cidl, PCUITEMID_CHILD_ARRAY apidl, UINT* rgfReserved,
                                IExtractImage** ppv) = 0;
  // The drop target of one item (win32/ShellDrop.h): a program's, which
  // starts it with the dropped files; E_NOINTERFACE for any other item,
  // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for one that is gone,
  // E_INVALIDARG unless cidl is 1.
  virtual HRESULT GetUIObjectOf(HWND hwndOwner, UINT cidl, PCUITEMID_CHILD_ARRAY apidl, UINT* rgfReserved,
                                IDropTarget** ppv) = 0;
};
typedef _com_ptr_t<IShellFolder> IShellFolderPtr;
typedef _com_ptr_t<IExtractImage> IExtractImagePtr;

// The desktop folder, the parent of every path.
WIN32P_API HRESULT SHGetDesktopFolder(IShellFolder** ppshf);
// The folder that holds the item of an absolute list and the item in it
// (pointing into pidl, not to be freed).
WIN32P_API HRESULT SHBindToParent(PCIDLIST_ABSOLUTE pidl, IShellFolder** ppv, PCUITEMID_CHILD* ppidlLast);

// ---- The item image factory ----
typedef int SIIGBF;
#define SIIGBF_RESIZETOFIT 0x00000000
#define SIIGBF_BIGGERSIZEOK 0x00000001
#define SIIGBF_MEMORYONLY 0x00000002
#define SIIGBF_ICONONLY 0x00000004
#define SIIGBF_THUMBNAILONLY 0x00000008
#define SIIGBF_INCACHEONLY 0x00000010

class WIN32P_API IShellItemImageFactory : public IUnknown {
 public:
  // The thumbnail at the size, else (unless SIIGBF_THUMBNAILONLY) the
  // file-type icon drawn at the larger side. SIIGBF_ICONONLY skips the
  // thumbnail, SIIGBF_INCACHEONLY runs no thumbnailer.
  virtual HRESULT GetImage(SIZE size, SIIGBF flags, HBITMAP* phbm) = 0;
};
typedef _com_ptr_t<IShellItemImageFactory> IShellItemImageFactoryPtr;

// The factory of an existing file or folder; the bind context is not read.
WIN32P_API HRESULT SHCreateItemFromParsingName(LPCWSTR pszPath, void* pbc, IShellItemImageFactory** ppv);

namespace plat {

// ---- What the drawing layer installs
struct ShellImageBitmaps {
  // A picture file (a Windows path) as a bitmap, or null.
  HBITMAP (*fromFile)(std::u16string_view windowsPath) = nullptr;
  // The shell's icon of the path drawn at size x size, or null.
  HBITMAP (*fileIcon)(std::u16string_view windowsPath, int size) = nullptr;
};
WIN32P_API void SetShellImageBitmaps(const ShellImageBitmaps& makers);

// ---- Running thumbnailers
enum class ThumbnailerEnd { Ended, TimedOut, NotStarted };
struct ThumbnailerRun {
  ThumbnailerEnd end = ThumbnailerEnd::NotStarted;
  DWORD exitCode = 0;
};
// Runs the command line and waits at most the time limit (milliseconds),
// ending the child when it is reached; user is the scope's value.
typedef ThumbnailerRun (*ThumbnailerRunner)(const std::u16string& commandLine, DWORD timeLimit, DWORD_PTR user);

// While it lives, thumbnailers of this thread's extractions and factories
// run through the runner; it remembers which ran into the limit. Scopes
// nest: the inner one counts.
class WIN32P_API ShellThumbnailerScope {
 public:
  ShellThumbnailerScope(ThumbnailerRunner runner, DWORD_PTR user, DWORD timeLimit);
  ~ShellThumbnailerScope();
  ShellThumbnailerScope(const ShellThumbnailerScope&) = delete;
  ShellThumbnailerScope& operator=(const ShellThumbnailerScope&) = delete;

  struct State;

 private:
  State* m_state;
};

// Replaces every scope's time limit (0: their own), for tests that end a
// hanging thumbnailer quickly.
WIN32P_API void SetThumbnailerTimeLimitForTesting(DWORD timeLimit);

}  // namespace plat
