// orvida-automate: reaches a class the running program serves (by its name,
// ProgID or class id in braces), calls members by name and prints each
// result on a line of its own.
//
//   orvida-automate [--limit MS] [--repeat N] [--events INTERFACE [--sink-sleep MS]] CLASS CALL...
//   CALL: Member            a property read or a method without arguments
//         Member(a, b, ...) a method with arguments
//         Member=value      a property write
// An argument is a number, true or false, or text ("quoted" keeps commas,
// blanks and parentheses); & is an out argument, whose value is printed
// after the result, each after " | ". A failed call is reported on standard error with
// its result and the error information's description; the exit code is 1.
// --repeat runs the calls N times (each member's id asked once) and tells
// on standard error how long that took.
// --events connects a sink of the named event interface (a dispatch
// interface of a registered library) to the object the last call gave (the
// class's object when it gave none), prints "(listening)", then each event
// as it comes as "Name(argument, ...)" ("#<id>(...)" when the library
// cannot be read here), until the tool is ended; with
// --sink-sleep the sink takes that long over every event before it answers.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "com/ClassRegistry.h"
#include "com/Connect.h"
#include "com/TypeInfo.h"
#include "com/ErrorInfo.h"
#include "com/LocalServer.h"
#include "win32/TextConv.h"

namespace {

struct AutomateCall {
  std::u16string member;
  DISPID id = DISPID_UNKNOWN;  // asked once, before the first round
  WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
  std::vector<_variant_t> args;  // in order
  // The out arguments' places in args and the values they receive.
  std::vector<size_t> outs;
  std::vector<_variant_t> outValues;
};

std::u16string AutomateWide(const std::string& text) { return plat::FromUtf8(text); }

std::string AutomateNarrow(const CString& text) {
  return plat::ToUtf8(std::u16string_view(text.GetString(), size_t(text.GetLength())));
}

_variant_t AutomateArgument(std::string text) {
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    return _variant_t(CString(AutomateWide(text.substr(1, text.size() - 2)).c_str()));
  if (text == "true") return _variant_t(true);
  if (text == "false") return _variant_t(false);
  char* end = nullptr;
  const long long whole = std::strtoll(text.c_str(), &end, 10);
  if (!text.empty() && *end == 0 && whole >= -2147483648LL && whole <= 2147483647LL)
    return _variant_t::Of(VT_I4, whole);
  const double real = std::strtod(text.c_str(), &end);
  if (!text.empty() && *end == 0) return _variant_t(real);
  return _variant_t(CString(AutomateWide(text).c_str()));
}

bool AutomateParse(const std::string& text, AutomateCall* call) {
  const size_t open = text.find('('), equals = text.find('=');
  if (equals != std::string::npos && (open == std::string::npos || equals < open)) {
    call->member = AutomateWide(text.substr(0, equals));
    call->flags = DISPATCH_PROPERTYPUT;
    call->args.push_back(AutomateArgument(text.substr(equals + 1)));
    return !call->member.empty();
  }
  if (open == std::string::npos) {
    call->member = AutomateWide(text);
    return !call->member.empty();
  }
  if (text.back() != ')') return false;
  call->member = AutomateWide(text.substr(0, open));
  const std::string inside = text.substr(open + 1, text.size() - open - 2);
  std::string piece;
  bool quoted = false;
  auto take = [&] {
    const size_t first = piece.find_first_not_of(' '), last = piece.find_last_not_of(' ');
    if (first != std::string::npos && piece.substr(first, last - first + 1) == "&") {
      call->outs.push_back(call->args.size());
      call->args.emplace_back();
    } else {
      call->args.push_back(AutomateArgument(piece));
    }
    piece.clear();
  };
  for (char c : inside) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted)
      take();
    else
      piece += c;
  }
  if (!piece.empty() || !call->args.empty()) take();
  call->outValues.resize(call->outs.size());
  return !call->member.empty() && !quoted;
}

