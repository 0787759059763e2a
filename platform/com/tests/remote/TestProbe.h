/*
 * Gives the server side of the tests an object whose inner state a test can watch from outside. A
 * factory makes probes, IDispatchImpl answers their late-bound calls, and one connection point
 * carries their event to the sinks. Probes and tests meet in a single shared ProbeState: its
 * atomics are read without a lock, while the newest probe, the Hold flags and the last fire's
 * result belong to its mutex. A Hold call announces itself there and then waits on the condition
 * variable until a test sets letGo or its time runs out.
 */
#pragma once
// The tests' object for calls from other processes: it echoes values, fills
// out arguments, sets error information, holds the apartment on request,
// fires its event to its sinks, and tells home objects from foreign ones.
// Every member notes the thread it ran on; the live objects are counted.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "TestLibrary.h"
#include "com/ClassRegistry.h"
#include "com/Connect.h"
#include "com/ErrorInfo.h"

class CTestProbe;

// The newest pointer carries no reference. A constructor sets it and the destructor clears it only
// when it still names that probe, so it can be null while older probes live. Whoever wants to keep
// the probe takes a reference while holding the lock.
struct ProbeState {
  std::atomic<int> live{0};
  CTestProbe* newest = nullptr;  // under lock
  std::atomic<std::thread::id> lastThread{};
  std::mutex lock;
  std::condition_variable changed;
  bool holding = false;  // a Hold call is in
  bool letGo = false;    // the test lets Hold return
  HRESULT lastFire = S_OK;
};

// The static in an inline function is one object for the whole program, built at first use, so the
// tests and the probes see the same state whichever source file they are compiled in.
inline ProbeState& TheProbeState() {
  static ProbeState state;
  return state;
}

