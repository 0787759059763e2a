#pragma once
// Automation's late binding: IDispatch with its argument block and its
// exception record, as the system's hosts and pages call each other. Names
// become dispatch ids through GetIDsOfNames, calls go through Invoke with
// the arguments in reverse order (the first one last), as on Windows.
//
// Interfaces that one object may offer together derive virtually from
// IUnknown, so the object keeps one reference count and QueryInterface
// (a dynamic cast) finds each of them.
#include "com/ComPtr.h"
#include "com/Variant.h"
#include "win32/Guid.h"
#include "win32/WinTypes.h"

// (A repeated typedef of the same type is allowed: Nls.h declares it too.)
typedef DWORD LCID;
typedef LONG DISPID;
typedef char16_t* LPOLESTR;

#define DISPID_UNKNOWN ((DISPID)-1)
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4

#ifndef DISP_E_UNKNOWNNAME
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006L)
#endif
#ifndef DISP_E_MEMBERNOTFOUND
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003L)
#endif
#ifndef DISP_E_EXCEPTION
#define DISP_E_EXCEPTION ((HRESULT)0x80020009L)
#endif
#ifndef DISP_E_BADPARAMCOUNT
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000EL)
#endif

inline constexpr IID IID_NULL = GUID_NULL;

// The arguments of a call: cArgs values, the first argument at the end.
struct DISPPARAMS {
  VARIANT* rgvarg = nullptr;
  DISPID* rgdispidNamedArgs = nullptr;
  UINT cArgs = 0;
  UINT cNamedArgs = 0;
};

// What a call that failed with DISP_E_EXCEPTION tells about its exception.
struct EXCEPINFO {
  WORD wCode = 0;
  CString bstrSource;
  CString bstrDescription;
  HRESULT scode = S_OK;
};

class COMP_API IDispatch : public virtual IUnknown {
 public:
  // One id per name (cNames names; a failure leaves DISPID_UNKNOWN for the
  // names not known and answers DISP_E_UNKNOWNNAME).
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) = 0;
  // Calls the member: pVarResult (may be null) takes the result, pExcepInfo
  // (may be null) the exception of a call that answers DISP_E_EXCEPTION.
  virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                         VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
};

typedef IDispatch* LPDISPATCH;
