// The dispatch objects the engine hands out: Err, a module (its public
// procedures by name), a handler bound to a prototype, and the sink that
// turns a source's events into calls of `Sub <Name>_<Event>`. Each holds the
// runtime through a shared cell that the runtime empties when it goes, so a
// host that keeps one longer gets E_UNEXPECTED instead of a dangling call.
#include "com/Connect.h"
#include "lex/Lexer.h"
#include "run/Runtime.h"

namespace plat::script {

// ---- Err

namespace {

enum : DISPID {
  kErrNumber = 0,
  kErrDescription = 1,
  kErrSource = 2,
  kErrRaise = 3,
  kErrClear = 4,
  kErrHelpFile = 5,
  kErrHelpContext = 6
};

HRESULT ObjectsArgs(DISPPARAMS* params, std::vector<VARIANT>* args) {
  if (!params) return S_OK;
  for (UINT i = params->cArgs; i-- > params->cNamedArgs;) {
    VARIANT v;
    if (FAILED(VariantCopyInd(&v, &params->rgvarg[i]))) return DISP_E_TYPEMISMATCH;
    args->push_back(std::move(v));
  }
  return S_OK;
}

const VARIANT* ObjectsPutValue(DISPPARAMS* params) {
  if (!params || params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) return nullptr;
  return &params->rgvarg[0];
}

}  // namespace

HRESULT ErrObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  static const std::pair<const char16_t*, DISPID> kMembers[] = {{u"number", kErrNumber},
                                                                {u"description", kErrDescription},
                                                                {u"source", kErrSource},
                                                                {u"raise", kErrRaise},
                                                                {u"clear", kErrClear},
                                                                {u"helpfile", kErrHelpFile},
                                                                {u"helpcontext", kErrHelpContext}};
  if (count == 0 || !names || !ids) return E_INVALIDARG;
  const std::u16string name = FoldName(names[0]);
  for (const auto& [text, id] : kMembers) {
    if (name == text) {
      ids[0] = id;
      return S_OK;
    }
  }
  ids[0] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT ErrObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                          UINT*) {
  const VARIANT* put = (flags & DISPATCH_PROPERTYPUT) ? ObjectsPutValue(params) : nullptr;
  std::vector<VARIANT> args;
  if (FAILED(ObjectsArgs(params, &args))) return DISP_E_TYPEMISMATCH;
  try {
    switch (id) {
      case kErrNumber:
        if (put)
          number = ToLong(ValueOf(*put, args.emplace_back()));
        else if (result)
          *result = VARIANT(number);
        return S_OK;
      case kErrDescription:
        if (put)
          description = ToText(*put);
        else if (result)
          *result = VARIANT(CString(description));
        return S_OK;
      case kErrSource:
        if (put)
          source = ToText(*put);
        else if (result)
          *result = VARIANT(CString(source));
        return S_OK;
      case kErrHelpFile:
        if (result) *result = VARIANT(CString());
        return S_OK;
      case kErrHelpContext:
        if (result) *result = VARIANT(LONG(0));
        return S_OK;
      case kErrClear:
        Clear();
        return S_OK;
      case kErrRaise: {
        if (args.empty()) return DISP_E_PARAMNOTOPTIONAL;
        const LONG raised = ToLong(args[0]);
        auto given = [&](size_t i) {
          return i < args.size() && !(args[i].vt == VT_ERROR && args[i].scode == DISP_E_PARAMNOTFOUND);
        };
        if (!excep) return E_FAIL;
        excep->bstrSource = given(1) ? CString(ToText(args[1])) : CString();
        excep->bstrDescription = CString(given(2) ? ToText(args[2]) : ErrorText(raised));
        // Numbers of the language travel in the control facility; others are results already.
        excep->scode = (raised >= 0 && raised <= 0xFFFF) ? static_cast<HRESULT>(0x800A0000 | raised) : raised;
        return DISP_E_EXCEPTION;
      }
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  } catch (const RunError&) {
    return DISP_E_TYPEMISMATCH;
  }
}

// ---- modules

namespace {

// A failed run as the caller of Invoke sees it: the script's error.
HRESULT ObjectsRunResult(HRESULT hr, Runtime* rt, EXCEPINFO* excep) {
  if (hr != E_FAIL) return SUCCEEDED(hr) ? S_OK : hr;
  if (excep) {
    excep->scode = static_cast<HRESULT>(0x800A0000 | (rt->lastError.number & 0xFFFF));
    excep->bstrDescription = rt->lastError.text;
    excep->bstrSource = rt->lastError.file;
  }
  return DISP_E_EXCEPTION;
}

HRESULT ObjectsCall(Runtime* rt, Procedure* proc, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep) {
  std::vector<VARIANT*> args;
  if (params)
    for (UINT i = params->cArgs; i-- > params->cNamedArgs;) args.push_back(&params->rgvarg[i]);
  VARIANT value;
  const HRESULT hr = rt->RunProcedure(proc, args, result ? &value : nullptr);
  if (result && SUCCEEDED(hr)) *result = std::move(value);
  return ObjectsRunResult(hr, rt, excep);
}

class ModuleObject final : public IDispatch {
 public:
  ModuleObject(std::shared_ptr<Runtime*> rt, Module* module) : m_rt(std::move(rt)), m_module(module) {}
  using IUnknown::QueryInterface;
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (count == 0 || !names || !ids) return E_INVALIDARG;
    if (!*m_rt) return E_UNEXPECTED;
    const auto it = m_module->procIndex.find(FoldName(names[0]));
    if (it == m_module->procIndex.end() || !it->second->isPublic) {
      ids[0] = DISPID_UNKNOWN;
      return DISP_E_UNKNOWNNAME;
    }
    for (size_t i = 0; i < m_module->procs.size(); ++i)
      if (m_module->procs[i].get() == it->second) ids[0] = static_cast<DISPID>(i + 1);
    return S_OK;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep, UINT*) override {
    Runtime* rt = *m_rt;
    if (!rt) return E_UNEXPECTED;
    if (id < 1 || static_cast<size_t>(id) > m_module->procs.size()) return DISP_E_MEMBERNOTFOUND;
    Procedure* proc = m_module->procs[static_cast<size_t>(id - 1)].get();
    if (!proc->isPublic) return DISP_E_MEMBERNOTFOUND;
    return ObjectsCall(rt, proc, params, result, excep);
  }

 private:
  ~ModuleObject() override = default;
  std::shared_ptr<Runtime*> m_rt;
  Module* m_module;
};

// ---- handlers

class HandlerObject final : public IDispatch {
 public:
  HandlerObject(std::shared_ptr<Runtime*> rt, std::unique_ptr<Procedure> prototype)
      : m_rt(std::move(rt)), m_prototype(std::move(prototype)) {}
  using IUnknown::QueryInterface;
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (count == 0 || !names || !ids) return E_INVALIDARG;
    if (FoldName(names[0]) == m_prototype->folded) {
      ids[0] = 1;
      return S_OK;
    }
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT*) override {
    Runtime* rt = *m_rt;
    if (!rt) return E_UNEXPECTED;
    Procedure* bound = Bound(rt);
    if (id == DISPID_VALUE && (flags & DISPATCH_PROPERTYGET)) {
      if (result) *result = VARIANT(bound != nullptr);
      return S_OK;
    }
    if (id != 1) return DISP_E_MEMBERNOTFOUND;
    if (!bound) return DISP_E_MEMBERNOTFOUND;
    return ObjectsCall(rt, bound, params, result, excep);
  }

 private:
  ~HandlerObject() override = default;
  // The newest module's procedure of the prototype's name, when its signature is the prototype's.
  Procedure* Bound(Runtime* rt) const {
    for (auto it = rt->modules.rbegin(); it != rt->modules.rend(); ++it) {
      const auto found = (*it)->procIndex.find(m_prototype->folded);
      if (found == (*it)->procIndex.end()) continue;
      return SameSignature(*found->second, *m_prototype) ? found->second : nullptr;
    }
    return nullptr;
  }
  std::shared_ptr<Runtime*> m_rt;
  std::unique_ptr<Procedure> m_prototype;
};

