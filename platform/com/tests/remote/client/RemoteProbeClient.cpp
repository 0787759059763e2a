// The other process of the tests of calls between processes: it reaches the
// test's probe class through CoCreateInstance with CLSCTX_LOCAL_SERVER and
// prints what it saw, one "name=value" line each, for the test to compare.
//   RemoteProbeClient calls | hold | silent-sink | callback-sink | late <file> | as-user <uid> <socket>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TestLibrary.h"
#include "com/ClassRegistry.h"
#include "com/Connect.h"
#include "com/ErrorInfo.h"

namespace {

// Output to a file is held in a buffer until it fills or the process exits normally. The test
// polls for some lines while this process is still running, and may kill it, so each line is
// flushed at once.
void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", unsigned(hr));
  return text;
}

// A failed lookup is not reported here: id starts as DISPID_UNKNOWN, and Call goes on to Invoke
// with what it gets, so the refusal shows up in that result.
DISPID IdOf(IDispatch* object, const char16_t* name) {
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  return id;
}

// Calls the member with the arguments in their order (they go reversed).
HRESULT Call(IDispatch* object, const char16_t* name, WORD flags, std::vector<VARIANT> args, VARIANT* result) {
  // rgvarg holds the last argument first: Split's text, head, rest are sent as rest, head, text.
  // By-reference arguments still point at the caller's variables after this copy, so out values
  // land there.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params;
  params.rgvarg = reversed.data();
  params.cArgs = UINT(reversed.size());
  DISPID put = DISPID_PROPERTYPUT;
  // A property put passes its new value as a named argument with the id DISPID_PROPERTYPUT;
  // IDispatch implementations commonly refuse a put without it. The id lives in a local that
  // outlasts the Invoke.
  if (flags == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  return object->Invoke(IdOf(object, name), IID_NULL, 0, flags, &params, result, nullptr, nullptr);
}

// Whether two values are the same, arrays element by element.
bool Same(const VARIANT& a, const VARIANT& b) {
  if (a.vt != b.vt) return false;
  if (a.vt & VT_ARRAY) {
    const UINT dims = SafeArrayGetDim(a.parray);
    if (dims != SafeArrayGetDim(b.parray)) return false;
    // Dimensions are numbered from 1 in these calls. Comparing both bounds catches an array that
    // kept its length but lost its lower bound.
    for (UINT d = 1; d <= dims; ++d) {
      LONG la, lb, ua, ub;
      SafeArrayGetLBound(a.parray, d, &la);
      SafeArrayGetLBound(b.parray, d, &lb);
      SafeArrayGetUBound(a.parray, d, &ua);
      SafeArrayGetUBound(b.parray, d, &ub);
      if (la != lb || ua != ub) return false;
    }
    const VARTYPE kind = VARTYPE(a.vt & VT_TYPEMASK);
    // The first bound alone gives the element count, which is the total for the one-dimensional
    // arrays that ArrayOf builds.
    const ULONG n = a.parray->rgsabound[0].cElements;
    const ULONG size = a.parray->cbElements;
    for (ULONG i = 0; i < n; ++i) {
      const BYTE* x = static_cast<BYTE*>(a.parray->pvData) + size_t(i) * size;
      const BYTE* y = static_cast<BYTE*>(b.parray->pvData) + size_t(i) * size;
      // A variant element may itself hold an array, as in the "mixed" value, so it goes through
      // the whole comparison again.
      if (kind == VT_VARIANT) {
        if (!Same(*reinterpret_cast<const VARIANT*>(x), *reinterpret_cast<const VARIANT*>(y))) return false;
      } else if (kind == VT_BSTR) {
        // The elements are pointers, which differ even for equal strings, so the length and then
        // the two-byte characters are compared. Going by length also covers text beyond an
        // embedded NUL.
        BSTR p = *reinterpret_cast<const BSTR*>(x), q = *reinterpret_cast<const BSTR*>(y);
        if (SysStringLen(p) != SysStringLen(q) || std::memcmp(p, q, SysStringLen(p) * 2) != 0) return false;
      } else if (std::memcmp(x, y, size) != 0) {
        return false;
      }
    }
    return true;
  }
  if (a.vt == VT_BSTR) return a.Text() == b.Text();
  if (a.vt == VT_EMPTY || a.vt == VT_NULL) return true;
  // VT_R8, VT_DATE, VT_CY and VT_UI8 fill the eight bytes of llVal, so they are compared bit for
  // bit. VT_I4 and VT_BOOL may also match at their own width, since the bytes above them in the
  // union need not agree.
  return a.llVal == b.llVal || (a.vt == VT_I4 && a.lVal == b.lVal) || (a.vt == VT_BOOL && a.boolVal == b.boolVal);
}

// With three items and a lower bound of 1 the array runs from 1 to 3; with no items and the
// default of 0 its upper bound is -1.
_variant_t ArrayOf(VARTYPE kind, std::vector<VARIANT> items, LONG lower = 0) {
  SAFEARRAY* array = SafeArrayCreateVector(kind, lower, ULONG(items.size()));
  for (LONG i = 0; i < LONG(items.size()); ++i) {
    LONG index = lower + i;
    const VARIANT& item = items[size_t(i)];
    VARIANT copy = item;
    if (kind == VT_VARIANT) {
      // What SafeArrayPutElement wants depends on the kind: the address of the element for
      // variants and numbers, but the BSTR itself for strings. It stores a copy in each case, so
      // the temporary string is freed here.
      SafeArrayPutElement(array, &index, &copy);
    } else if (kind == VT_BSTR) {
      BSTR text = SysAllocStringLen(item.Text().GetString(), UINT(item.Text().GetLength()));
      SafeArrayPutElement(array, &index, text);
      SysFreeString(text);
    } else {
      // The union's members share one address, so a pointer to llVal serves each numeric kind; the
      // array takes as many bytes as its elements have.
      SafeArrayPutElement(array, &index, &copy.llVal);
    }
  }
  _variant_t v;
  v.AttachArray(array);
  return v;
}

// An object of this process that the probe reads back late-bound.
class ClientThing : public IDispatch {
 public:
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
    *ids = std::u16string_view(names[0]) == u"Count" ? 1 : DISPID_UNKNOWN;
    return *ids == 1 ? S_OK : DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (id != 1) return DISP_E_MEMBERNOTFOUND;
    // The probe's Identify accepts only a VT_I4, and hands this 42 back as the second number of
    // the "identify=1,42" line.
    if (result) *result = _variant_t::Of(VT_I4, 42);
    return S_OK;
  }
};

