#pragma once
// The dual dispatch implementation: late-bound calls on an object of a dual
// interface go through the interface's dispatch table, which the
// type-library compiler writes beside its header. The table unpacks
// DISPPARAMS (the arguments in reverse order, a property put's value named
// DISPID_PROPERTYPUT, out arguments as VT_BYREF, the [out,retval] into the
// result, an omitted optional as VT_ERROR) and calls the member. Names and
// the type description come from the type library, found by its id and
// version among the modules' TYPELIB resources and kept once loaded.
//
//   class CThing : public plat::com::IDispatchImpl<IThing> { ... members of IThing ... };
#include <atomic>

#include "com/Dispatch.h"
#include "com/Export.h"
#include "com/ObjectCast.h"
#include "com/TypeInfo.h"

namespace plat::com {

class DispatchCall;

// One member of a dual interface, as its table lists it.
struct DispatchMember {
  MEMBERID id;
  WORD kind;            // INVOKE_FUNC, INVOKE_PROPERTYGET, INVOKE_PROPERTYPUT, INVOKE_PROPERTYPUTREF
  USHORT params;        // declared parameters, the retval one included
  USHORT required;      // leading in parameters that must be given
  bool retval;          // the last parameter is [out,retval]
  HRESULT (*call)(void* self, DispatchCall& call);
};

struct DispatchTable {
  const DispatchMember* members;
  size_t count;
};

// The arguments of one call by declared position, for the table's calls.
class COMP_API DispatchCall {
 public:
  DispatchCall(VARIANT** slots, const UINT* rgIndex, LCID lcid, VARIANT* result, UINT* argErr)
      : m_slots(slots), m_rgIndex(rgIndex), m_lcid(lcid), m_result(result), m_argErr(argErr) {}

  // An in argument converted to the kind (false, with the call's result set, when it cannot be).
  // A missing optional one takes the default when there is one, else stays missing.
  bool Arg(UINT i, VARTYPE vt, VARIANT* out, const VARIANT* defaultValue = nullptr);
  // An in VARIANT: the argument with references resolved; a missing one is
  // VT_ERROR DISP_E_PARAMNOTFOUND (or the default).
  bool ArgVariant(UINT i, VARIANT* out, const VARIANT* defaultValue = nullptr);
  // An in object of the interface I (null allowed), valid while the call
  // runs (the caller's argument keeps its reference).
  template <typename I>
  bool ArgObject(UINT i, I** out) {
    IUnknown* object = nullptr;
    if (!ArgUnknown(i, &object)) return false;
    *out = ObjectCast<I>(object);
    if (object && !*out) return Fail(i, DISP_E_TYPEMISMATCH);
    return true;
  }
  // An in-out VARIANT: the caller's own one (the referenced one when it came
  // by reference), or the missing-argument value given for an omitted one.
  VARIANT* ArgInOutVariant(UINT i, VARIANT* missing);
  // An in-out number back to the caller when it came by reference (as the
  // reference's kind); one given by value keeps what it was.
  void PutBack(UINT i, const VARIANT& value);
  // Checks that an out argument is a reference the value of the kind can go into.
  bool CheckOut(UINT i, VARTYPE vt);
  // Writes the value through the out argument checked before.
  void PutOut(UINT i, const VARIANT& value);
  // The result of the call (an [out,retval]); null result pointer: dropped.
  void Return(VARIANT&& value) {
    if (m_result) *m_result = std::move(value);
  }
  void ReturnText(BSTR text);  // takes the string over
  HRESULT Result() const { return m_hr; }

 private:
  bool Fail(UINT i, HRESULT hr);
  // An in object argument as the caller's own pointer, unreferenced: the
  // argument as Arg converts it to VT_UNKNOWN, read in place when it is one.
  bool ArgUnknown(UINT i, IUnknown** out);

  VARIANT** m_slots;
  const UINT* m_rgIndex;
  LCID m_lcid;
  VARIANT* m_result;
  UINT* m_argErr;
  HRESULT m_hr = S_OK;
};

// A BSTR of an in argument's text for the length of the call.
class DispatchText {
 public:
  explicit DispatchText(const VARIANT& text)
      : m_text(SysAllocStringLen(text.Text().GetString(), UINT(text.Text().GetLength()))) {}
  DispatchText(const DispatchText&) = delete;
  DispatchText& operator=(const DispatchText&) = delete;
  ~DispatchText() { SysFreeString(m_text); }
  operator BSTR() const { return m_text; }

 private:
  BSTR m_text;
};

// Runs the member of the table that the id and flags name.
COMP_API HRESULT DispatchInvoke(const DispatchTable& table, void* self, DISPID id, LCID lcid, WORD flags,
                                DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);
// The type description of the interface iid in the library (libid, version),
// kept for the process once loaded; TYPE_E_LIBNOTREGISTERED when no module
// holds that library, TYPE_E_ELEMENTNOTFOUND when it lacks the interface.
COMP_API HRESULT LoadDualTypeInfo(REFGUID libid, WORD major, WORD minor, REFIID iid, ITypeInfo** ppTInfo);

template <class Interface>
class IDispatchImpl : public Interface {
 public:
  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv != nullptr && riid == Interface::kIID) {
      *ppv = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    return IDispatch::QueryInterface(riid, ppv);
  }
  HRESULT GetTypeInfoCount(UINT* pctinfo) override {
    if (pctinfo == nullptr) return E_INVALIDARG;
    *pctinfo = 1;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) override {
    if (ppTInfo == nullptr) return E_INVALIDARG;
    *ppTInfo = nullptr;
    if (iTInfo != 0) return DISP_E_BADINDEX;
    ITypeInfo* info = nullptr;
    const HRESULT hr = TypeInfo(&info);
    if (SUCCEEDED(hr)) {
      info->AddRef();
      *ppTInfo = info;
    }
    return hr;
  }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* info = nullptr;
    const HRESULT hr = TypeInfo(&info);
    return FAILED(hr) ? hr : info->GetIDsOfNames(rgszNames, cNames, rgDispId);
  }
  HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                 VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* info = nullptr;
    const HRESULT hr = TypeInfo(&info);
    if (FAILED(hr)) return hr;
    return DispatchInvoke(Interface::DispatchTableOf(), static_cast<Interface*>(this), dispIdMember, lcid, wFlags,
                          pDispParams, pVarResult, pExcepInfo, puArgErr);
  }

 private:
  // Loaded on first use and kept; a failure is tried again at the next call.
  static HRESULT TypeInfo(ITypeInfo** out) {
    static std::atomic<ITypeInfo*> kept{nullptr};
    ITypeInfo* info = kept.load(std::memory_order_acquire);
    if (info == nullptr) {
      const HRESULT hr =
          LoadDualTypeInfo(Interface::kLibId, Interface::kMajor, Interface::kMinor, Interface::kIID, &info);
      if (FAILED(hr)) return hr;
      ITypeInfo* expected = nullptr;
      if (!kept.compare_exchange_strong(expected, info)) {
        info->Release();
        info = expected;
      }
    }
    *out = info;
    return S_OK;
  }
};

}  // namespace plat::com