std::string AutomateShow(const VARIANT& v) {
  if (v.vt & VT_ARRAY) {
    std::string text = "{";
    const ULONG n = v.parray ? v.parray->rgsabound[0].cElements : 0;
    const VARTYPE kind = VARTYPE(v.vt & VT_TYPEMASK);
    for (ULONG i = 0; i < n; ++i) {
      _variant_t item;
      const BYTE* at = static_cast<const BYTE*>(v.parray->pvData) + size_t(i) * v.parray->cbElements;
      if (kind == VT_VARIANT) {
        item = *reinterpret_cast<const VARIANT*>(at);
      } else if (kind == VT_BSTR) {
        BSTR b = *reinterpret_cast<const BSTR*>(at);
        item = _variant_t(CString(std::u16string_view(b ? b : u"", SysStringLen(b))));
      } else if (kind != VT_DISPATCH && kind != VT_UNKNOWN) {
        item.vt = kind;
        std::memcpy(&item.llVal, at, v.parray->cbElements);
      }
      text += (i ? ", " : "") + AutomateShow(item);
    }
    return text + "}";
  }
  switch (v.vt) {
    case VT_EMPTY: return "(empty)";
    case VT_NULL: return "(null)";
    case VT_DISPATCH: case VT_UNKNOWN: return "(object)";
    case VT_ERROR: {
      char text[24];
      std::snprintf(text, sizeof text, "(error 0x%08X)", unsigned(v.scode));
      return text;
    }
    default: break;
  }
  _variant_t text;
  if (FAILED(VariantChangeTypeEx(&text, &v, 1033, VARIANT_ALPHABOOL, VT_BSTR))) return "(value)";
  return AutomateNarrow(text.Text());
}

HRESULT AutomateClass(const std::string& name, CLSID* clsid) {
  const std::u16string wide = AutomateWide(name);
  if (SUCCEEDED(CLSIDFromString(wide.c_str(), clsid))) return S_OK;
  if (SUCCEEDED(CLSIDFromProgID(wide.c_str(), clsid))) return S_OK;
  // A coclass by its name: the class whose key says "<name> Class".
  plat::com::ClassRegistry registry;
  registry.Load();
  for (const std::u16string& key : registry.SubKeys(u"CLSID")) {
    std::u16string described;
    if (registry.GetValue(u"CLSID\\" + key, u"", &described) &&
        CString(described.c_str()).CompareNoCase((wide + u" Class").c_str()) == 0 &&
        SUCCEEDED(CLSIDFromString(key.c_str(), clsid)))
      return S_OK;
  }
  return REGDB_E_CLASSNOTREG;
}

HRESULT AutomateInvoke(IDispatch* object, AutomateCall& call, VARIANT* result, std::string* why) {
  HRESULT hr = S_OK;
  if (call.id == DISPID_UNKNOWN) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(call.member.c_str())};
    hr = object->GetIDsOfNames(IID_NULL, names, 1, 1033, &call.id);
    if (FAILED(hr)) return hr;
  }
  const DISPID id = call.id;
  for (size_t k = 0; k < call.outs.size(); ++k) {
    call.outValues[k].Clear();
    call.args[call.outs[k]] = _variant_t::ByRef(VT_VARIANT, &call.outValues[k]);
  }
  std::vector<VARIANT> reversed(call.args.rbegin(), call.args.rend());
  DISPPARAMS params;
  params.rgvarg = reversed.data();
  params.cArgs = UINT(reversed.size());
  DISPID put = DISPID_PROPERTYPUT;
  if (call.flags == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  EXCEPINFO excep;
  hr = object->Invoke(id, IID_NULL, 1033, call.flags, &params, result, &excep, nullptr);
  if (FAILED(hr)) {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) {
      BSTR text = nullptr;
      info->GetDescription(&text);
      *why = AutomateNarrow(CString(std::u16string_view(text ? text : u"", SysStringLen(text))));
      SysFreeString(text);
      info->Release();
    } else if (hr == DISP_E_EXCEPTION) {
      *why = AutomateNarrow(excep.bstrDescription);
    }
  }
  return hr;
}

