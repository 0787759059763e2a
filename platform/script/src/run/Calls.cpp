// Calls of the runner: procedures of the modules (arguments by reference or
// by value, optional ones, the depth limit), automation members (dispatch ids
// cached per call site and object type, errors of the call), and what the
// built-ins ask of the host.
#include <pthread.h>

#include "com/ClassRegistry.h"
#include "com/ErrorInfo.h"
#include "run/Runtime.h"
#include "win32/ShellLink.h"

namespace plat::script {

namespace {

constexpr size_t kCallsMaxDepth = 10000;

// Keeps a frame on the call stack for as long as it runs.
class CallsFramePush {
 public:
  CallsFramePush(Runtime& rt, Frame& f) : m_rt(rt) {
    rt.frames.push_back(&f);
    ++rt.depth;
  }
  ~CallsFramePush() {
    m_rt.frames.pop_back();
    --m_rt.depth;
  }
  CallsFramePush(const CallsFramePush&) = delete;
  CallsFramePush& operator=(const CallsFramePush&) = delete;

 private:
  Runtime& m_rt;
};

bool CallsStackExhausted(const Runtime& rt) {
  char probe = 0;
  return rt.stackBase && static_cast<size_t>(rt.stackBase - &probe) > rt.stackBudget;
}

// How much of the thread's stack a run may use: what is left below the
// run's first frame, less a margin for the calls that leave the engine.
size_t CallsStackBudget(char* base) {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 1u << 20;
  void* low = nullptr;
  size_t size = 0;
  pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  const size_t left = static_cast<size_t>(base - static_cast<char*>(low));
  return left > (2u << 20) ? left - (1u << 20) : left / 2;
}

LONG CallsNumberOf(HRESULT hr) {
  // A result of the control facility carries the language's number in its low word.
  if (((static_cast<ULONG>(hr) >> 16) & 0x1FFF) == 0xA) return hr & 0xFFFF;
  return hr;
}

// A parameter's value from an argument passed by value.
void CallsBindValue(VARIANT& slot, const Param& p, VARIANT&& value, Runtime& rt) {
  VARIANT scratch;
  const VARIANT& v = ValueOf(value, scratch);
  if (ScriptArray* a = AsArray(v)) {
    if (!p.array && p.type.vt != VT_VARIANT) RaiseError(kErrTypeMismatch);
    slot = p.byRef ? v : ArrayValue(a->Clone());
    return;
  }
  if (p.array) RaiseError(kErrTypeMismatch);
  if (p.type.object) {
    if (v.vt != VT_DISPATCH && v.vt != VT_UNKNOWN) RaiseError(kErrTypeMismatch);
    slot = v;
    return;
  }
  if (p.type.vt == VT_VARIANT) {
    slot = v;
    return;
  }
  VARIANT s;
  rt.ScalarOf(v, s);
  CoerceTo(s, p.type.vt);
  slot = std::move(s);
}

void CallsBindMissing(VARIANT& slot, const Param& p) {
  if (!p.optional) RaiseError(kErrArgNotOptional);
  const bool none = p.defaultValue.vt == VT_ERROR && p.defaultValue.scode == DISP_E_PARAMNOTFOUND;
  if (none) {
    slot = (p.type.vt == VT_VARIANT && !p.type.object) ? p.defaultValue : InitialValue(p.type);
    return;
  }
  VARIANT v = p.defaultValue;
  if (!p.type.object) CoerceTo(v, p.type.vt);
  slot = std::move(v);
}

}  // namespace

void Runtime::EnterFrame(Frame& f, Procedure* proc) {
  f.proc = proc;
  f.module = proc->module;
  f.slots.resize(proc->slots.size());
  f.depth = frames.size();
  for (size_t i = proc->params.size(); i < proc->slots.size(); ++i) {
    const Variable& v = proc->slots[i];
    if (v.hidden && static_cast<int>(i) != proc->resultSlot) continue;
    if (v.array) {
      auto* a = new ScriptArray;
      a->elementType = v.type.object ? static_cast<VARTYPE>(VT_DISPATCH) : v.type.vt;
      a->objects = v.type.object;
      f.slots[i] = ArrayValue(a);
      if (!v.bounds.empty()) {
        a->Resize(v.bounds, false);
        a->fixed = true;
      }
      continue;
    }
    f.slots[i] = InitialValue(v.type);
  }
}

void Runtime::CallProcedure(Procedure* proc, const std::vector<ExprPtr>& args, Frame& caller, VARIANT* result) {
  if (depth >= kCallsMaxDepth || CallsStackExhausted(*this)) RaiseError(kErrOutOfStack);
  Frame f;
  EnterFrame(f, proc);
  for (size_t i = 0; i < proc->params.size(); ++i) {
    const Param& p = proc->params[i];
    const Expr* a = i < args.size() ? args[i].get() : nullptr;
    if (!a || a->kind == ExprKind::kMissing) {
      CallsBindMissing(f.slots[i], p);
      continue;
    }
    if (p.byRef && !a->parens && (a->kind == ExprKind::kLocal || a->kind == ExprKind::kModuleVar)) {
      const TypeSpec* type = nullptr;
      VARIANT* target = Storage(*a, caller, &type);
      if (!(p.type.vt == VT_VARIANT && !p.type.object) && !(*type == p.type))
        RaiseError(kErrTypeMismatch, u"ByRef argument type mismatch");
      f.slots[i] = (target->vt & VT_BYREF) ? *target : VARIANT::ByRef(VT_VARIANT, target);
      continue;
    }
    VARIANT v;
    Eval(*a, caller, v);
    CallsBindValue(f.slots[i], p, std::move(v), *this);
  }
  CallsFramePush push(*this, f);
  Execute(f);
  if (result) {
    if (proc->resultSlot >= 0)
      *result = std::move(f.slots[static_cast<size_t>(proc->resultSlot)]);
    else
      result->Clear();
  }
}

HRESULT Runtime::RunProcedure(Procedure* proc, std::vector<VARIANT*> args, VARIANT* result) {
  const bool outermost = runs == 0;
  if (outermost) {
    char base = 0;
    runThread = std::this_thread::get_id();
    stackBase = &base;
    stackBudget = CallsStackBudget(&base);
    stopRequested = false;
    SetAttention();
    if (host) host->OnRunBegin();
    SetState(RunState::kRunning);
  }
  ++runs;
  HRESULT hr = S_OK;
  const size_t framesBefore = frames.size();
  const size_t depthBefore = depth;
  try {
    if (args.size() > proc->params.size()) RaiseError(kErrWrongArgs);
    Frame f;
    EnterFrame(f, proc);
    for (size_t i = 0; i < proc->params.size(); ++i) {
      const Param& p = proc->params[i];
      VARIANT* a = i < args.size() ? args[i] : nullptr;
      if (!a || (a->vt == VT_ERROR && a->scode == DISP_E_PARAMNOTFOUND))
        CallsBindMissing(f.slots[i], p);
      else if (p.byRef && (a->vt & VT_BYREF))
        f.slots[i] = *a;
      else
        CallsBindValue(f.slots[i], p, VARIANT(*a), *this);
    }
    CallsFramePush push(*this, f);
    Execute(f);
    if (result && proc->resultSlot >= 0) {
      VARIANT scratch;
      *result = ValueOf(f.slots[static_cast<size_t>(proc->resultSlot)], scratch);
    }
  } catch (const RunError& e) {
    RunError where = e;
    if (where.file.empty()) where.file = proc->module->file;
    err->Set(where);
    ReportError(where, where.file);
    hr = E_FAIL;
  } catch (const RunEnded& end) {
    hr = end.stopped ? E_ABORT : S_OK;
  } catch (const std::bad_alloc&) {
    ReportError(RunError{7, ErrorText(7), 0, proc->module->file}, proc->module->file);
    hr = E_OUTOFMEMORY;
  } catch (...) {
    // Nothing of a failure inside may leave the engine as an exception.
    ReportError(RunError{kErrAutomation, ErrorText(kErrAutomation), 0, proc->module->file}, proc->module->file);
    hr = E_FAIL;
  }
  frames.resize(framesBefore);
  depth = depthBefore;
  if (--runs == 0) {
    frames.clear();
    stackBase = nullptr;
    SetState(RunState::kIdle);
    if (host) host->OnRunEnd();
  }
  return hr;
}

// ---- late binding

DISPID Runtime::MemberId(IDispatch* object, Expr& site) {
  const std::type_info* type = &typeid(*object);
  if (site.cache.type == type && (site.cache.only == nullptr || site.cache.only == object)) return site.cache.id;
  std::u16string name = site.name;
  LPOLESTR names[] = {name.data()};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, kScriptLocale, &id)))
    RaiseError(kErrNoMember, ErrorText(kErrNoMember) + u": '" + site.name + u"'");
  site.cache.type = type;
  // A module's procedures are its own: its ids hold for that object alone.
  site.cache.only = HasOwnDispatchIds(object) ? object : nullptr;
  site.cache.id = id;
  return id;
}