// ---- event sinks

class EventSink final : public IDispatch {
 public:
  EventSink(std::shared_ptr<Runtime*> rt, Module* module, std::u16string prefix, const IID& iid, ITypeInfo* events)
      : m_rt(std::move(rt)), m_module(module), m_prefix(FoldName(prefix)), m_iid(iid), m_events(events) {
    m_events->AddRef();
  }
  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == m_iid) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return IDispatch::QueryInterface(riid, ppv);
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // An event without a handler is skipped; a handler's error ends it through
  // the error callback and never reaches the source.
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    Runtime* rt = *m_rt;
    if (!rt) return S_OK;
    BSTR name = nullptr;
    UINT got = 0;
    if (FAILED(m_events->GetNames(id, &name, 1, &got)) || got == 0) return S_OK;
    const std::u16string event = FoldName(std::u16string(name, SysStringLen(name)));
    SysFreeString(name);
    const auto it = m_module->procIndex.find(m_prefix + u"_" + event);
    if (it == m_module->procIndex.end()) return S_OK;
    std::vector<VARIANT*> args;
    if (params)
      for (UINT i = params->cArgs; i-- > params->cNamedArgs;) args.push_back(&params->rgvarg[i]);
    rt->RunProcedure(it->second, args, nullptr);
    return S_OK;
  }

 private:
  ~EventSink() override { m_events->Release(); }
  std::shared_ptr<Runtime*> m_rt;
  Module* m_module;
  std::u16string m_prefix;
  IID m_iid;
  ITypeInfo* m_events;
};

