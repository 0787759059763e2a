// Unpacking DISPPARAMS for the dispatch tables the compiler writes.
#include <mutex>
#include <vector>

#include "com/ClassRegistry.h"
#include "com/DispatchImpl.h"
#include "win32/Resource.h"

namespace plat::com {
namespace {

// Turns an automation call into a call of one table entry. DispatchInvoke finds the entry by id
// and kind, sorts the caller's arguments into slots in declared order, and passes the slots on in
// a DispatchCall. Through it the entry reads and converts inputs by slot number, and writes
// results back through the caller's references. A null slot and a DISP_E_PARAMNOTFOUND error value
// both count as an omitted input. Type information is loaded separately, from the registered type
// library.
bool DispatchIsMissing(const VARIANT* v) { return v == nullptr || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND); }

// Flags may be combined, so the order of the tests decides: with DISPATCH_METHOD |
// DISPATCH_PROPERTYGET a method is preferred, and a getter of the same id is used only when there
// is no method.
const DispatchMember* DispatchFind(const DispatchTable& table, DISPID id, WORD flags) {
  auto find = [&](WORD kind) -> const DispatchMember* {
    for (size_t i = 0; i < table.count; ++i)
      if (table.members[i].id == id && table.members[i].kind == kind) return &table.members[i];
    return nullptr;
  };
  if (flags & DISPATCH_PROPERTYPUTREF)
    if (const DispatchMember* m = find(INVOKE_PROPERTYPUTREF)) return m;
  if (flags & DISPATCH_PROPERTYPUT)
    if (const DispatchMember* m = find(INVOKE_PROPERTYPUT)) return m;
  if (flags & DISPATCH_METHOD)
    if (const DispatchMember* m = find(INVOKE_FUNC)) return m;
  if (flags & DISPATCH_PROPERTYGET)
    if (const DispatchMember* m = find(INVOKE_PROPERTYGET)) return m;
  return nullptr;
}

}  // namespace

// Returns false so that a caller can report and leave in one statement. The position goes out as
// an index into rgvarg, not as the slot number; a slot that no argument filled has no such index,
// and argErr stays untouched.
bool DispatchCall::Fail(UINT i, HRESULT hr) {
  m_hr = hr;
  if (m_argErr && m_rgIndex[i] != UINT(-1)) *m_argErr = m_rgIndex[i];
  return false;
}

bool DispatchCall::ArgVariant(UINT i, VARIANT* out, const VARIANT* defaultValue) {
  const VARIANT* in = m_slots[i];
  if (DispatchIsMissing(in)) {
    *out = defaultValue && defaultValue->vt != VT_EMPTY ? *defaultValue : _variant_t::Error(DISP_E_PARAMNOTFOUND);
    return true;
  }
  const HRESULT hr = VariantCopyInd(out, in);
  return SUCCEEDED(hr) || Fail(i, DISP_E_TYPEMISMATCH);
}

bool DispatchCall::Arg(UINT i, VARTYPE vt, VARIANT* out, const VARIANT* defaultValue) {
  const VARIANT* in = m_slots[i];
  if (DispatchIsMissing(in)) {
    // With no usable default the result is the zero of the kind asked for. Of has no case for
    // strings and objects and gives VT_EMPTY for them, hence the two fix-ups below.
    if (defaultValue == nullptr || defaultValue->vt == VT_EMPTY) {
      *out = _variant_t::Of(vt, 0);
      if (vt == VT_BSTR) out->SetText(CString());
      if (vt == VT_DISPATCH) *out = _variant_t(static_cast<IDispatch*>(nullptr));
      return true;
    }
    in = defaultValue;
  }
  if (in->vt == vt) {
    *out = *in;
    return true;
  }
  const HRESULT hr = VariantChangeTypeEx(out, in, m_lcid, 0, vt);
  // Overflow keeps its own code; each other conversion failure is reported as a type mismatch.
  if (FAILED(hr)) return Fail(i, hr == DISP_E_OVERFLOW ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH);
  return true;
}

// The pointer handed out is borrowed: no reference is added, so it must not be released by the
// receiver.
bool DispatchCall::ArgUnknown(UINT i, IUnknown** out) {
  *out = nullptr;
  const VARIANT* in = m_slots[i];
  if (in != nullptr && in->vt == VT_UNKNOWN) {
    *out = in->punkVal;
    return true;
  }
  if (in != nullptr && in->vt == VT_DISPATCH) {
    if (in->pdispVal != nullptr) *out = in->pdispVal;
    return true;
  }
  // Any other kind converts as Arg does; the converted copy's reference
  // goes with it, the caller's argument keeps the object for the call.
  VARIANT v;
  // For an omitted argument v comes back VT_EMPTY with a zeroed union, so the pointer read from it
  // is null.
  if (!Arg(i, VT_UNKNOWN, &v)) return false;
  *out = v.punkVal;
  return true;
}