// The event interface of the name, and its library's description of it.
HRESULT AutomateEventInterface(const std::string& name, IID* iid, _com_ptr_t<ITypeInfo>& info) {
  const std::u16string wide = AutomateWide(name);
  plat::com::ClassRegistry registry;
  registry.Load();
  for (const std::u16string& key : registry.SubKeys(u"Interface")) {
    std::u16string described, libid, version;
    if (!registry.GetValue(u"Interface\\" + key, u"", &described) || described != wide) continue;
    GUID lib = GUID_NULL;
    if (FAILED(CLSIDFromString(key.c_str(), iid)) ||
        !registry.GetValue(u"Interface\\" + key + u"\\TypeLib", u"", &libid) ||
        !registry.GetValue(u"Interface\\" + key + u"\\TypeLib", u"Version", &version) ||
        FAILED(CLSIDFromString(libid.c_str(), &lib)))
      return REGDB_E_IIDNOTREG;
    const std::string text(version.begin(), version.end());
    const size_t dot = text.find('.');
    // Without the library (its program not at hand) the events go by their ids.
    _com_ptr_t<ITypeLib> library;
    if (SUCCEEDED(LoadRegTypeLib(lib, WORD(std::atoi(text.c_str())),
                                 WORD(dot == std::string::npos ? 0 : std::atoi(text.c_str() + dot + 1)), 0, &library)))
      library->GetTypeInfoOfGuid(*iid, &info);
    return S_OK;
  }
  return REGDB_E_IIDNOTREG;
}

// Prints each event it hears; answers after its pause.
class AutomateSink final : public IDispatch {
 public:
  AutomateSink(REFIID iid, _com_ptr_t<ITypeInfo> info, DWORD pause) : m_iid(iid), m_info(std::move(info)), m_pause(pause) {}
  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == m_iid) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return IDispatch::QueryInterface(riid, ppv);
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    BSTR name = nullptr;
    std::string line = m_info && SUCCEEDED(m_info->GetDocumentation(id, &name, nullptr, nullptr, nullptr))
                           ? AutomateNarrow(CString(std::u16string_view(name, SysStringLen(name))))
                           : "#" + std::to_string(id);
    SysFreeString(name);
    line += "(";
    for (UINT i = params ? params->cArgs : 0; i > 0; --i)
      line += AutomateShow(params->rgvarg[i - 1]) + (i > 1 ? ", " : "");
    std::printf("%s)\n", line.c_str());
    std::fflush(stdout);
    // --sink-sleep: a sink slow to answer, as a busy client's is (the
    // program's waiting limit is what this tries).
    if (m_pause) std::this_thread::sleep_for(std::chrono::milliseconds(m_pause));
    return S_OK;
  }

 private:
  IID m_iid;
  _com_ptr_t<ITypeInfo> m_info;
  DWORD m_pause;
};

int AutomateListen(IDispatch* object, const std::string& events, DWORD pause) {
  IID iid;
  _com_ptr_t<ITypeInfo> info;
  HRESULT hr = AutomateEventInterface(events, &iid, info);
  if (FAILED(hr)) {
    std::fprintf(stderr, "orvida-automate: no event interface \"%s\" is registered (0x%08X)\n", events.c_str(), unsigned(hr));
    return 1;
  }
  void* asked = nullptr;
  _com_ptr_t<IConnectionPointContainer> container;
  hr = object->QueryInterface(IID_IConnectionPointContainer, &asked);
  if (SUCCEEDED(hr)) container.Attach(static_cast<IConnectionPointContainer*>(asked));
  _com_ptr_t<IConnectionPoint> point;
  if (SUCCEEDED(hr)) hr = container->FindConnectionPoint(iid, &point);
  _com_ptr_t<AutomateSink> sink(new AutomateSink(iid, info, pause));
  DWORD cookie = 0;
  if (SUCCEEDED(hr)) hr = point->Advise(static_cast<IDispatch*>(sink), &cookie);
  if (FAILED(hr)) {
    std::fprintf(stderr, "orvida-automate: the object has no \"%s\" events (0x%08X)\n", events.c_str(), unsigned(hr));
    return 1;
  }
  std::printf("(listening)\n");
  std::fflush(stdout);
  // The events come on the runtime's own thread; this one waits to be ended.
  for (;;) ::pause();
}