void Runtime::Invoke(IDispatch* object, Expr& site, WORD flags, const std::vector<ExprPtr>& args, Frame& f,
                     VARIANT* out, VARIANT* putValue) {
  const DISPID id = site.kind == ExprKind::kIndex ? DISPID_VALUE : MemberId(object, site);
  const size_t n = args.size() + (putValue ? 1 : 0);
  // No argument block at all for the common read without arguments.
  std::vector<VARIANT> block(n);
  VARIANT* rg = block.data();
  // The language's arrays go to other objects as safe arrays; an array a
  // variable holds goes by a reference to its safe array, which comes back
  // into the variable once the call is done.
  int foreign = -1;
  const auto toSafeArray = [&](const VARIANT& v) -> const ScriptArray* {
    const ScriptArray* a = AsArray(v);
    if (a && foreign < 0) foreign = TakesLanguageArrays(object) ? 0 : 1;
    return a && foreign == 1 ? a : nullptr;
  };
  struct SentArray {
    const Expr* variable;
    VARIANT array;  // keeps the array while the call runs
    VARIANT given;
  };
  std::vector<SentArray> sent;
  for (size_t i = 0; i < args.size(); ++i) {
    const Expr& a = *args[i];
    VARIANT& slot = rg[n - 1 - i];
    if (!a.parens && (a.kind == ExprKind::kLocal || a.kind == ExprKind::kModuleVar)) {
      // Variables go by reference, so that out arguments come back.
      const TypeSpec* type = nullptr;
      VARIANT* target = Storage(a, f, &type);
      if (const ScriptArray* array = toSafeArray(*target)) {
        // At most one per argument: the references stay where they are.
        if (sent.empty()) sent.reserve(args.size());
        sent.push_back({&a, *target, SafeArrayOf(*array)});
        slot = VARIANT::ByRef(VT_VARIANT, &sent.back().given);
        continue;
      }
      slot = (target->vt & VT_BYREF) ? *target : VARIANT::ByRef(VT_VARIANT, target);
    } else {
      Eval(a, f, slot);
      if (const ScriptArray* array = toSafeArray(slot)) slot = SafeArrayOf(*array);
    }
  }
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params;
  params.rgvarg = n ? rg : nullptr;
  params.cArgs = static_cast<UINT>(n);
  if (putValue) {
    const ScriptArray* array = toSafeArray(*putValue);
    rg[0] = array ? SafeArrayOf(*array) : std::move(*putValue);
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  const auto takeBack = [&] {
    for (SentArray& s : sent) TakeBackArray(*s.variable, f, *AsArray(s.array), s.given);
  };
  // One exception record for all calls: only a failing call writes it, and reading it empties it.
  EXCEPINFO& excep = callExcep;
  UINT argErr = 0;
  HRESULT hr = object->Invoke(id, IID_NULL, kScriptLocale, flags, &params, out, &excep, &argErr);
  if (hr == DISP_E_MEMBERNOTFOUND && (flags & DISPATCH_PROPERTYPUTREF))
    hr = object->Invoke(id, IID_NULL, kScriptLocale, DISPATCH_PROPERTYPUT, &params, out, &excep, &argErr);
  if (hr == DISP_E_BADPARAMCOUNT && !putValue && n > 0 && site.kind != ExprKind::kIndex) {
    // Arguments for a member that takes none go to the default member of what it gives: Files(1).
    VARIANT whole;
    DISPPARAMS none;
    hr = object->Invoke(id, IID_NULL, kScriptLocale, flags, &none, &whole, &excep, &argErr);
    if (SUCCEEDED(hr)) {
      // An array it gives is indexed: List(1).
      AdoptSafeArray(whole);
      VARIANT scratch;
      const VARIANT& w = ValueOf(whole, scratch);
      if (w.vt != VT_DISPATCH || !w.pdispVal)
        RaiseError(kErrWrongArgs, ErrorText(kErrWrongArgs) + u": '" + site.name + u"'");
      hr = w.pdispVal->Invoke(DISPID_VALUE, IID_NULL, kScriptLocale, flags, &params, out, &excep, &argErr);
      if (FAILED(hr)) RaiseCallError(hr, excep, w.pdispVal, site.name);
      takeBack();
      if (out) AdoptSafeArray(*out);
      return;
    }
  }
  if (FAILED(hr)) RaiseCallError(hr, excep, object, site.kind == ExprKind::kIndex ? std::u16string() : site.name);
  takeBack();
  if (out) AdoptSafeArray(*out);
}

void Runtime::TakeBackArray(const Expr& variable, Frame& f, ScriptArray& sent, VARIANT& given) {
  if (SafeArrayMatches(given, sent)) return;
  const Variable& declared = variable.kind == ExprKind::kLocal ? f.proc->slots[static_cast<size_t>(variable.slot)]
                                                               : f.module->vars[static_cast<size_t>(variable.slot)];
  // An array variable keeps its array (Empty leaves it not dimensioned); a
  // variant takes what the member put there when it is no array.
  if (declared.array || (given.vt & (VT_ARRAY | VT_BYREF)) == VT_ARRAY) return TakeSafeArray(sent, given);
  const bool object = (given.vt == VT_DISPATCH || given.vt == VT_UNKNOWN) && !AsArray(given);
  Assign(variable, std::move(given), object, f);
}

void Runtime::RaiseCallError(HRESULT hr, EXCEPINFO& given, IDispatch* object, const std::u16string& member) {
  EXCEPINFO excep = std::move(given);
  given = EXCEPINFO();
  if (hr == DISP_E_EXCEPTION) {
    const HRESULT code = excep.scode ? excep.scode : static_cast<HRESULT>(0x800A0000 | excep.wCode);
    const LONG number = CallsNumberOf(code);
    RaiseError(number, excep.bstrDescription.IsEmpty() ? ErrorText(number) : excep.bstrDescription.str());
  }
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) == S_OK && info) {
    ISupportErrorInfo* support = nullptr;
    const bool supported = object && SUCCEEDED(object->QueryInterface(&support));
    if (support) support->Release();
    BSTR text = nullptr;
    info->GetDescription(&text);
    std::u16string description(text ? text : u"", SysStringLen(text));
    SysFreeString(text);
    info->Release();
    if (supported && !description.empty()) RaiseError(CallsNumberOf(hr), description);
  }
  const std::u16string named = member.empty() ? std::u16string() : u": '" + member + u"'";
  switch (hr) {
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_UNKNOWNNAME:
      RaiseError(kErrNoMember, ErrorText(kErrNoMember) + named);
    case DISP_E_BADPARAMCOUNT:
      RaiseError(kErrWrongArgs, ErrorText(kErrWrongArgs) + named);
    case DISP_E_PARAMNOTOPTIONAL:
      RaiseError(kErrArgNotOptional, ErrorText(kErrArgNotOptional) + named);
    case DISP_E_PARAMNOTFOUND:
      RaiseError(kErrArgNotOptional, ErrorText(kErrArgNotOptional) + named);
    case DISP_E_TYPEMISMATCH:
      RaiseError(kErrTypeMismatch);
    case DISP_E_OVERFLOW:
      RaiseError(kErrOverflow);
    case DISP_E_BADINDEX:
      RaiseError(kErrSubscript);
    case E_INVALIDARG:
      RaiseError(kErrInvalidCall);
    default:
      RaiseError(CallsNumberOf(hr), ErrorText(kErrAutomation) + named);
  }
}