// Establishes what PutOut relies on: the reference is not null and points at a VARIANT or at
// exactly the kind that will be written.
bool DispatchCall::CheckOut(UINT i, VARTYPE vt) {
  const VARIANT* in = m_slots[i];
  if (in == nullptr) return true;  // an omitted optional out argument: the value is dropped
  if (in->vt == (VT_BYREF | VT_VARIANT) || in->vt == (VT_BYREF | vt)) {
    if (in->byref == nullptr) return Fail(i, E_INVALIDARG);
    return true;
  }
  return Fail(i, DISP_E_TYPEMISMATCH);
}

void DispatchCall::PutOut(UINT i, const VARIANT& value) {
  VARIANT* in = m_slots[i];
  if (in == nullptr) return;
  if (in->vt == (VT_BYREF | VT_VARIANT)) {
    *in->pvarVal = value;
    return;
  }
  // The kind of the value, not of the reference, selects the pointer, so the two must already
  // agree here; CheckOut or PutBack sees to that.
  switch (value.vt) {
    case VT_BSTR:
      // The caller's variable owns its old string, which would leak if it were just overwritten.
      SysFreeString(*in->pbstrVal);
      *in->pbstrVal = SysAllocStringLen(value.Text().GetString(), UINT(value.Text().GetLength()));
      break;
    case VT_DISPATCH:
      if (*in->ppdispVal) (*in->ppdispVal)->Release();
      *in->ppdispVal = value.pdispVal;
      // The variant releases its own reference when it is destroyed, so the caller's pointer needs
      // one more.
      if (value.pdispVal) value.pdispVal->AddRef();
      break;
    case VT_UNKNOWN:
      if (*in->ppunkVal) (*in->ppunkVal)->Release();
      *in->ppunkVal = value.punkVal;
      if (value.punkVal) value.punkVal->AddRef();
      break;
    // Signed and unsigned kinds of one width share a store, since only the bits are copied.
    case VT_I1: case VT_UI1: *in->pbVal = value.bVal; break;
    case VT_I2: case VT_UI2: case VT_BOOL: *in->piVal = value.iVal; break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_ERROR: *in->plVal = value.lVal; break;
    case VT_I8: case VT_UI8: case VT_CY: *in->pllVal = value.llVal; break;
    case VT_R4: *in->pfltVal = value.fltVal; break;
    case VT_R8: case VT_DATE: *in->pdblVal = value.dblVal; break;
    default: break;
  }
}

// Gives the variant to work on in place: the caller's own one behind a reference, the argument
// itself, or the given stand-by when it was omitted.
VARIANT* DispatchCall::ArgInOutVariant(UINT i, VARIANT* missing) {
  VARIANT* in = m_slots[i];
  if (DispatchIsMissing(in)) return missing;
  if (in->vt == (VT_BYREF | VT_VARIANT) && in->pvarVal != nullptr) return in->pvarVal;
  return in;
}

// An argument passed by value is left alone. For a VT_BYREF | VT_I2 argument, a VT_I4 value of 5
// is converted and stored, while 70000 overflows and leaves the caller's variable unchanged.
void DispatchCall::PutBack(UINT i, const VARIANT& value) {
  VARIANT* in = m_slots[i];
  if (in == nullptr || !(in->vt & VT_BYREF) || in->byref == nullptr) return;
  const VARTYPE referenced = VARTYPE(in->vt & ~VT_BYREF);
  if (referenced == VT_VARIANT || referenced == value.vt) return PutOut(i, value);
  // Only the scalar kinds PutOut writes through; anything else stays.
  switch (referenced) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_BOOL: case VT_I4: case VT_UI4: case VT_INT:
    case VT_UINT: case VT_I8: case VT_UI8: case VT_R4: case VT_R8: break;
    default: return;
  }
  VARIANT converted;
  if (SUCCEEDED(VariantChangeTypeEx(&converted, &value, m_lcid, 0, referenced))) PutOut(i, converted);
}

// Takes ownership of the string and frees it even when no result is wanted. Null text gives an
// empty VT_BSTR, not VT_EMPTY.
void DispatchCall::ReturnText(BSTR text) {
  if (m_result) {
    m_result->SetText(CString(std::u16string_view(text ? text : u"", SysStringLen(text))));
  }
  SysFreeString(text);
}

