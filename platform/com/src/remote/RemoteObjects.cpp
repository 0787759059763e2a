// The stand-ins of the other process's objects: late-bound calls, the
// interfaces they answer, and their connection points.
#include <cstring>
#include <map>

#include "com/ErrorInfo.h"
#include "com/TypeInfo.h"
#include "remote/Remote.h"

namespace plat::com::remote {
namespace {

// Whether a registered type library describes the interface as dispatch
// only (an event interface): a stand-in may answer it with its IDispatch.
// Dual interfaces' ids are not answered, since their early-bound table
// cannot reach another process.
bool RemoteIsDispatchOnly(REFIID riid) {
  // Shared by all threads and guarded by the lock. The map is allocated once and never deleted, so
  // calls made while the process's static objects are being destroyed can still use it.
  static std::mutex lock;
  static std::map<std::u16string, bool>* known = new std::map<std::u16string, bool>;
  const std::u16string iid = GuidText(riid);
  {
    // The lock covers only the lookup. The registry and the type library are read without it, so
    // two threads may both work out the same new id; the second then stores the same entry again.
    std::lock_guard<std::mutex> guard(lock);
    if (auto it = known->find(iid); it != known->end()) return it->second;
  }
  // Stays false when any step below fails. That answer is remembered too, so a library registered
  // later goes unnoticed by this process once the id has been asked for.
  bool dispatchOnly = false;
  ClassRegistry registry;
  registry.Load();
  std::u16string libid, version;
  GUID lib = GUID_NULL;
  if (registry.GetValue(u"Interface\\" + iid + u"\\TypeLib", u"", &libid) &&
      registry.GetValue(u"Interface\\" + iid + u"\\TypeLib", u"Version", &version) &&
      SUCCEEDED(CLSIDFromString(libid.c_str(), &lib))) {
    // The version text is split at its dot: "2.1" gives major 2, since atoi stops at the dot, and
    // minor 1. A plain "2" gives minor 0.
    const size_t dot = version.find(u'.');
    const std::string text(version.begin(), version.end());
    const WORD major = WORD(std::atoi(text.c_str()));
    const WORD minor = dot == std::u16string::npos ? 0 : WORD(std::atoi(text.c_str() + dot + 1));
    _com_ptr_t<ITypeLib> library;
    _com_ptr_t<ITypeInfo> info;
    TYPEATTR* attr = nullptr;
    if (SUCCEEDED(LoadRegTypeLib(lib, major, minor, 0, &library)) &&
        SUCCEEDED(library->GetTypeInfoOfGuid(riid, &info)) && SUCCEEDED(info->GetTypeAttr(&attr))) {
      // A dual interface can also be described with TKIND_DISPATCH, so the kind alone does not
      // settle it; the flag must be clear as well.
      dispatchOnly = attr->typekind == TKIND_DISPATCH && !(attr->wTypeFlags & TYPEFLAG_FDUAL);
      info->ReleaseTypeAttr(attr);
    }
  }
  std::lock_guard<std::mutex> guard(lock);
  (*known)[iid] = dispatchOnly;
  return dispatchOnly;
}

// The error information that came with a reply, for the calling thread.
void RemoteSetErrorInfo(const std::vector<VARIANT>& v, size_t at) {
  // Cleared first, so that an error left on this thread by an earlier call is not taken for this
  // call's when the reply carries none.
  SetErrorInfo(0, nullptr);
  // Six values start at `at`: a flag whether there is information, the GUID as text, source,
  // description, help file and help context. A false flag leaves the thread without error
  // information.
  if (v.size() < at + 6 || v[at].vt != VT_BOOL || !v[at].boolVal) return;
  _com_ptr_t<ICreateErrorInfo> create;
  if (FAILED(CreateErrorInfo(&create))) return;
  GUID guid = GUID_NULL;
  CLSIDFromString(v[at + 1].Text().GetString(), &guid);
  create->SetGUID(guid);
  auto text = [&](size_t i) { return const_cast<LPOLESTR>(v[i].Text().GetString()); };
  if (v[at + 2].vt == VT_BSTR) create->SetSource(text(at + 2));
  if (v[at + 3].vt == VT_BSTR) create->SetDescription(text(at + 3));
  if (v[at + 4].vt == VT_BSTR) create->SetHelpFile(text(at + 4));
  if (v[at + 5].vt == VT_UI4) create->SetHelpContext(v[at + 5].ulVal);
  _com_ptr_t<IErrorInfo> info;
  if (SUCCEEDED(create->QueryInterface(&info))) SetErrorInfo(0, info);
}

// Writes a value that came back into the caller's reference.
void RemotePutBack(VARIANT& target, VARIANT&& value) {
  // The type the reference points to: VT_BYREF | VT_I4 becomes VT_I4.
  const VARTYPE kind = static_cast<VARTYPE>(target.vt & ~VT_BYREF);
  if (!target.byref) return;
  // A referenced VARIANT can take a value of whatever type came back. The typed references below
  // can only take their own type.
  if (kind == VT_VARIANT) {
    *target.pvarVal = std::move(value);
    return;
  }
  // A value of another type is dropped and the caller's variable keeps what it had, since its
  // storage has the size and ownership rules of its declared type.
  if (value.vt != kind) return;
  if (kind & VT_ARRAY) {
    // The caller's old array goes first, as its only pointer is about to be overwritten.
    SafeArrayDestroy(*target.pparray);
    *target.pparray = value.parray;
    value.vt = VT_EMPTY;  // the caller's reference owns it now
    return;
  }
  switch (kind) {
    case VT_BSTR:
      // The string is copied, not moved, so `value` keeps its type here and still frees its own
      // text.
      SysFreeString(*target.pbstrVal);
      *target.pbstrVal = SysAllocStringLen(value.Text().GetString(), UINT(value.Text().GetLength()));
      return;
    case VT_DISPATCH: {
      IDispatch*& slot = *target.ppdispVal;
      // The slot owned a reference to its old object, which is given back before the pointer is
      // replaced.
      if (slot) slot->Release();
      slot = value.pdispVal;
      value.vt = VT_EMPTY;  // its reference went with it
      return;
    }
    case VT_UNKNOWN: {
      IUnknown*& slot = *target.ppunkVal;
      if (slot) slot->Release();
      slot = value.punkVal;
      value.vt = VT_EMPTY;
      return;
    }
    default: {
      // The size of the caller's variable: copying 8 bytes into a VT_I2 reference would overwrite
      // the 6 bytes behind it. The kinds not listed below take the full 8.
      size_t size = 8;
      switch (kind) {
        case VT_I1: case VT_UI1: size = 1; break;
        case VT_I2: case VT_UI2: case VT_BOOL: size = 2; break;
        case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: size = 4; break;
        default: break;
      }
      std::memcpy(target.byref, &value.llVal, size);
      return;
    }
  }
}

// A connection point of the peer's object.
class RemoteConnectionPoint final : public IConnectionPoint {
 public:
  // The pointer must be to a RemoteObject, because Channel() casts it back without a check.
  // FindConnectionPoint makes sure of this before it constructs one.
  RemoteConnectionPoint(_com_ptr_t<IDispatch> point, REFIID iid) : m_point(std::move(point)), m_iid(iid) {}

  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == IID_IConnectionPoint) {
      *ppv = static_cast<IConnectionPoint*>(this);
      AddRef();
      return S_OK;
    }
    return IUnknown::QueryInterface(riid, ppv);
  }
  HRESULT GetConnectionInterface(IID* pIID) override {
    if (!pIID) return E_POINTER;
    *pIID = m_iid;
    return S_OK;
  }
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override {
    if (ppCPC) *ppCPC = nullptr;
    return E_NOTIMPL;
  }
  HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override {
    if (!pdwCookie) return E_POINTER;
    *pdwCookie = 0;
    if (!pUnkSink) return E_POINTER;
    WireMessage request, reply;
    request.op = WireOp::kAdvise;
    request.values.push_back(Target());
    _variant_t sink;
    // The variant takes over a reference when attached, so one is added for it; the caller's own
    // stays untouched.
    pUnkSink->AddRef();
    sink.AttachUnknown(pUnkSink);
    request.values.push_back(std::move(sink));
    HRESULT hr = Channel()->Call(request, &reply);
    if (FAILED(hr)) return hr;
    // Two results are kept apart: the one from Call tells whether an answer came, and the first
    // value of the reply is what the peer's Advise returned. The second is the cookie that
    // Unadvise later sends back.
    if (reply.values.size() < 2 || reply.values[0].vt != VT_I4 || reply.values[1].vt != VT_UI4)
      return RPC_E_INVALID_DATAPACKET;
    *pdwCookie = reply.values[1].ulVal;
    return reply.values[0].lVal;
  }
  HRESULT Unadvise(DWORD dwCookie) override {
    WireMessage request, reply;
    request.op = WireOp::kUnadvise;
    request.values.push_back(Target());
    request.values.push_back(_variant_t::Of(VT_UI4, dwCookie));
    HRESULT hr = Channel()->Call(request, &reply);
    if (FAILED(hr)) return hr;
    if (reply.values.empty() || reply.values[0].vt != VT_I4) return RPC_E_INVALID_DATAPACKET;
    return reply.values[0].lVal;
  }
  HRESULT EnumConnections(IEnumConnections** ppEnum) override {
    if (ppEnum) *ppEnum = nullptr;
    return E_NOTIMPL;
  }

