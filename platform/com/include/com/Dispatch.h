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
#include "com/Results.h"
#include "com/Variant.h"
#include "win32/Guid.h"
#include "win32/WinTypes.h"

class ITypeInfo;

// (A repeated typedef of the same type is allowed: Nls.h declares it too.)
typedef DWORD LCID;
typedef LONG DISPID;
typedef DISPID MEMBERID;
typedef char16_t* LPOLESTR;

#define DISPID_UNKNOWN ((DISPID)-1)
#define DISPID_VALUE ((DISPID)0)
#define DISPID_PROPERTYPUT ((DISPID)-3)
#define DISPID_NEWENUM ((DISPID)-4)
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

inline constexpr IID IID_NULL = GUID_NULL;
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The arguments of a call: cArgs values, the first argument at the end;
// the first cNamedArgs of them are named by rgdispidNamedArgs (a property
// put names its value DISPID_PROPERTYPUT).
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
  CString bstrHelpFile;
  DWORD dwHelpContext = 0;
  HRESULT scode = S_OK;
};

class COMP_API IDispatch : public virtual IUnknown {
 public:
  using IUnknown::QueryInterface;
  // Answers IDispatch and IUnknown; a class with more interfaces answers them too.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv != nullptr && riid == IID_IDispatch) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    return IUnknown::QueryInterface(riid, ppv);
  }
  // How many type descriptions the object offers (0 or 1); an object
  // without one answers 0.
  virtual HRESULT GetTypeInfoCount(UINT* pctinfo) {
    if (pctinfo == nullptr) return E_INVALIDARG;
    *pctinfo = 0;
    return S_OK;
  }
  // Its type description, with a reference for the caller (iTInfo 0).
  virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) {
    (void)iTInfo;
    (void)lcid;
    if (ppTInfo == nullptr) return E_INVALIDARG;
    *ppTInfo = nullptr;
    return DISP_E_BADINDEX;
  }
  // One id per name (cNames names; a failure leaves DISPID_UNKNOWN for the
  // names not known and answers DISP_E_UNKNOWNNAME).
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) = 0;
  // Calls the member: pVarResult (may be null) takes the result, pExcepInfo
  // (may be null) the exception of a call that answers DISP_E_EXCEPTION.
  virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                         VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;

 protected:
  ~IDispatch() override = default;
};

typedef IDispatch* LPDISPATCH;

// The argument at position (0 is the first argument), given by name
// (a named argument whose id is the position) or else by place, converted
// to vtTarg into pvarResult. DISP_E_PARAMNOTFOUND when the call has none
// there; a conversion that fails answers its result (DISP_E_TYPEMISMATCH,
// DISP_E_OVERFLOW) and puts the argument's index in rgvarg in *puArgErr.
COMP_API HRESULT DispGetParam(DISPPARAMS* pdispparams, UINT position, VARTYPE vtTarg, VARIANT* pvarResult,
                              UINT* puArgErr);