// A sink of the probe's events: records the value, or never answers, or reads the probe back.
class ProbeSink : public IDispatch {
 public:
  enum class Way { kRecord, kSilent, kCallBack };
  // The probe is held without a reference. The connection makes the probe's side hold this sink,
  // so a counted pointer back would close a ring. Sink keeps the probe alive in its own pointer
  // meanwhile.
  ProbeSink(Way way, IDispatch* probe) : m_way(way), m_probe(probe) {}
  using IUnknown::QueryInterface;
  // An event interface of this kind adds no functions to IDispatch, so the IDispatch pointer is
  // the right answer for its id.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == DIID__IProbeEvents) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return IDispatch::QueryInterface(riid, ppv);
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    if (m_way == Way::kSilent) {
      // The line has to go out first because this call never returns. The loop is needed because
      // pause comes back after a handled signal.
      Say("sink=called");
      for (;;) ::pause();
    }
    seen = params && params->cArgs == 1 ? params->rgvarg[0].lVal : -1;
    if (m_way == Way::kCallBack) {
      _variant_t count;
      // This call goes to the server while the server is still waiting in Fire for this very
      // Invoke to answer, so it succeeds only if the waiting side keeps serving calls.
      const HRESULT hr = Call(m_probe, u"Count", DISPATCH_PROPERTYGET, {}, &count);
      counted = SUCCEEDED(hr) ? count.lVal : -1;
    }
    return S_OK;
  }
  // Both start at 0, which in the printed line means that the sink was not called. A -1 means the
  // arguments had an unexpected shape or, for counted, that reading back failed.
  LONG seen = 0;
  LONG counted = 0;

 private:
  Way m_way;
  IDispatch* m_probe;
};

