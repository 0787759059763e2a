#pragma once
// The shell's link object: IShellLinkW and IPersistFile over our own reader
// and writer of ".lnk" files (ShellLinkFormat.h), created by CoCreateInstance
// of CLSID_ShellLink. Interfaces derive virtually from IUnknown, so that one
// object offers both with one reference count.
#include "com/ComPtr.h"
#include "win32/Export.h"
#include "win32/FileApi.h"
#include "win32/Guid.h"
#include "win32/Shell.h"
#include "win32/WinTypes.h"

typedef const char16_t* LPCOLESTR;
typedef char16_t* LPOLESTR;

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_ALL 0x17
#ifndef REGDB_E_CLASSNOTREG
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#endif
#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L

// GetPath flags.
#define SLGP_SHORTPATH 0x1
#define SLGP_UNCPRIORITY 0x2
#define SLGP_RAWPATH 0x4
// Resolve flags.
#define SLR_NO_UI 0x0001
#define SLR_ANY_MATCH 0x0002
#define SLR_UPDATE 0x0004
#define SLR_NOUPDATE 0x0008
#define SLR_NOSEARCH 0x0010
#define SLR_NOTRACK 0x0020

// Show commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOW 5
#define SW_SHOWMINNOACTIVE 7

inline constexpr CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class WIN32P_API IShellLinkW : public virtual IUnknown {
 public:
  // Text getters copy at most cch-1 characters and a NUL. GetPath answers
  // S_FALSE (and an empty text) when the link has no path.
  virtual HRESULT GetPath(LPWSTR pszFile, int cch, WIN32_FIND_DATAW* pfd, DWORD fFlags) = 0;
  // A copy for the caller to free with CoTaskMemFree; S_FALSE and null when none.
  virtual HRESULT GetIDList(PIDLIST_ABSOLUTE* ppidl) = 0;
  virtual HRESULT SetIDList(PCIDLIST_ABSOLUTE pidl) = 0;
  virtual HRESULT GetDescription(LPWSTR pszName, int cch) = 0;
  virtual HRESULT SetDescription(LPCWSTR pszName) = 0;
  virtual HRESULT GetWorkingDirectory(LPWSTR pszDir, int cch) = 0;
  virtual HRESULT SetWorkingDirectory(LPCWSTR pszDir) = 0;
  virtual HRESULT GetArguments(LPWSTR pszArgs, int cch) = 0;
  virtual HRESULT SetArguments(LPCWSTR pszArgs) = 0;
  virtual HRESULT GetHotkey(WORD* pwHotkey) = 0;
  virtual HRESULT SetHotkey(WORD wHotkey) = 0;
  virtual HRESULT GetShowCmd(int* piShowCmd) = 0;
  virtual HRESULT SetShowCmd(int iShowCmd) = 0;
  virtual HRESULT GetIconLocation(LPWSTR pszIconPath, int cch, int* piIcon) = 0;
  virtual HRESULT SetIconLocation(LPCWSTR pszIconPath, int iIcon) = 0;
  // The path the relative path is taken from when saved (else the link's own folder).
  virtual HRESULT SetRelativePath(LPCWSTR pszPathRel, DWORD dwReserved) = 0;
  // Finds a target that moved: when the path is gone, the relative path from
  // the link's folder is tried; the file is saved again unless SLR_NOUPDATE.
  // No window is ever shown. S_OK when the target is found.
  virtual HRESULT Resolve(HWND hwnd, DWORD fFlags) = 0;
  virtual HRESULT SetPath(LPCWSTR pszFile) = 0;

 protected:
  ~IShellLinkW() override = default;
};

class WIN32P_API IPersistFile : public virtual IUnknown {
 public:
  virtual HRESULT GetClassID(CLSID* pClassID) = 0;
  // S_OK when there are changes not saved, else S_FALSE.
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(LPCOLESTR pszFileName, DWORD dwMode) = 0;
  // A null name saves to the current file.
  virtual HRESULT Save(LPCOLESTR pszFileName, BOOL fRemember) = 0;
  virtual HRESULT SaveCompleted(LPCOLESTR pszFileName) = 0;
  // A copy for the caller to free with CoTaskMemFree.
  virtual HRESULT GetCurFile(LPOLESTR* ppszFileName) = 0;

 protected:
  ~IPersistFile() override = default;
};

// COM needs no set-up here (its objects are this process's own C++ objects):
// CoInitialize answers S_OK, CoUninitialize does nothing; both keep the
// callers' pairing as on Windows.
WIN32P_API HRESULT CoInitialize(LPVOID pvReserved);
WIN32P_API void CoUninitialize();

// Creates the objects the platform knows (CLSID_ShellLink and the registered
// classes below); pUnkOuter must be
// null. The interface comes with one reference for the caller.
WIN32P_API HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                                    LPVOID* ppv);

namespace plat {
// ---- Classes of the layers above this one (the imaging factory): a layer
// registers its maker when its library loads; CoCreateInstance then makes
// the class through it. A later registration of a class replaces the earlier.
typedef HRESULT (*ComClassMaker)(REFIID riid, LPVOID* ppv);
WIN32P_API void RegisterComClass(REFCLSID clsid, ComClassMaker maker);
// The COM layer's class table: a class that is neither the shell link nor
// registered above is asked of it (the class objects of the process, then
// the per-user class registry), when its library has loaded.
typedef HRESULT (*ComClassResolver)(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                                    LPVOID* ppv);
WIN32P_API void SetComClassResolver(ComClassResolver resolver);
}  // namespace plat

// The size in bytes of an item id list with its terminator (0 for null), and
// a copy of it allocated with CoTaskMemAlloc.
WIN32P_API UINT ILGetSize(PCIDLIST_ABSOLUTE pidl);
WIN32P_API PIDLIST_ABSOLUTE ILClone(PCIDLIST_ABSOLUTE pidl);
