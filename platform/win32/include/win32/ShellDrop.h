#pragma once
// Dropping files on the shell's items: file lists as Windows hands them
// between programs (CF_HDROP: a DROPFILES header, then the paths as
// NUL-terminated strings and one more NUL), the data object that carries
// them and the drop target that takes them.
//
// The drop target of a program (an executable regular file) starts it with
// the dropped paths as its arguments, in the order of the list, each mapped
// to its POSIX path, through posix_spawn with an argument vector (never a
// shell), as the shell's drop on a program does; it starts as CreateProcessW
// starts a program (a group of its own, no signal blocked, no descriptor
// but the standard three, no secret in its environment). It takes only a wide list
// that holds together inside its block, every path absolute and mapped:
// a block from another process is taken on trust nowhere, and a list that
// does not hold together starts nothing.
//
// Error rule: interface calls give HRESULTs; the reader gives nothing for a
// block that does not hold together.
#include <optional>
#include <string>
#include <vector>

#include "com/ComPtr.h"
#include "win32/Export.h"
#include "win32/Geometry.h"
#include "win32/GlobalMemory.h"
#include "win32/Guid.h"
#include "win32/WinTypes.h"

#define CF_HDROP 15

typedef struct _DROPFILES {
  // Offset of the file list from the block's start.
  DWORD pFiles;
  POINT pt;
  BOOL fNC;
  BOOL fWide;
} DROPFILES, *LPDROPFILES;

typedef WORD CLIPFORMAT;
typedef DWORD DROPEFFECT;
#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
#define DROPEFFECT_SCROLL 0x80000000

// The key state of a drag: the window layer's mouse flags (ui/Mouse.h).
#ifndef MK_LBUTTON
#define MK_LBUTTON 0x0001
#endif

typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL;

#define DVASPECT_CONTENT 1
#define TYMED_NULL 0
#define TYMED_HGLOBAL 1
#define DV_E_FORMATETC static_cast<HRESULT>(0x80040064L)
#define DV_E_TYMED static_cast<HRESULT>(0x80040069L)

typedef struct tagFORMATETC {
  CLIPFORMAT cfFormat;
  void* ptd;  // target device: always null here
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
} FORMATETC;

// Only global memory travels (TYMED_HGLOBAL); the receiver owns hGlobal
// and frees it with ReleaseStgMedium.
typedef struct tagSTGMEDIUM {
  DWORD tymed;
  HGLOBAL hGlobal;
  IUnknown* pUnkForRelease;
} STGMEDIUM;

WIN32P_API void ReleaseStgMedium(STGMEDIUM* pmedium);

class WIN32P_API IDataObject : public IUnknown {
 public:
  // A new block with a copy of the format's bytes; DV_E_FORMATETC for a
  // format the object does not hold, DV_E_TYMED for a medium other than
  // global memory.
  virtual HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) = 0;
  // S_OK when GetData would give the format.
  virtual HRESULT QueryGetData(FORMATETC* pformatetc) = 0;
};
typedef IDataObject* LPDATAOBJECT;
typedef _com_ptr_t<IDataObject> IDataObjectPtr;

class WIN32P_API IDropTarget : public IUnknown {
 public:
  // *pdwEffect holds the effects the source allows and comes back with the
  // one a drop would have (DROPEFFECT_NONE: none here).
  virtual HRESULT DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
  virtual HRESULT DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
  virtual HRESULT DragLeave() = 0;
  // The effect the drop had; E_FAIL when it took nothing.
  virtual HRESULT Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
};
typedef _com_ptr_t<IDropTarget> IDropTargetPtr;

inline constexpr IID IID_IDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace plat {
// The block's bytes as the list of paths; nothing for a block that does
// not hold together (too short, the list outside the block or inside the
// header, a path or the list without its end, a wide list of an odd
// length). An ANSI list (fWide 0) is read in the ANSI code page.
WIN32P_API std::optional<std::vector<std::u16string>> ReadDropFileList(const BYTE* data, size_t size);
}  // namespace plat