 private:
  // The peer's connection point, which is no dispatch object: as VT_UNKNOWN.
  _variant_t Target() const {
    IUnknown* point = static_cast<IUnknown*>(m_point.GetInterfacePtr());
    // For the returned variant, which releases it when the request goes.
    point->AddRef();
    _variant_t v;
    v.AttachUnknown(point);
    return v;
  }
  // The return type is qualified because inside this class the name Channel means this method.
  remote::Channel* Channel() const { return dynamic_cast<RemoteObject*>(m_point.GetInterfacePtr())->GetChannel(); }
  _com_ptr_t<IDispatch> m_point;
  IID m_iid;
};

}  // namespace

RemoteObject::~RemoteObject() { m_channel->DropRemote(m_id); }

HRESULT RemoteObject::AskInterface(REFIID riid) {
  WireMessage request, reply;
  request.op = WireOp::kQueryInterface;
  request.values.push_back(_variant_t(static_cast<IDispatch*>(this)));
  request.values.push_back(_variant_t(GuidText(riid).c_str()));
  const HRESULT hr = m_channel->Call(request, &reply);
  // A failure here is the connection's; the peer's own answer is in the first value below.
  if (FAILED(hr)) return hr;
  if (reply.values.empty() || reply.values[0].vt != VT_I4) return RPC_E_INVALID_DATAPACKET;
  return reply.values[0].lVal;
}