void Runtime::DefaultValue(const VARIANT& object, VARIANT& out) {
  DISPPARAMS none;
  EXCEPINFO excep;
  const HRESULT hr = object.pdispVal->Invoke(DISPID_VALUE, IID_NULL, kScriptLocale,
                                             DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &out, &excep, nullptr);
  if (FAILED(hr)) RaiseCallError(hr, excep, object.pdispVal, std::u16string());
  AdoptSafeArray(out);
}

void Runtime::ScalarOf(const VARIANT& v, VARIANT& out) {
  VARIANT scratch;
  const VARIANT& value = ValueOf(v, scratch);
  if (value.vt == VT_DISPATCH && !AsArray(value)) {
    if (!value.pdispVal) RaiseError(kErrObjectNotSet);
    VARIANT got;
    DefaultValue(value, got);
    VARIANT inner;
    ValueOf(got, inner);
    if (got.vt == VT_DISPATCH) RaiseError(kErrTypeMismatch);
    out = std::move(got);
    return;
  }
  if (value.vt == VT_UNKNOWN) RaiseError(kErrTypeMismatch);
  out = value;
}

// ---- what the built-ins ask of the host

void Runtime::CreateObjectOf(const std::u16string& progId, VARIANT& out) {
  // The scripts make only the classes the program offers them.
  static const char16_t* const kCreatable[] = {u"Orvida.RKCollection", u"Orvida.RKCollection.1", u"Orvida.RKDictionary",
                                               u"Orvida.RKDictionary.1"};
  bool allowed = false;
  for (const char16_t* name : kCreatable)
    if (CString(progId).CompareNoCase(name) == 0) allowed = true;
  const std::u16string named = ErrorText(kErrCannotCreate) + u": '" + progId + u"'";
  if (!allowed) RaiseError(kErrCannotCreate, named);
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(progId.c_str(), &clsid))) RaiseError(kErrCannotCreate, named);
  IDispatch* object = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&object))) || !object)
    RaiseError(kErrCannotCreate, named);
  out.AttachDispatch(object);
}

ScriptDialogAnswer Runtime::ShowScriptDialog(ScriptDialog& dialog) {
  if (!host) {
    ScriptDialogAnswer answer;
    answer.text = dialog.defaultText;
    return answer;
  }
  dialog.owner = host->OwnerWindow();
  return host->ShowDialog(dialog);
}

void Runtime::DoEventsNow() {
  if (host) host->OnIdle();
  if (stopRequested) throw RunEnded{true};
}

}  // namespace plat::script
