#pragma once
// Type information: a type library (ITypeLib) of enums, dispatch interfaces
// and coclasses, each described by an ITypeInfo. The library is the binary
// form our type-library compiler writes (platform/com/tools/typelib) and a
// module registers as its resource "TYPELIB" 1; the readers check every
// count and offset against the block (TYPE_E_INVDATAREAD, TYPE_E_UNSUPFORMAT).
// Names compare without regard to case. The records are ours, with the
// fields callers read; the type of an element is a kind with a count of
// pointer levels (an [out] BSTR is VT_BSTR with one).
#include <vector>

#include "com/Dispatch.h"
#include "com/Export.h"
#include "win32/Guid.h"
#include "win32/WinTypes.h"

struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef DWORD HREFTYPE;

enum TYPEKIND { TKIND_ENUM = 0, TKIND_RECORD, TKIND_MODULE, TKIND_INTERFACE, TKIND_DISPATCH, TKIND_COCLASS, TKIND_ALIAS };
enum INVOKEKIND { INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4, INVOKE_PROPERTYPUTREF = 8 };
enum SYSKIND { SYS_WIN16 = 0, SYS_WIN32, SYS_MAC, SYS_WIN64 };

#define TYPEFLAG_FAPPOBJECT 0x1
#define TYPEFLAG_FCANCREATE 0x2
#define TYPEFLAG_FPREDECLID 0x8
#define TYPEFLAG_FHIDDEN 0x10
#define TYPEFLAG_FDUAL 0x40
#define TYPEFLAG_FNONEXTENSIBLE 0x80
#define TYPEFLAG_FOLEAUTOMATION 0x100
#define TYPEFLAG_FRESTRICTED 0x200
#define TYPEFLAG_FDISPATCHABLE 0x1000

#define FUNCFLAG_FRESTRICTED 0x1
#define FUNCFLAG_FHIDDEN 0x40

#define PARAMFLAG_NONE 0x0
#define PARAMFLAG_FIN 0x1
#define PARAMFLAG_FOUT 0x2
#define PARAMFLAG_FRETVAL 0x8
#define PARAMFLAG_FOPT 0x10
#define PARAMFLAG_FHASDEFAULT 0x20

#define IMPLTYPEFLAG_FDEFAULT 0x1
#define IMPLTYPEFLAG_FSOURCE 0x2

#define MEMBERID_NIL DISPID_UNKNOWN

// The type of a parameter, a result or a constant: the kind (VT_USERDEFINED
// for an enum or interface of the library, hreftype naming it), with
// cIndirections pointer levels.
struct TYPEDESC {
  VARTYPE vt = VT_EMPTY;
  USHORT cIndirections = 0;
  HREFTYPE hreftype = 0;
};

struct ELEMDESC {
  TYPEDESC tdesc;
  USHORT wParamFlags = PARAMFLAG_NONE;
  VARIANT varDefaultValue;  // when PARAMFLAG_FHASDEFAULT
};

struct FUNCDESC {
  MEMBERID memid = MEMBERID_NIL;
  INVOKEKIND invkind = INVOKE_FUNC;
  SHORT cParams = 0;
  SHORT cParamsOpt = 0;  // optional parameters (with or without a default)
  // The member's place in the dual interface's table of functions, in
  // bytes: (n + 7) pointers for the member n in declaration order.
  SHORT oVft = 0;
  WORD wFuncFlags = 0;
  ELEMDESC elemdescFunc;  // the result (HRESULT for a dual member)
  std::vector<ELEMDESC> lprgelemdescParam;
};

// An enum's constant.
struct VARDESC {
  MEMBERID memid = MEMBERID_NIL;
  ELEMDESC elemdescVar;
  VARIANT varValue;
};

struct TYPEATTR {
  GUID guid = GUID_NULL;
  LCID lcid = 0;
  TYPEKIND typekind = TKIND_ENUM;
  WORD cFuncs = 0;
  WORD cVars = 0;
  WORD cImplTypes = 0;
  WORD cbSizeVft = 0;
  WORD wTypeFlags = 0;
  WORD wMajorVerNum = 0;
  WORD wMinorVerNum = 0;
};

struct TLIBATTR {
  GUID guid = GUID_NULL;
  LCID lcid = 0;
  SYSKIND syskind = SYS_WIN64;
  WORD wMajorVerNum = 0;
  WORD wMinorVerNum = 0;
  WORD wLibFlags = 0;
};

class ITypeLib;

inline constexpr IID IID_ITypeInfo = {0x6E0B5B0C, 0x2C31, 0x4E3B, {0x9B, 0x51, 0x2E, 0x41, 0x7D, 0x18, 0x0C, 0x36}};
inline constexpr IID IID_ITypeLib = {0x0A7D6E8E, 0x4B2F, 0x4C0E, {0x8B, 0x33, 0x61, 0x1A, 0xE8, 0x2E, 0x5D, 0x47}};

class COMP_API ITypeInfo : public virtual IUnknown {
 public:
  // The records are the caller's until handed back to the Release* call.
  virtual HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) = 0;
  virtual void ReleaseTypeAttr(TYPEATTR* pTypeAttr) = 0;
  virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) = 0;
  virtual void ReleaseFuncDesc(FUNCDESC* pFuncDesc) = 0;
  virtual HRESULT GetVarDesc(UINT index, VARDESC** ppVarDesc) = 0;
  virtual void ReleaseVarDesc(VARDESC* pVarDesc) = 0;
  // The member's name followed by its parameters' names (an enum
  // constant's name alone); at most cMaxNames, each a new BSTR.
  virtual HRESULT GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) = 0;
  // The member's id for the first name and its parameters' positions for the others.
  virtual HRESULT GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) = 0;
  // MEMBERID_NIL for the type itself; any out pointer may be null.
  virtual HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                   BSTR* pBstrHelpFile) = 0;
  virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) = 0;
  virtual HRESULT GetImplTypeFlags(UINT index, INT* pImplTypeFlags) = 0;
  virtual HRESULT GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) = 0;

 protected:
  ~ITypeInfo() override = default;
};

class COMP_API ITypeLib : public virtual IUnknown {
 public:
  virtual UINT GetTypeInfoCount() = 0;
  virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT GetTypeInfoType(UINT index, TYPEKIND* pTKind) = 0;
  virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT GetLibAttr(TLIBATTR** ppTLibAttr) = 0;
  virtual void ReleaseTLibAttr(TLIBATTR* pTLibAttr) = 0;
  // index -1 for the library itself.
  virtual HRESULT GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                   BSTR* pBstrHelpFile) = 0;
  // Whether a type or member of the library has the name (without regard to case).
  virtual HRESULT IsName(LPOLESTR szNameBuf, ULONG lHashVal, BOOL* pfName) = 0;

 protected:
  ~ITypeLib() override = default;
};

namespace plat::com {
// The library in a block of the binary form (copied; the block may go).
COMP_API HRESULT LoadTypeLibFromMemory(const void* bytes, size_t size, ITypeLib** pptlib);
// The module's resource "TYPELIB" 1 (null: the main module).
COMP_API HRESULT LoadTypeLibFromModule(HMODULE module, ITypeLib** pptlib);
}  // namespace plat::com