HRESULT RemoteObject::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // Answered without asking the peer. IUnknown gives the same pointer each time, as COM requires
  // for comparing the identity of objects.
  if (riid == IID_IUnknown || riid == IID_IDispatch) {
    *ppv = static_cast<IDispatch*>(this);
  } else if (riid == IID_IConnectionPointContainer) {
    // Any failure counts as a missing interface, also a closed connection or a rejected call. The
    // answer is not remembered, so each query is a call to the peer.
    if (FAILED(AskInterface(riid))) return E_NOINTERFACE;
    *ppv = static_cast<IConnectionPointContainer*>(this);
  } else if (RemoteIsDispatchOnly(riid)) {
    // The IDispatch pointer can stand for such an interface because a dispatch-only interface adds
    // no entries to the function table of IDispatch.
    if (FAILED(AskInterface(riid))) return E_NOINTERFACE;
    *ppv = static_cast<IDispatch*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT RemoteObject::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (cNames == 0) return S_OK;
  if (!rgszNames || !rgDispId) return E_INVALIDARG;
  WireMessage request, reply;
  request.op = WireOp::kGetIDsOfNames;
  request.values.push_back(_variant_t(static_cast<IDispatch*>(this)));
  request.values.push_back(_variant_t::Of(VT_UI4, lcid));
  for (UINT i = 0; i < cNames; ++i) request.values.push_back(_variant_t(rgszNames[i] ? rgszNames[i] : u""));
  HRESULT hr = m_channel->Call(request, &reply);
  if (FAILED(hr)) return hr;
  // The count must match exactly, since the copy below writes cNames ids into the caller's array.
  if (reply.values.size() < 2 || reply.values[0].vt != VT_I4 || reply.values[1].vt != (VT_ARRAY | VT_I4) ||
      !reply.values[1].parray || reply.values[1].parray->rgsabound[0].cElements != cNames)
    return RPC_E_INVALID_DATAPACKET;
  // Copied whatever the peer's result is, so with DISP_E_UNKNOWNNAME the caller can still see
  // which names were found.
  std::memcpy(rgDispId, reply.values[1].parray->pvData, cNames * sizeof(DISPID));
  return reply.values[0].lVal;
}

