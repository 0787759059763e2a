#pragma once
// The event sources of the classes that have events: the connection-point
// container with one connection point for the class's event interface, and
// the fire call the named fire functions of each event are made of. A fire
// calls Invoke of every sink connected when it starts, in turn, with the
// event's dispatch id, DISPATCH_METHOD, the user's default locale and the
// arguments; its result is the last sink's (S_OK with none). A sink that
// fails does not keep the others from hearing the event.
//
// Used as the last base before CRKScriptHelper (RKComClass.h):
//   class CApplication : public CRKComClass<CApplication, IApplication, CLSID_Application, CProxy_IApplicationEvents>
#include <algorithm>
#include <vector>

#include "Orvida.h"
#include "com/Connect.h"
#include "com/Results.h"

template <const IID& kEventIid>
class CRKEventSource : public IConnectionPointContainer {
 public:
  CRKEventSource() : m_point(new plat::com::ConnectionPoint(this, kEventIid)) { m_point->AddRef(); }
  CRKEventSource(const CRKEventSource&) = delete;
  CRKEventSource& operator=(const CRKEventSource&) = delete;
  ~CRKEventSource() override {
    m_point->Detach();
    m_point->Release();
  }

  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override {
    if (ppCP == nullptr) return E_POINTER;
    *ppCP = nullptr;
    if (riid != kEventIid) return CONNECT_E_NOCONNECTION;
    m_point->AddRef();
    *ppCP = m_point;
    return S_OK;
  }

 protected:
  // The arguments in the order the event declares them.
  HRESULT FireEvent(DISPID dispid, std::vector<VARIANT> args = {}) {
    std::reverse(args.begin(), args.end());
    DISPPARAMS params;
    params.rgvarg = args.empty() ? nullptr : args.data();
    params.cArgs = static_cast<UINT>(args.size());
    return m_point->Fire(dispid, &params);
  }

 private:
  plat::com::ConnectionPoint* m_point;
};

// The application's events: Start once the main window's start-up ran, Quit
// when the user closed it, Scheduler with the id of each due schedule.
class CProxy_IApplicationEvents : public CRKEventSource<DIID__IApplicationEvents> {
 public:
  static constexpr DISPID kDispidStart = 1, kDispidQuit = 2, kDispidScheduler = 3;
  HRESULT Fire_Start() { return FireEvent(kDispidStart); }
  HRESULT Fire_Quit() { return FireEvent(kDispidQuit); }
  HRESULT Fire_Scheduler(const CString& strSchedulerID) { return FireEvent(kDispidScheduler, {VARIANT(strSchedulerID)}); }
};
// The open database's events; its fire functions join with the events.
class CProxy_IDatabaseEvents : public CRKEventSource<DIID__IDatabaseEvents> {};