_com_ptr_t<IDispatch> CreateProbe(HRESULT* hr) {
  IDispatch* probe = nullptr;
  *hr = CoCreateInstance(CLSID_Probe, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&probe));
  _com_ptr_t<IDispatch> kept;
  // Attach takes over the reference that came with the pointer and adds none. After a failure the
  // pointer is null and hr says why.
  kept.Attach(probe);
  return kept;
}

// Returns 0 with the failing step's result in hr. Sink ignores the cookie and never calls
// Unadvise, so the connection lasts until the probe or this process goes.
DWORD Advise(IDispatch* probe, IUnknown* sink, HRESULT* hr) {
  _com_ptr_t<IConnectionPointContainer> container;
  void* asked = nullptr;
  *hr = probe->QueryInterface(IID_IConnectionPointContainer, &asked);
  if (FAILED(*hr)) return 0;
  container.Attach(static_cast<IConnectionPointContainer*>(asked));
  _com_ptr_t<IConnectionPoint> point;
  *hr = container->FindConnectionPoint(DIID__IProbeEvents, &point);
  if (FAILED(*hr)) return 0;
  DWORD cookie = 0;
  *hr = point->Advise(sink, &cookie);
  return cookie;
}

int Calls() {
  HRESULT hr;
  _com_ptr_t<IDispatch> probe = CreateProbe(&hr);
  Say("create=" + Hex(hr));
  if (!probe) return 1;
  struct Echoed {
    const char* name;
    _variant_t value;
  };
  _variant_t cy;
  cy.vt = VT_CY;
  // A currency counts ten-thousandths, so this is 12.3456.
  cy.cyVal.int64 = 123456;
  // The values sit where a careless transfer would show. The ui8 is beyond the signed range, the
  // text has a NUL as its fourth of six characters and would come back three long if cut there,
  // "longs" starts at index 1, and "none" has no elements at all.
  const Echoed echoed[] = {
      {"i4", _variant_t::Of(VT_I4, -7)},
      {"i2", _variant_t::Of(VT_I2, 300)},
      {"ui8", _variant_t::Of(VT_UI8, 0xFEDCBA9876543210ull)},
      {"r8", _variant_t(2.5)},
      {"bool", _variant_t(true)},
      {"text", _variant_t(CString(std::u16string_view(u"h\u00e4l\0lo", 6)))},
      {"empty-text", _variant_t(u"")},
      {"date", _variant_t::Of(VT_DATE, 45000.25)},
      {"cy", cy},
      {"error", _variant_t::Error(E_FAIL)},
      {"null", _variant_t::Null()},
      {"empty", _variant_t()},
      {"longs", ArrayOf(VT_I4, {_variant_t::Of(VT_I4, 1), _variant_t::Of(VT_I4, 2), _variant_t::Of(VT_I4, 3)}, 1)},
      {"texts", ArrayOf(VT_BSTR, {_variant_t(u"a"), _variant_t(u""), _variant_t(u"ccc")})},
      {"mixed", ArrayOf(VT_VARIANT, {_variant_t(u"x"), _variant_t::Of(VT_DATE, 1.5), ArrayOf(VT_I4, {_variant_t::Of(VT_I4, 9)})})},
      {"none", ArrayOf(VT_I4, {})},
  };
  for (const Echoed& e : echoed) {
    _variant_t back;
    hr = Call(probe, u"Echo", DISPATCH_METHOD, {e.value}, &back);
    Say(std::string("echo.") + e.name + "=" + (SUCCEEDED(hr) && Same(back, e.value) ? "same" : "differs " + Hex(hr)));
  }
  // Out values by reference, a string and a number, and a variant that comes back an array.
  BSTR head = SysAllocString(u"old");
  LONG rest = 0;
  // head goes in holding "old" and should come back replaced. Whichever string it names after the
  // call belongs to this function and is freed once below.
  hr = Call(probe, u"Split", DISPATCH_METHOD,
            {_variant_t(u"head and tail"), _variant_t::ByRef(VT_BSTR, &head), _variant_t::ByRef(VT_I4, &rest)}, nullptr);
  Say("split=" + Hex(hr) + "," + std::string(head, head + SysStringLen(head)) + "," + std::to_string(rest));
  SysFreeString(head);
  _variant_t filled;
  hr = Call(probe, u"Fill", DISPATCH_METHOD, {_variant_t::Of(VT_I4, 3), _variant_t::ByRef(VT_VARIANT, &filled)}, nullptr);
  std::string texts;
  // The kind is checked before the array is touched. If something else came back, texts stays
  // empty and the printed line fails the test's comparison.
  if (filled.vt == (VT_ARRAY | VT_BSTR))
    for (LONG i = 0; i < 3; ++i) {
      BSTR item = nullptr;
      // Fetching a BSTR element yields a copy, which the caller has to free.
      SafeArrayGetElement(filled.parray, &i, &item);
      texts += (i ? "|" : "") + std::string(item, item + SysStringLen(item));
      SysFreeString(item);
    }
  Say("fill=" + Hex(hr) + "," + texts);
  // The error information of a failed call reaches this thread.
  hr = Call(probe, u"Fail", DISPATCH_METHOD, {_variant_t(u"broken here")}, nullptr);
  IErrorInfo* info = nullptr;
  std::string description = "none";
  DWORD context = 0;
  // GetErrorInfo returns S_FALSE when there is nothing to fetch, and that counts as success, so
  // the result is compared with S_OK itself. Fetching also takes the error object off the thread.
  if (GetErrorInfo(0, &info) == S_OK && info) {
    BSTR text = nullptr;
    info->GetDescription(&text);
    info->GetHelpContext(&context);
    description = std::string(text, text + SysStringLen(text));
    SysFreeString(text);
    info->Release();
  }
  Say("fail=" + Hex(hr) + "," + description + "," + std::to_string(context));
  _variant_t count;
  // The result of the put is not looked at: the get that follows shows 5 if it worked and the
  // probe's starting 3 if it did not.
  Call(probe, u"Count", DISPATCH_PROPERTYPUT, {_variant_t::Of(VT_I4, 5)}, nullptr);
  hr = Call(probe, u"Count", DISPATCH_PROPERTYGET, {}, &count);
  Say("count=" + Hex(hr) + "," + std::to_string(count.lVal));
  // Objects both ways: the probe handed back is its own; an object of ours is read from there.
  _variant_t home, foreign;
  // The answer is 1 only if the server turns the reference it receives back into its own probe
  // object, because Identify recognises it by a cast.
  Call(probe, u"Identify", DISPATCH_METHOD, {_variant_t(probe.GetInterfacePtr())}, &home);
  auto* thing = new ClientThing;
  Call(probe, u"Identify", DISPATCH_METHOD, {_variant_t(static_cast<IDispatch*>(thing))}, &foreign);
  Say("identify=" + std::to_string(home.lVal) + "," + std::to_string(foreign.lVal));
  // The interfaces a stand-in answers.
  void* asked = nullptr;
  std::string answers;
  for (const IID* iid : {&IID_IDispatch, &IID_IProbe, &IID_IConnectionPointContainer, &IID_IWidgets}) {
    hr = probe->QueryInterface(*iid, &asked);
    // A successful query added a reference. It is given back through the probe's own pointer,
    // which relies on the interfaces sharing one count.
    if (SUCCEEDED(hr)) static_cast<IUnknown*>(probe.GetInterfacePtr())->Release();
    answers += (answers.empty() ? "" : ",") + Hex(hr);
  }
  Say("qi=" + answers);
  DISPID id = 0;
  LPOLESTR nope[] = {const_cast<LPOLESTR>(u"Nope")};
  Say("names=" + Hex(probe->GetIDsOfNames(IID_NULL, nope, 1, 0, &id)));
  // A class the registry does not name, and one no process serves.
  IDispatch* none = nullptr;
  // The test's registry has no entry for this class, so the expected result is 80040154, class not
  // registered.
  Say("unregistered=" + Hex(CoCreateInstance(CLSID_Widgets, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                             reinterpret_cast<void**>(&none))));
  // This class does have a LocalServer32 entry, but the test registers no factory for it, so the
  // failure comes a step later, as 80080005.
  Say("unserved=" + Hex(CoCreateInstance(CLSID_Widget, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                         reinterpret_cast<void**>(&none))));
  return 0;
}