// The default source interface of the object's class, found through its
// type library: the coclass whose default interface the object has.
HRESULT ObjectsSourceOf(IDispatch* source, IID* iid, ITypeInfo** events) {
  ITypeInfo* own = nullptr;
  if (FAILED(source->GetTypeInfo(0, kScriptLocale, &own)) || !own) return E_NOINTERFACE;
  TYPEATTR* attr = nullptr;
  GUID ownIid = GUID_NULL;
  if (SUCCEEDED(own->GetTypeAttr(&attr))) {
    ownIid = attr->guid;
    own->ReleaseTypeAttr(attr);
  }
  ITypeLib* lib = nullptr;
  UINT index = 0;
  const HRESULT hr = own->GetContainingTypeLib(&lib, &index);
  own->Release();
  if (FAILED(hr) || !lib) return E_NOINTERFACE;
  HRESULT found = E_NOINTERFACE;
  for (UINT i = 0; i < lib->GetTypeInfoCount() && found != S_OK; ++i) {
    TYPEKIND kind;
    ITypeInfo* cls = nullptr;
    if (FAILED(lib->GetTypeInfoType(i, &kind)) || kind != TKIND_COCLASS || FAILED(lib->GetTypeInfo(i, &cls))) continue;
    TYPEATTR* ca = nullptr;
    cls->GetTypeAttr(&ca);
    const WORD impls = ca ? ca->cImplTypes : 0;
    if (ca) cls->ReleaseTypeAttr(ca);
    ITypeInfo* defaultIn = nullptr;
    ITypeInfo* sourceOut = nullptr;
    for (UINT k = 0; k < impls; ++k) {
      INT flags = 0;
      HREFTYPE ref = 0;
      ITypeInfo* t = nullptr;
      if (FAILED(cls->GetImplTypeFlags(k, &flags)) || FAILED(cls->GetRefTypeOfImplType(k, &ref)) ||
          FAILED(cls->GetRefTypeInfo(ref, &t)))
        continue;
      if ((flags & IMPLTYPEFLAG_FSOURCE) && !sourceOut)
        sourceOut = t;
      else if ((flags & IMPLTYPEFLAG_FDEFAULT) && !defaultIn)
        defaultIn = t;
      else
        t->Release();
    }
    TYPEATTR* da = nullptr;
    if (defaultIn && sourceOut && SUCCEEDED(defaultIn->GetTypeAttr(&da))) {
      if (da->guid == ownIid) {
        TYPEATTR* sa = nullptr;
        if (SUCCEEDED(sourceOut->GetTypeAttr(&sa))) {
          *iid = sa->guid;
          sourceOut->ReleaseTypeAttr(sa);
          *events = sourceOut;
          sourceOut = nullptr;
          found = S_OK;
        }
      }
      defaultIn->ReleaseTypeAttr(da);
    }
    if (defaultIn) defaultIn->Release();
    if (sourceOut) sourceOut->Release();
    cls->Release();
  }
  lib->Release();
  return found;
}

}  // namespace

bool HasOwnDispatchIds(IDispatch* object) { return dynamic_cast<ModuleObject*>(object) != nullptr; }

bool TakesLanguageArrays(IDispatch* object) {
  return dynamic_cast<ModuleObject*>(object) || dynamic_cast<HandlerObject*>(object) ||
         dynamic_cast<ScriptArray*>(object);
}

HRESULT CreateModuleObject(Runtime* runtime, Module* module, IDispatch** out) {
  *out = new ModuleObject(runtime->self, module);
  (*out)->AddRef();
  return S_OK;
}

HRESULT CreateHandlerObject(Runtime* runtime, std::unique_ptr<Procedure> prototype, IDispatch** out) {
  *out = new HandlerObject(runtime->self, std::move(prototype));
  (*out)->AddRef();
  return S_OK;
}

HRESULT ConnectEventSink(Runtime* runtime, Module* module, const std::u16string& prefix, IDispatch* source,
                         std::function<void()>* disconnect) {
  IID iid = GUID_NULL;
  ITypeInfo* events = nullptr;
  if (FAILED(ObjectsSourceOf(source, &iid, &events))) return E_NOINTERFACE;
  IConnectionPointContainer* container = nullptr;
  IConnectionPoint* point = nullptr;
  HRESULT hr = source->QueryInterface(&container);
  if (SUCCEEDED(hr)) {
    hr = container->FindConnectionPoint(iid, &point);
    container->Release();
  }
  if (FAILED(hr) || !point) {
    events->Release();
    return E_NOINTERFACE;
  }
  auto* sink = new EventSink(runtime->self, module, prefix, iid, events);
  events->Release();
  sink->AddRef();
  DWORD cookie = 0;
  hr = point->Advise(static_cast<IDispatch*>(sink), &cookie);
  sink->Release();
  if (FAILED(hr)) {
    point->Release();
    return hr;
  }
  *disconnect = [point, cookie] {
    point->Unadvise(cookie);
    point->Release();
  };
  return S_OK;
}

}  // namespace plat::script