HRESULT RemoteObject::Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                             VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  DISPPARAMS none;
  DISPPARAMS& params = pDispParams ? *pDispParams : none;
  if (params.cNamedArgs > params.cArgs || (params.cArgs && !params.rgvarg) ||
      (params.cNamedArgs && !params.rgdispidNamedArgs))
    return E_INVALIDARG;
  WireMessage request, reply;
  request.op = WireOp::kInvoke;
  request.values.push_back(_variant_t(static_cast<IDispatch*>(this)));
  request.values.push_back(_variant_t::Of(VT_I4, dispIdMember));
  request.values.push_back(_variant_t::Of(VT_UI4, lcid));
  request.values.push_back(_variant_t::Of(VT_UI2, wFlags));
  request.values.push_back(_variant_t(pVarResult != nullptr));
  // Stays VT_EMPTY when there are no named arguments but is sent all the same, so the arguments
  // always start at the seventh value.
  _variant_t named;
  if (params.cNamedArgs) {
    named.AttachArray(SafeArrayCreateVector(VT_I4, 0, params.cNamedArgs));
    std::memcpy(named.parray->pvData, params.rgdispidNamedArgs, params.cNamedArgs * sizeof(DISPID));
  }
  request.values.push_back(std::move(named));
  // refKinds runs parallel to values: 0 for the six leading ones, then one entry for each
  // argument.
  request.refKinds.assign(request.values.size(), 0);
  std::vector<UINT> byRef;
  for (UINT i = 0; i < params.cArgs; ++i) {
    const VARIANT& arg = params.rgvarg[i];
    if (arg.vt & VT_BYREF) {
      _variant_t plain;
      // A pointer means nothing in the other process, so the value behind it is sent and its type
      // noted in refKinds. byRef keeps the argument's index for writing the answer back.
      const HRESULT hr = VariantCopyInd(&plain, &arg);
      if (FAILED(hr)) {
        if (puArgErr) *puArgErr = i;
        return hr;
      }
      request.values.push_back(std::move(plain));
      request.refKinds.push_back(static_cast<VARTYPE>(arg.vt & ~VT_BYREF));
      byRef.push_back(i);
    } else {
      request.values.push_back(arg);
      request.refKinds.push_back(0);
    }
  }
  HRESULT hr = m_channel->Call(request, &reply);
  if (FAILED(hr)) return hr;
  // hr, result, argErr, the exception (6), the error information (6), then the references' values.
  std::vector<VARIANT>& v = reply.values;
  // A failure may come as a single value, without the other parts of a full reply.
  if (v.size() == 1 && v[0].vt == VT_I4 && FAILED(v[0].lVal)) return v[0].lVal;
  // With arguments 0 and 2 by reference, byRef is {0, 2} and the reply has 17 values: v[15] goes
  // back to argument 0 and v[16] to argument 2.
  if (v.size() != 15 + byRef.size() || v[0].vt != VT_I4 || v[2].vt != VT_UI4) return RPC_E_INVALID_DATAPACKET;
  hr = v[0].lVal;
  if (pVarResult) *pVarResult = std::move(v[1]);
  // These are the two results for which IDispatch defines the argument index.
  if (puArgErr && (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND)) *puArgErr = v[2].ulVal;
  if (pExcepInfo && hr == DISP_E_EXCEPTION) {
    pExcepInfo->wCode = WORD(v[3].lVal);
    pExcepInfo->bstrSource = v[4].Text();
    pExcepInfo->bstrDescription = v[5].Text();
    pExcepInfo->bstrHelpFile = v[6].Text();
    pExcepInfo->dwHelpContext = v[7].ulVal;
    pExcepInfo->scode = v[8].lVal;
  }
  RemoteSetErrorInfo(v, 9);
  // Done for failed calls too, as long as the reply has the full form.
  for (size_t i = 0; i < byRef.size(); ++i) RemotePutBack(params.rgvarg[byRef[i]], std::move(v[15 + i]));
  return hr;
}

HRESULT RemoteObject::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
  if (!ppCP) return E_POINTER;
  *ppCP = nullptr;
  WireMessage request, reply;
  request.op = WireOp::kFindConnectionPoint;
  request.values.push_back(_variant_t(static_cast<IDispatch*>(this)));
  request.values.push_back(_variant_t(GuidText(riid).c_str()));
  HRESULT hr = m_channel->Call(request, &reply);
  if (FAILED(hr)) return hr;
  if (reply.values.size() < 2 || reply.values[0].vt != VT_I4) return RPC_E_INVALID_DATAPACKET;
  if (FAILED(reply.values[0].lVal)) return reply.values[0].lVal;
  IUnknown* object = ObjectOf(reply.values[1]);
  auto* point = object ? dynamic_cast<RemoteObject*>(object) : nullptr;
  if (!point) return RPC_E_INVALID_DATAPACKET;
  *ppCP = new RemoteConnectionPoint(_com_ptr_t<IDispatch>(static_cast<IDispatch*>(point)), riid);
  (*ppCP)->AddRef();
  return S_OK;
}

}  // namespace plat::com::remote
