// The runner's instructions and expressions; calls and late binding are in
// Calls.cpp, run states in Debugging.cpp.
#include "run/Runtime.h"

#include <cmath>

namespace plat::script {

namespace {

// The variant a slot stands for: a reference parameter's target.
inline VARIANT& RuntimeTarget(VARIANT& slot) {
  VARIANT* v = &slot;
  while (v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
  return *v;
}

bool RuntimeInRange(const VARIANT& v, const VARIANT& limit, const VARIANT& step) {
  if (v.vt == VT_I4 && limit.vt == VT_I4 && step.vt == VT_I4)
    return step.lVal >= 0 ? v.lVal <= limit.lVal : v.lVal >= limit.lVal;
  const double s = ToDouble(step), x = ToDouble(v), l = ToDouble(limit);
  return s >= 0 ? x <= l : x >= l;
}

bool RuntimeCaseMatches(const CaseItem& item, const VARIANT& test, Runtime& rt, Frame& f) {
  VARIANT lo, r;
  rt.Eval(*item.lo, f, lo);
  VARIANT scalar;
  rt.ScalarOf(lo, scalar);
  if (item.hi) {
    VARIANT hi, hs;
    rt.Eval(*item.hi, f, hi);
    rt.ScalarOf(hi, hs);
    int a = 0, b = 0;
    return CompareValues(test, scalar, &a) && CompareValues(test, hs, &b) && a >= 0 && b <= 0;
  }
  BinaryOp(item.op, test, scalar, r);
  return r.vt == VT_BOOL && r.boolVal != 0;
}

}  // namespace

void Runtime::Execute(Frame& f) {
  const std::vector<Instr>& code = f.proc->code;
  while (true) {
    try {
      while (f.pc < code.size()) {
        const Instr* in = &code[f.pc];
        if (in->statement) {
          f.line = in->line;
          if (++ticks >= 1000 || attention.load(std::memory_order_relaxed)) {
            Checkpoint(f);
            in = &code[f.pc];
            f.line = in->line;
          }
        }
        switch (in->kind) {
          case InstrKind::kEval: {
            VARIANT ignored;
            Eval(*in->a, f, ignored);
            ++f.pc;
            break;
          }
          case InstrKind::kAssign: {
            VARIANT v;
            Eval(*in->b, f, v);
            Assign(*in->a, std::move(v), in->isSet, f);
            ++f.pc;
            break;
          }
          case InstrKind::kJump:
            f.pc = static_cast<size_t>(in->target);
            break;
          case InstrKind::kJumpFalse: {
            VARIANT v, s;
            Eval(*in->a, f, v);
            ScalarOf(v, s);
            const bool truth = Truth(s);
            f.pc = (truth == (in->mode == 1)) ? static_cast<size_t>(in->target) : f.pc + 1;
            break;
          }
          case InstrKind::kCaseJump: {
            const VARIANT& test = f.slots[static_cast<size_t>(in->slot)];
            bool any = false;
            for (const CaseItem& item : in->cases)
              if ((any = RuntimeCaseMatches(item, test, *this, f))) break;
            f.pc = any ? f.pc + 1 : static_cast<size_t>(in->target);
            break;
          }
          case InstrKind::kForInit:
            StepForInit(*in, f);
            break;
          case InstrKind::kForNext:
            StepForNext(*in, f);
            break;
          case InstrKind::kForEachInit:
            StepForEachInit(*in, f);
            break;
          case InstrKind::kForEachNext:
            StepForEachNext(*in, f, false);
            break;
          case InstrKind::kReturn:
            f.pc = code.size();
            break;
          case InstrKind::kEnd:
            throw RunEnded{false};
          case InstrKind::kStop:
            ++f.pc;
            // Stop pauses as a breakpoint does.
            pauseRequested = true;
            SetAttention();
            Checkpoint(f);
            break;
          case InstrKind::kOnError:
            f.onError = in->mode;
            f.errorTarget = in->target;
            if (in->mode == 0) f.handling = false;
            err->Clear();
            ++f.pc;
            break;
          case InstrKind::kResume: {
            if (!f.handling) RaiseError(kErrResumeWithoutError);
            f.handling = false;
            err->Clear();
            if (in->mode == 0)
              f.pc = f.errorPc;
            else if (in->mode == 1)
              f.pc = f.errorPc + 1;
            else
              f.pc = static_cast<size_t>(in->target);
            break;
          }
          case InstrKind::kReDim:
            StepReDim(*in, f);
            break;
          case InstrKind::kErase: {
            const TypeSpec* type = nullptr;
            VARIANT* var = Storage(*in->a, f, &type);
            ScriptArray* a = var ? AsArray(*var) : nullptr;
            if (!a) RaiseError(kErrTypeMismatch);
            a->Erase();
            ++f.pc;
            break;
          }
          case InstrKind::kDebugPrint:
            StepPrint(*in, f);
            break;
          case InstrKind::kWithBegin: {
            VARIANT v;
            Eval(*in->a, f, v);
            VARIANT scratch;
            f.slots[static_cast<size_t>(in->slot)] = ValueOf(v, scratch);
            ++f.pc;
            break;
          }
          case InstrKind::kWithEnd:
            f.slots[static_cast<size_t>(in->slot)].Clear();
            ++f.pc;
            break;
        }
      }
      return;
    } catch (RunError& e) {
      TakeError(f, e);
    } catch (const std::bad_alloc&) {
      RunError e(7, ErrorText(7));
      TakeError(f, e);
    }
  }
}

void Runtime::TakeError(Frame& f, RunError& e) {
  if (e.line == 0) {
    e.line = f.line;
    e.file = f.module->file;
  }
  if (f.handling || f.onError == 0) throw e;
  err->Set(e);
  if (f.onError == 1) {
    f.pc += 1;
  } else {
    f.handling = true;
    f.errorPc = f.pc;
    f.pc = static_cast<size_t>(f.errorTarget);
  }
}

// ---- the instructions with more than a line of work

void Runtime::StepForInit(const Instr& in, Frame& f) {
  VARIANT from, limit, step(LONG(1));
  Eval(*in.b, f, from);
  Eval(*in.c, f, limit);
  if (in.d) Eval(*in.d, f, step);
  VARIANT fs, ls, ss;
  ScalarOf(from, fs);
  ScalarOf(limit, ls);
  ScalarOf(step, ss);
  if (!IsNumericKind(ls.vt) && ls.vt != VT_BSTR) RaiseError(kErrTypeMismatch);
  f.slots[static_cast<size_t>(in.slot)] = ls;
  f.slots[static_cast<size_t>(in.slot2)] = ss;
  Assign(*in.a, VARIANT(fs), false, f);
  VARIANT now;
  Eval(*in.a, f, now);
  f.pc = RuntimeInRange(now, ls, ss) ? f.pc + 1 : static_cast<size_t>(in.target);
}

void Runtime::StepForNext(const Instr& in, Frame& f) {
  const VARIANT& limit = f.slots[static_cast<size_t>(in.slot)];
  const VARIANT& step = f.slots[static_cast<size_t>(in.slot2)];
  const TypeSpec* type = nullptr;
  VARIANT* var = Storage(*in.a, f, &type);
  if (var && var->vt == VT_I4 && step.vt == VT_I4 && limit.vt == VT_I4) {
    const long long next = static_cast<long long>(var->lVal) + step.lVal;
    if (next > 2147483647LL || next < -2147483648LL) RaiseError(kErrOverflow);
    var->lVal = static_cast<LONG>(next);
    const bool more = step.lVal >= 0 ? var->lVal <= limit.lVal : var->lVal >= limit.lVal;
    f.pc = more ? static_cast<size_t>(in.target) : f.pc + 1;
    return;
  }
  VARIANT now, sum;
  Eval(*in.a, f, now);
  BinaryOp(Op::kAdd, now, step, sum);
  Assign(*in.a, VARIANT(sum), false, f);
  Eval(*in.a, f, now);
  f.pc = RuntimeInRange(now, limit, step) ? static_cast<size_t>(in.target) : f.pc + 1;
}

void Runtime::StepReDim(const Instr& in, Frame& f) {
  const TypeSpec* type = nullptr;
  VARIANT* var = Storage(*in.a, f, &type);
  std::vector<std::pair<LONG, LONG>> bounds;
  for (size_t i = 0; i < in.list.size(); i += 2) {
    VARIANT lo, hi, ls, hs;
    Eval(*in.list[i], f, lo);
    Eval(*in.list[i + 1], f, hi);
    ScalarOf(lo, ls);
    ScalarOf(hi, hs);
    bounds.emplace_back(ToLong(ls), ToLong(hs));
  }
  ScriptArray* a = AsArray(*var);
  if (!a || !in.preserve) {
    auto* fresh = new ScriptArray;
    if (type) {
      fresh->elementType = type->object ? static_cast<VARTYPE>(VT_DISPATCH) : type->vt;
      fresh->objects = type->object;
    }
    VARIANT held = ArrayValue(fresh);
    if (a && in.preserve == false) {
      fresh->elementType = a->elementType;
      fresh->objects = a->objects;
    }
    fresh->Resize(bounds, false);
    *var = std::move(held);
  } else {
    if (a->fixed) RaiseError(10, ErrorText(10));
    a->Resize(bounds, true);
  }
  ++f.pc;
}

void Runtime::StepPrint(const Instr& in, Frame& f) {
  std::u16string text;
  size_t item = 0;
  for (char16_t sep : in.name) {
    if (sep == u'e') {
      VARIANT v, s;
      Eval(*in.list[item++], f, v);
      ScalarOf(v, s);
      text += s.vt == VT_NULL ? u"Null" : ToText(s);
    } else if (sep == u',') {
      text += u'\t';
    }
  }
  if (in.name.empty() || in.name.back() == u'e' || in.name.back() == u',') text += u"\r\n";
  if (host) host->OnDebugText(CString(text));
  ++f.pc;
}

void Runtime::StepForEachInit(const Instr& in, Frame& f) {
  VARIANT group;
  Eval(*in.b, f, group);
  VARIANT scratch;
  const VARIANT& g = ValueOf(group, scratch);
  IEnumVARIANT* e = nullptr;
  if (ScriptArray* a = AsArray(g)) {
    if (FAILED(plat::com::CreateEnumVARIANT(a->items, &e))) RaiseError(7, ErrorText(7));
  } else if (g.vt == VT_DISPATCH && g.pdispVal) {
    VARIANT result;
    DISPPARAMS none;
    EXCEPINFO excep;
    const HRESULT hr = g.pdispVal->Invoke(DISPID_NEWENUM, IID_NULL, kScriptLocale,
                                          DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &result, &excep, nullptr);
    if (FAILED(hr) && hr != DISP_E_MEMBERNOTFOUND) RaiseCallError(hr, excep, g.pdispVal, u"_NewEnum");
    if (FAILED(hr) || (result.vt != VT_UNKNOWN && result.vt != VT_DISPATCH) || !result.punkVal)
      RaiseError(kErrNotEnumerable);
    e = dynamic_cast<IEnumVARIANT*>(result.punkVal);
    if (!e) RaiseError(kErrNotEnumerable);
    e->AddRef();
  } else if (g.vt == VT_DISPATCH) {
    RaiseError(kErrObjectNotSet);
  } else {
    RaiseError(kErrNotEnumerable);
  }
  VARIANT holder;
  holder.AttachUnknown(e);
  f.slots[static_cast<size_t>(in.slot)] = std::move(holder);
  StepForEachNext(in, f, true);
}

void Runtime::StepForEachNext(const Instr& in, Frame& f, bool init) {
  VARIANT& holder = f.slots[static_cast<size_t>(in.slot)];
  auto* e = holder.vt == VT_UNKNOWN ? dynamic_cast<IEnumVARIANT*>(holder.punkVal) : nullptr;
  VARIANT item;
  ULONG got = 0;
  const bool more = e && e->Next(1, &item, &got) == S_OK && got == 1;
  if (more) {
    const bool object = IsObjectKind(item);
    Assign(*in.a, std::move(item), object, f);
    f.pc = init ? f.pc + 1 : static_cast<size_t>(in.target);
  } else {
    holder.Clear();
    f.pc = init ? static_cast<size_t>(in.target) : f.pc + 1;
  }
}

const VARIANT& Runtime::Operand(const Expr& e, Frame& f, VARIANT& scratch) {
  switch (e.kind) {
    case ExprKind::kConst:
      return e.value;
    case ExprKind::kLocal: {
      const VARIANT& v = RuntimeTarget(f.slots[static_cast<size_t>(e.slot)]);
      if (!(v.vt & VT_BYREF)) return v;
      break;
    }
    case ExprKind::kModuleVar: {
      const VARIANT& v = RuntimeTarget(f.module->values[static_cast<size_t>(e.slot)]);
      if (!(v.vt & VT_BYREF)) return v;
      break;
    }
    default:
      break;
  }
  Eval(e, f, scratch);
  return scratch;
}

VARIANT* Runtime::Storage(const Expr& e, Frame& f, const TypeSpec** type) {
  switch (e.kind) {
    case ExprKind::kLocal:
      *type = &f.proc->slots[static_cast<size_t>(e.slot)].type;
      return &RuntimeTarget(f.slots[static_cast<size_t>(e.slot)]);
    case ExprKind::kModuleVar:
      *type = &f.module->vars[static_cast<size_t>(e.slot)].type;
      return &RuntimeTarget(f.module->values[static_cast<size_t>(e.slot)]);
    default:
      *type = nullptr;
      return nullptr;
  }
}

void Runtime::EvalBinary(const Expr& e, Frame& f, VARIANT& out) {
  VARIANT ta, tb;
  // The left operand is read in place only when the right one cannot change it.
  const ExprKind right = e.args[1]->kind;
  const bool plain = right == ExprKind::kConst || right == ExprKind::kLocal || right == ExprKind::kModuleVar;
  const VARIANT& a = plain ? Operand(*e.args[0], f, ta) : (Eval(*e.args[0], f, ta), ta);
  const VARIANT& b = Operand(*e.args[1], f, tb);
  // The common cases of Long and Double arithmetic, without a call.
  if (a.vt == VT_I4 && b.vt == VT_I4) {
    const long long x = a.lVal, y = b.lVal;
    long long r = 0;
    switch (e.op) {
      case Op::kAdd:
        r = x + y;
        break;
      case Op::kSub:
        r = x - y;
        break;
      case Op::kMul:
        r = x * y;
        break;
      case Op::kIntDiv:
      case Op::kMod:
        if (y == 0) RaiseError(kErrDivisionByZero);
        r = e.op == Op::kMod ? x % y : x / y;
        break;
      case Op::kDiv:
        if (y == 0) RaiseError(x == 0 ? kErrOverflow : kErrDivisionByZero);
        out = VARIANT(static_cast<double>(x) / static_cast<double>(y));
        return;
      case Op::kLt:
        out = VARIANT(x < y);
        return;
      case Op::kLe:
        out = VARIANT(x <= y);
        return;
      case Op::kGt:
        out = VARIANT(x > y);
        return;
      case Op::kGe:
        out = VARIANT(x >= y);
        return;
      case Op::kEq:
        out = VARIANT(x == y);
        return;
      case Op::kNe:
        out = VARIANT(x != y);
        return;
      default:
        BinaryOp(e.op, a, b, out);
        return;
    }
    if (r > 2147483647LL || r < -2147483648LL) RaiseError(kErrOverflow);
    out = VARIANT(static_cast<LONG>(r));
    return;
  }
  if ((a.vt == VT_R8 || a.vt == VT_I4) && (b.vt == VT_R8 || b.vt == VT_I4)) {
    const double x = a.vt == VT_R8 ? a.dblVal : a.lVal;
    const double y = b.vt == VT_R8 ? b.dblVal : b.lVal;
    double r = 0;
    switch (e.op) {
      case Op::kAdd:
        r = x + y;
        break;
      case Op::kSub:
        r = x - y;
        break;
      case Op::kMul:
        r = x * y;
        break;
      case Op::kDiv:
        if (y == 0) RaiseError(x == 0 ? kErrOverflow : kErrDivisionByZero);
        r = x / y;
        break;
      case Op::kLt:
        out = VARIANT(x < y);
        return;
      case Op::kGt:
        out = VARIANT(x > y);
        return;
      default:
        BinaryOp(e.op, a, b, out);
        return;
    }
    if (!std::isfinite(r)) RaiseError(kErrOverflow);
    out = VARIANT(r);
    return;
  }
  if (e.op == Op::kConcat && a.vt == VT_BSTR && b.vt == VT_BSTR) {
    std::u16string text;
    text.reserve(a.Text().str().size() + b.Text().str().size());
    text += a.Text().str();
    text += b.Text().str();
    out = VARIANT(CString(std::move(text)));
    return;
  }
  if (e.op == Op::kIs) {
    VARIANT sa, sb;
    const VARIANT& x = ValueOf(a, sa);
    const VARIANT& y = ValueOf(b, sb);
    if ((x.vt != VT_DISPATCH && x.vt != VT_UNKNOWN) || (y.vt != VT_DISPATCH && y.vt != VT_UNKNOWN))
      RaiseError(kErrTypeMismatch);
    out = VARIANT(x.punkVal == y.punkVal);
    return;
  }
  VARIANT sa, sb;
  ScalarOf(a, sa);
  ScalarOf(b, sb);
  BinaryOp(e.op, sa, sb, out);
  return;
}

void Runtime::EvalMember(const Expr& e, Frame& f, VARIANT& out) {
  // The common call on an object in a local of this frame: nothing to copy
  // or hold (nothing else can reach the local while the call runs).
  if (e.kind == ExprKind::kMember && e.object->kind == ExprKind::kLocal) {
    const VARIANT& local = f.slots[static_cast<size_t>(e.object->slot)];
    if (local.vt == VT_DISPATCH && local.pdispVal && !AsArray(local))
      return Invoke(local.pdispVal, const_cast<Expr&>(e), DISPATCH_METHOD | DISPATCH_PROPERTYGET, e.args, f, &out);
  }
  VARIANT object;
  const VARIANT* held = &object;
  if (e.kind == ExprKind::kMember)
    held = &Operand(*e.object, f, object);
  else if (e.kind == ExprKind::kWithMember)
    held = &f.slots[static_cast<size_t>(e.slot)];
  else
    object = VARIANT(application.GetInterfacePtr());
  VARIANT scratch;
  const VARIANT& o = ValueOf(*held, scratch);
  if (o.vt != VT_DISPATCH) RaiseError(kErrObjectRequired);
  if (!o.pdispVal) RaiseError(kErrObjectNotSet);
  // The object stays referenced while the call runs: by the copy, or by a
  // local of this frame that nothing else can reach; a module's variable
  // could be changed by an event the call fires, so it gets a reference of its own.
  _com_ptr_t<IDispatch> keep;
  const bool ownLocal = e.kind == ExprKind::kMember && e.object->kind == ExprKind::kLocal &&
                        !(f.slots[static_cast<size_t>(e.object->slot)].vt & VT_BYREF);
  if (held != &object && !ownLocal) keep = o.pdispVal;
  if (AsArray(o)) RaiseError(kErrObjectRequired);
  Invoke(o.pdispVal, const_cast<Expr&>(e), DISPATCH_METHOD | DISPATCH_PROPERTYGET, e.args, f, &out);
  return;
}

void Runtime::EvalIndex(const Expr& e, Frame& f, VARIANT& out) {
  VARIANT object;
  Eval(*e.object, f, object);
  VARIANT scratch;
  const VARIANT& o = ValueOf(object, scratch);
  if (ScriptArray* a = AsArray(o)) {
    std::vector<LONG> indices;
    for (const ExprPtr& arg : e.args) {
      VARIANT v, s;
      Eval(*arg, f, v);
      ScalarOf(v, s);
      indices.push_back(ToLong(s));
    }
    out = a->At(indices);
    return;
  }
  if (o.vt == VT_DISPATCH) {
    if (!o.pdispVal) RaiseError(kErrObjectNotSet);
    Expr& site = const_cast<Expr&>(e);
    site.cache.id = DISPID_VALUE;
    Invoke(o.pdispVal, site, DISPATCH_METHOD | DISPATCH_PROPERTYGET, e.args, f, &out);
    return;
  }
  RaiseError(kErrTypeMismatch);
}

void Runtime::Eval(const Expr& e, Frame& f, VARIANT& out) {
  switch (e.kind) {
    case ExprKind::kConst:
      out = e.value;
      return;
    case ExprKind::kLocal: {
      const VARIANT& slot = f.slots[static_cast<size_t>(e.slot)];
      if (!(slot.vt & VT_BYREF))
        out = slot;
      else {
        VARIANT scratch;
        out = ValueOf(slot, scratch);
      }
      return;
    }
    case ExprKind::kModuleVar:
      out = RuntimeTarget(f.module->values[static_cast<size_t>(e.slot)]);
      return;
    case ExprKind::kUnary: {
      VARIANT a, s;
      Eval(*e.args[0], f, a);
      ScalarOf(a, s);
      UnaryOp(e.op, s, out);
      return;
    }
    case ExprKind::kBinary:
      return EvalBinary(e, f, out);
    case ExprKind::kCall:
      CallProcedure(e.proc, e.args, f, &out);
      return;
    case ExprKind::kBuiltin: {
      std::vector<VARIANT> values(e.args.size());
      for (size_t i = 0; i < e.args.size(); ++i) Eval(*e.args[i], f, values[i]);
      VARIANT result;
      BuiltinCall call{*this, values, result};
      e.builtin->call(call);
      out = std::move(result);
      return;
    }
    case ExprKind::kMember:
    case ExprKind::kWithMember:
    case ExprKind::kAppMember:
      return EvalMember(e, f, out);
    case ExprKind::kIndex:
      return EvalIndex(e, f, out);
    case ExprKind::kApplication:
      out = VARIANT(application.GetInterfacePtr());
      return;
    case ExprKind::kErr:
      out = VARIANT(static_cast<IDispatch*>(err));
      return;
    case ExprKind::kMissing:
      out = VARIANT::Error(DISP_E_PARAMNOTFOUND);
      return;
    case ExprKind::kName:
      RaiseError(35, ErrorText(35));
  }
}

namespace {

// A value stored into a variable of the type.
void RuntimeStore(Runtime& rt, VARIANT& slot, const TypeSpec& type, VARIANT&& value, bool isSet) {
  VARIANT& target = RuntimeTarget(slot);
  if (target.vt & VT_BYREF) {
    // A typed reference an automation caller handed in (an out argument).
    VARIANT v;
    rt.ScalarOf(value, v);
    CoerceTo(v, static_cast<VARTYPE>(target.vt & VT_TYPEMASK));
    switch (v.vt) {
      case VT_BSTR:
        SysFreeString(*target.pbstrVal);
        *target.pbstrVal = SysAllocStringLen(v.Text().GetString(), static_cast<UINT>(v.Text().GetLength()));
        return;
      case VT_I4:
        *target.plVal = v.lVal;
        return;
      case VT_R8:
      case VT_DATE:
        *target.pdblVal = v.dblVal;
        return;
      case VT_BOOL:
        *target.pboolVal = v.boolVal;
        return;
      case VT_I2:
        *target.piVal = v.iVal;
        return;
      default:
        RaiseError(kErrTypeMismatch);
    }
  }
  if (isSet) {
    VARIANT scratch;
    const VARIANT& v = ValueOf(value, scratch);
    if ((v.vt != VT_DISPATCH && v.vt != VT_UNKNOWN) || AsArray(v)) RaiseError(kErrObjectRequired);
    if (!type.object && type.vt != VT_VARIANT) RaiseError(kErrTypeMismatch);
    target = v;
    return;
  }
  if (type.object) RaiseError(kErrObjectNotSet);
  if (value.vt == VT_DISPATCH || (value.vt & VT_BYREF)) {
    VARIANT scratch;
    const VARIANT& v = ValueOf(value, scratch);
    if (ScriptArray* a = AsArray(v)) {
      if (type.vt != VT_VARIANT) RaiseError(kErrTypeMismatch);
      target = ArrayValue(a->Clone());
      return;
    }
    VARIANT s;
    rt.ScalarOf(v, s);
    CoerceTo(s, type.vt);
    target = std::move(s);
    return;
  }
  if (type.vt != VT_VARIANT && value.vt != type.vt) CoerceTo(value, type.vt);
  target = std::move(value);
}

}  // namespace

void Runtime::Assign(const Expr& target, VARIANT&& value, bool isSet, Frame& f) {
  switch (target.kind) {
    case ExprKind::kLocal: {
      VARIANT& slot = f.slots[static_cast<size_t>(target.slot)];
      const Variable& var = f.proc->slots[static_cast<size_t>(target.slot)];
      // A fixed array is no variable one can assign to.
      if (var.array && !var.bounds.empty()) RaiseError(kErrTypeMismatch);
      if (!isSet && slot.vt == value.vt && (value.vt == VT_I4 || value.vt == VT_R8)) {
        slot.llVal = value.llVal;
        return;
      }
      return RuntimeStore(*this, slot, var.type, std::move(value), isSet);
    }
    case ExprKind::kModuleVar: {
      const Variable& var = f.module->vars[static_cast<size_t>(target.slot)];
      if (var.array && !var.bounds.empty()) RaiseError(kErrTypeMismatch);
      return RuntimeStore(*this, f.module->values[static_cast<size_t>(target.slot)], var.type, std::move(value), isSet);
    }
    case ExprKind::kIndex: {
      VARIANT object;
      Eval(*target.object, f, object);
      VARIANT scratch;
      const VARIANT& o = ValueOf(object, scratch);
      if (ScriptArray* a = AsArray(o)) {
        std::vector<LONG> indices;
        for (const ExprPtr& arg : target.args) {
          VARIANT v, s;
          Eval(*arg, f, v);
          ScalarOf(v, s);
          indices.push_back(ToLong(s));
        }
        TypeSpec type;
        type.vt = a->elementType;
        type.object = a->objects;
        return RuntimeStore(*this, a->At(indices), type, std::move(value), isSet);
      }
      if (o.vt != VT_DISPATCH) RaiseError(kErrTypeMismatch);
      if (!o.pdispVal) RaiseError(kErrObjectNotSet);
      Expr& site = const_cast<Expr&>(target);
      site.cache.id = DISPID_VALUE;
      return Invoke(o.pdispVal, site, isSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, target.args, f, nullptr,
                    &value);
    }
    case ExprKind::kMember:
    case ExprKind::kWithMember:
    case ExprKind::kAppMember: {
      VARIANT object;
      if (target.kind == ExprKind::kMember)
        Eval(*target.object, f, object);
      else if (target.kind == ExprKind::kWithMember)
        object = f.slots[static_cast<size_t>(target.slot)];
      else
        object = VARIANT(application.GetInterfacePtr());
      VARIANT scratch;
      const VARIANT& o = ValueOf(object, scratch);
      if (o.vt != VT_DISPATCH || AsArray(o)) RaiseError(kErrObjectRequired);
      if (!o.pdispVal) RaiseError(kErrObjectNotSet);
      return Invoke(o.pdispVal, const_cast<Expr&>(target), isSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT,
                    target.args, f, nullptr, &value);
    }
    default:
      RaiseError(kErrWrongArgs);
  }
}

}  // namespace plat::script