HRESULT DispatchInvoke(const DispatchTable& table, void* self, DISPID id, LCID lcid, WORD flags,
                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
  (void)excepInfo;
  DISPPARAMS none;
  if (params == nullptr) params = &none;
  if (params->cNamedArgs > params->cArgs || (params->cArgs && params->rgvarg == nullptr) ||
      (params->cNamedArgs && params->rgdispidNamedArgs == nullptr))
    return E_INVALIDARG;
  const DispatchMember* member = DispatchFind(table, id, flags);
  if (member == nullptr) return DISP_E_MEMBERNOTFOUND;
  const bool put = member->kind == INVOKE_PROPERTYPUT || member->kind == INVOKE_PROPERTYPUTREF;
  const UINT declared = member->params;
  // The return value is counted among the declared parameters but is never passed as an argument:
  // 3 declared with a retval leave 2 inputs, and the last slot stays null.
  const UINT inputs = declared - (member->retval && declared ? 1 : 0);
  if (put && inputs == 0) return DISP_E_BADPARAMCOUNT;
  const UINT positional = params->cArgs - params->cNamedArgs;
  // A property put's value is named DISPID_PROPERTYPUT; the other arguments come by place.
  const UINT byPlace = put ? inputs - 1 : inputs;
  if (positional > byPlace) return DISP_E_BADPARAMCOUNT;
  // Up to 16 parameters need no allocation; the vectors serve longer lists and must live until the
  // member has returned.
  VARIANT* fixedSlots[16];
  UINT fixedIndex[16];
  std::vector<VARIANT*> manySlots;
  std::vector<UINT> manyIndex;
  VARIANT** slots = fixedSlots;
  UINT* rgIndex = fixedIndex;
  if (declared > 16) {
    manySlots.resize(declared);
    manyIndex.resize(declared);
    slots = manySlots.data();
    rgIndex = manyIndex.data();
  }
  for (UINT i = 0; i < declared; ++i) {
    slots[i] = nullptr;
    rgIndex[i] = UINT(-1);
  }
  for (UINT i = 0; i < positional; ++i) {
    // rgvarg holds the arguments last to first, with the named ones in front. With cArgs 3 and
    // cNamedArgs 1, parameter 0 is rgvarg[2], parameter 1 is rgvarg[1], and rgvarg[0] is the named
    // one.
    rgIndex[i] = params->cArgs - 1 - i;
    slots[i] = &params->rgvarg[rgIndex[i]];
  }
  bool havePutValue = false;
  for (UINT n = 0; n < params->cNamedArgs; ++n) {
    const DISPID name = params->rgdispidNamedArgs[n];
    UINT at = 0;
    if (name == DISPID_PROPERTYPUT && put) {
      // The value of a put is its last input, after any index arguments.
      at = inputs - 1;
      havePutValue = true;
    } else if (name >= 0 && UINT(name) < byPlace) {
      at = UINT(name);
    } else {
      if (argErr) *argErr = n;
      return DISP_E_PARAMNOTFOUND;
    }
    // A parameter given twice, by place and by name or by two names, is refused.
    if (slots[at] != nullptr) {
      if (argErr) *argErr = n;
      return DISP_E_PARAMNOTFOUND;
    }
    slots[at] = &params->rgvarg[n];
    rgIndex[at] = n;
  }
  if (put && !havePutValue) return DISP_E_PARAMNOTFOUND;
  // Every required argument is there, and not given as missing.
  for (UINT i = 0; i < member->required && i < inputs; ++i) {
    if (slots[i] == nullptr) return DISP_E_BADPARAMCOUNT;
    if (DispatchIsMissing(slots[i])) {
      if (argErr) *argErr = rgIndex[i];
      return DISP_E_PARAMNOTOPTIONAL;
    }
  }
  DispatchCall call(slots, rgIndex, lcid, result, argErr);
  if (result) result->Clear();
  return member->call(self, call);
}

// ---- the libraries' type descriptions
HRESULT LoadDualTypeInfo(REFGUID libid, WORD major, WORD minor, REFIID iid, ITypeInfo** ppTInfo) {
  if (ppTInfo == nullptr) return E_INVALIDARG;
  *ppTInfo = nullptr;
  ITypeLib* lib = nullptr;
  const HRESULT hr = LoadRegTypeLib(libid, major, minor, 0, &lib);
  if (FAILED(hr)) return hr;
  const HRESULT found = lib->GetTypeInfoOfGuid(iid, ppTInfo);
  // Only the local reference to the library is dropped, whether or not the type was found; a type
  // description that was found belongs to the caller.
  lib->Release();
  return found;
}

}  // namespace plat::com