int Hold() {
  HRESULT hr;
  std::vector<_com_ptr_t<IDispatch>> probes;
  // Three probes, so that the test can see its live count rise by exactly 3 and fall back once
  // this process is killed. The printed result is that of the last one.
  for (int i = 0; i < 3; ++i) probes.push_back(CreateProbe(&hr));
  Say("holding=" + Hex(hr));
  // Blocks inside the server, which is where the test kills this process; "held" is printed only
  // if the call returns.
  Call(probes[0], u"Hold", DISPATCH_METHOD, {}, nullptr);
  Say("held");
  return 0;
}

int Sink(ProbeSink::Way way) {
  HRESULT hr;
  _com_ptr_t<IDispatch> probe = CreateProbe(&hr);
  if (!probe) {
    Say("create=" + Hex(hr));
    return 1;
  }
  auto* sink = new ProbeSink(way, probe);
  // Keeps the sink alive to the end of the function, since seen and counted are read from it after
  // the fire.
  _com_ptr_t<IDispatch> keep(sink);
  Advise(probe, sink, &hr);
  Say("advised=" + Hex(hr));
  if (way == ProbeSink::Way::kSilent) {
    for (;;) ::pause();  // until the test ends it
  }
  _variant_t fired;
  // The 7 travels to FireChanged, from there through the event into the sink's seen. Two results
  // are printed: the first is that of the call itself, the second what the sinks answered, so a
  // good run starts with "00000000,00000000".
  hr = Call(probe, u"FireChanged", DISPATCH_METHOD, {_variant_t::Of(VT_I4, 7)}, &fired);
  Say("fired=" + Hex(hr) + "," + Hex(fired.lVal) + ",seen=" + std::to_string(sink->seen) +
      ",counted=" + std::to_string(sink->counted));
  return 0;
}