class CTestProbe : public plat::com::IDispatchImpl<IProbe>, public IConnectionPointContainer {
 public:
  // The point is given this probe as its owner, and the probe keeps a reference of its own to the
  // point until the destructor.
  CTestProbe() : m_point(new plat::com::ConnectionPoint(this, DIID__IProbeEvents)) {
    m_point->AddRef();
    ++TheProbeState().live;
    std::lock_guard<std::mutex> guard(TheProbeState().lock);
    TheProbeState().newest = this;
  }

  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == IID_IConnectionPointContainer) {
      *ppv = static_cast<IConnectionPointContainer*>(this);
      AddRef();
      return S_OK;
    }
    return plat::com::IDispatchImpl<IProbe>::QueryInterface(riid, ppv);
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override {
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    // The out pointer is already null here, so a refused caller is not left with an old value.
    if (riid != DIID__IProbeEvents) return CONNECT_E_NOCONNECTION;
    *ppCP = m_point;
    m_point->AddRef();
    return S_OK;
  }

  HRESULT Echo(VARIANT value, VARIANT* pResult) override {
    Note();
    *pResult = value;
    return S_OK;
  }
  HRESULT Split(BSTR text, BSTR* head, LONG* rest) override {
    Note();
    // A null text has length 0 and reads as empty. For "head and tail" (13 characters) the space
    // is at 4, so head is "head" and rest is 13 - 4 - 1 = 8. With no space the whole text is the
    // head and rest is 0.
    const std::u16string all(text ? text : u"", SysStringLen(text));
    const size_t space = all.find(u' ');
    *head = SysAllocString(all.substr(0, space).c_str());
    *rest = space == std::u16string::npos ? 0 : LONG(all.size() - space - 1);
    return S_OK;
  }
  HRESULT Fill(LONG count, VARIANT* values) override {
    Note();
    // Putting a BSTR element stores a copy, so each item is freed in its own turn. A count of 3
    // gives "0", "1", "2".
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, ULONG(count));
    for (LONG i = 0; i < count; ++i) {
      const std::u16string text(1, char16_t(u'0' + i));
      BSTR item = SysAllocString(text.c_str());
      SafeArrayPutElement(array, &i, item);
      SysFreeString(item);
    }
    values->AttachArray(array);
    return S_OK;
  }
  HRESULT Fail(BSTR description) override {
    Note();
    _com_ptr_t<ICreateErrorInfo> create;
    CreateErrorInfo(&create);
    create->SetGUID(IID_IProbe);
    create->SetDescription(description);
    create->SetHelpContext(46000);
    _com_ptr_t<IErrorInfo> info;
    create->QueryInterface(&info);
    // The error object is set for the thread running this call, so a client can only read it if it
    // travels back with the failure.
    SetErrorInfo(0, info);
    return E_FAIL;
  }
  HRESULT get_Count(LONG* pCount) override {
    Note();
    *pCount = m_count;
    return S_OK;
  }
  HRESULT put_Count(LONG count) override {
    Note();
    m_count = count;
    return S_OK;
  }
  HRESULT Hold() override {
    Note();
    ProbeState& s = TheProbeState();
    std::unique_lock<std::mutex> lock(s.lock);
    s.holding = true;
    s.changed.notify_all();
    // The wait gives up the mutex, which a test needs in order to set letGo. The predicate covers
    // a letGo set before the wait began, and the two minutes bound a test that never sets it.
    s.changed.wait_for(lock, std::chrono::minutes(2), [&] { return s.letGo; });
    s.holding = false;
    return S_OK;
  }
  HRESULT FireChanged(LONG what, LONG* pResult) override {
    Note();
    *pResult = Fire(what);
    return S_OK;
  }
  // 1 for a probe of this process, else the other object's Count read late-bound (-1 when that fails).
  HRESULT Identify(IDispatch* other, LONG* pKind) override {
    Note();
    *pKind = -1;
    if (!other) return E_POINTER;
    // The cast succeeds only for a real probe in this process. Anything else is asked for Count
    // through IDispatch, and pKind stays -1 unless a VT_I4 comes back.
    if (dynamic_cast<CTestProbe*>(other)) {
      *pKind = 1;
      return S_OK;
    }
    LPOLESTR name = const_cast<LPOLESTR>(u"Count");
    DISPID id = 0;
    DISPPARAMS none;
    _variant_t value;
    if (SUCCEEDED(other->GetIDsOfNames(IID_NULL, &name, 1, 0, &id)) &&
        SUCCEEDED(other->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr)) &&
        value.vt == VT_I4)
      *pKind = value.lVal;
    return S_OK;
  }

  // Fires Changed to the sinks; the result of the last sink.
  HRESULT Fire(LONG what, std::vector<plat::com::SinkFailure>* failures = nullptr) {
    VARIANT arg = _variant_t::Of(VT_I4, what);
    DISPPARAMS params;
    params.rgvarg = &arg;
    params.cArgs = 1;
    const HRESULT hr = m_point->Fire(1, &params, failures);
    // The lock is taken after the sinks have answered: a sink may call back, and a member such as
    // Hold needs this same mutex.
    std::lock_guard<std::mutex> guard(TheProbeState().lock);
    TheProbeState().lastFire = hr;
    return hr;
  }

  // The sinks in the point's slots, without looking at them.
  size_t Sinks() const { return m_point->SinkCountForTesting(); }
  // How many sinks are connected.
  ULONG Connections() {
    _com_ptr_t<IEnumConnections> all;
    if (FAILED(m_point->EnumConnections(&all))) return ULONG(-1);
    // One fetch of eight, so a larger number of sinks would be reported as 8. Each entry comes
    // with a reference, released below.
    CONNECTDATA data[8];
    ULONG fetched = 0;
    all->Next(8, data, &fetched);
    for (ULONG i = 0; i < fetched; ++i) data[i].pUnk->Release();
    return fetched;
  }

 private:
  ~CTestProbe() override {
    // Clients may still hold the point after this probe is gone, so it is detached from its owner
    // before the probe's reference is dropped.
    m_point->Detach();
    m_point->Release();
    --TheProbeState().live;
    std::lock_guard<std::mutex> guard(TheProbeState().lock);
    if (TheProbeState().newest == this) TheProbeState().newest = nullptr;
  }
  static void Note() { TheProbeState().lastThread = std::this_thread::get_id(); }

  plat::com::ConnectionPoint* m_point;
  // The value a reader sees until the first put_Count; the callback sink's "counted=3" comes from
  // here.
  LONG m_count = 3;
};

class CTestProbeFactory : public IClassFactory {
 public:
  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    return IUnknown::QueryInterface(riid, ppv);
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* probe = new CTestProbe;
    // The extra reference keeps the probe alive through the query. When the query fails, the
    // Release destroys the probe; when it succeeds, only the caller's reference is left.
    probe->AddRef();
    const HRESULT hr = probe->QueryInterface(riid, ppv);
    probe->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};