int AutomateUsage() {
  std::fprintf(stderr,
               "usage: orvida-automate [--limit MS] [--repeat N] [--events INTERFACE [--sink-sleep MS]] CLASS CALL...\n"
               "  CLASS  a class's name, ProgID or id in braces, served by the running program\n"
               "  CALL   Member | Member(a, b, ...) | Member=value\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  long repeat = 1;
  std::string events;
  DWORD sinkPause = 0;
  size_t at = 0;
  for (; at + 1 < words.size() && words[at].rfind("--", 0) == 0; at += 2) {
    if (words[at] == "--limit") plat::com::SetCallLimit(DWORD(std::strtoul(words[at + 1].c_str(), nullptr, 10)));
    else if (words[at] == "--repeat") repeat = std::max(1L, std::strtol(words[at + 1].c_str(), nullptr, 10));
    else if (words[at] == "--events") events = words[at + 1];
    else if (words[at] == "--sink-sleep") sinkPause = DWORD(std::strtoul(words[at + 1].c_str(), nullptr, 10));
    else return AutomateUsage();
  }
  if (at >= words.size() || words[at] == "--help") return AutomateUsage();
  CLSID clsid;
  HRESULT hr = AutomateClass(words[at], &clsid);
  if (FAILED(hr)) {
    std::fprintf(stderr, "orvida-automate: no class \"%s\" is registered (0x%08X)\n", words[at].c_str(), unsigned(hr));
    return 1;
  }
  std::vector<AutomateCall> calls;
  for (size_t i = at + 1; i < words.size(); ++i) {
    AutomateCall call;
    if (!AutomateParse(words[i], &call)) {
      std::fprintf(stderr, "orvida-automate: cannot read the call \"%s\"\n", words[i].c_str());
      return 2;
    }
    calls.push_back(std::move(call));
  }
  IDispatch* raw = nullptr;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&raw));
  if (FAILED(hr)) {
    std::fprintf(stderr, "orvida-automate: the class \"%s\" cannot be reached (0x%08X)%s\n", words[at].c_str(),
                 unsigned(hr), hr == CO_E_SERVER_EXEC_FAILURE ? ": the program that serves it does not run" : "");
    return 1;
  }
  _com_ptr_t<IDispatch> object;
  object.Attach(raw);
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> shown(calls.size());
  _variant_t last;  // the last call's result, the source of the events
  for (long round = 0; round < repeat; ++round)
    for (size_t i = 0; i < calls.size(); ++i) {
      _variant_t result;
      std::string why;
      hr = AutomateInvoke(object, calls[i], &result, &why);
      if (FAILED(hr)) {
        std::fprintf(stderr, "orvida-automate: %s failed (0x%08X)%s%s\n", AutomateNarrow(CString(calls[i].member.c_str())).c_str(),
                     unsigned(hr), why.empty() ? "" : ": ", why.c_str());
        return 1;
      }
      if (round + 1 == repeat && calls[i].flags != DISPATCH_PROPERTYPUT) {
        shown[i] = AutomateShow(result);
        for (const _variant_t& out : calls[i].outValues) shown[i] += " | " + AutomateShow(out);
      }
      last = std::move(result);
    }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!events.empty()) {
    for (size_t i = 0; i < calls.size(); ++i)
      if (calls[i].flags != DISPATCH_PROPERTYPUT) std::printf("%s\n", shown[i].c_str());
    IDispatch* source = last.vt == VT_DISPATCH && last.pdispVal ? last.pdispVal : static_cast<IDispatch*>(object);
    return AutomateListen(source, events, sinkPause);
  }
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].flags != DISPATCH_PROPERTYPUT) std::printf("%s\n", shown[i].c_str());
  if (repeat > 1) std::fprintf(stderr, "orvida-automate: %ld rounds of %zu calls in %.1f ms\n", repeat, calls.size(), ms);
  return 0;
}