// Makes a probe, then calls it once the file exists.
int Late(const std::string& file) {
  HRESULT hr;
  _com_ptr_t<IDispatch> probe = CreateProbe(&hr);
  Say("created=" + Hex(hr));
  if (!probe) return 1;
  // This child is the test's peer: it polls for the go file the test writes;
  // the test itself awaits this child's lines.
  while (::access(file.c_str(), F_OK) != 0) ::usleep(1000);  // paces the peer's poll only
  _variant_t count;
  // By now the server's apartment has ended and the test expects 80080008. A refusal is the wanted
  // outcome, so the exit code is 0 either way. The probe is released on return, which lets the
  // test see its count fall.
  hr = Call(probe, u"Count", DISPATCH_PROPERTYGET, {}, &count);
  Say("count=" + Hex(hr));
  return 0;
}

// As another user: CoCreateInstance, then a bare connection to the socket
// itself, which the server must close without its greeting.
int AsUser(uid_t uid, const std::string& socketPath) {
  // The group has to change first: once setuid has given up root, the process may no longer change
  // its group.
  if (::setgid(uid) != 0 || ::setuid(uid) != 0) {
    Say("setuid=failed");
    return 1;
  }
  HRESULT hr;
  _com_ptr_t<IDispatch> probe = CreateProbe(&hr);
  // A refusal is expected here, so the function goes on to the bare socket whatever the result.
  Say("create=" + Hex(hr));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zeroed and at most one byte less than the field is copied, so the path stays
  // terminated; a longer path would be cut.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    Say(std::string("raw=cannot connect ") + std::strerror(errno));
    return 0;
  }
  char byte;
  // Waits until the server either sends a byte or closes. A read of 0 means the stream ended with
  // nothing sent.
  const ssize_t n = ::read(fd, &byte, 1);
  Say(n == 0 ? "raw=closed" : "raw=greeted");
  ::close(fd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Without an argument the mode is empty, matches nothing and ends at the usage text with exit
  // code 2. So do "late" and "as-user" when their own arguments are missing.
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "calls") return Calls();
  if (mode == "hold") return Hold();
  if (mode == "silent-sink") return Sink(ProbeSink::Way::kSilent);
  if (mode == "callback-sink") return Sink(ProbeSink::Way::kCallBack);
  if (mode == "late" && argc > 2) return Late(argv[2]);
  if (mode == "as-user" && argc > 3) return AsUser(uid_t(std::stoul(argv[2])), argv[3]);
  std::fprintf(stderr, "usage: %s calls|hold|silent-sink|callback-sink|as-user UID\n", argv[0]);
  return 2;
}
