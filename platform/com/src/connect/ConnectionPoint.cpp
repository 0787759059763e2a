// Connection points and the enumerators of connections and values.
#include <algorithm>
#include <mutex>
#include <new>
#include <set>
#include <type_traits>
#include <utility>

#include "com/Connect.h"
#include "remote/Remote.h"
#include "win32/Nls.h"

namespace plat::com {
namespace {

// An enumerator over a copied list, for connections and for values.
template <typename Interface, typename Item>
class ConnectEnumerator final : public Interface {
 public:
  ConnectEnumerator(std::vector<Item> items, size_t at) : m_items(std::move(items)), m_at(at) {}

  using IUnknown::QueryInterface;
  // A caller that holds the enumerator as IUnknown asks for it by id.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv != nullptr && riid == kIID) {
      *ppv = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    return IUnknown::QueryInterface(riid, ppv);
  }
  HRESULT Next(ULONG celt, Item* out, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    if (celt && !out) return E_POINTER;
    if (celt > 1 && !fetched) return E_POINTER;
    ULONG n = 0;
    for (; n < celt && m_at < m_items.size(); ++n) Copy(m_items[m_at++], &out[n]);
    if (fetched) *fetched = n;
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG celt) override {
    const size_t left = m_items.size() - m_at;
    m_at += celt < left ? celt : left;
    return celt <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    m_at = 0;
    return S_OK;
  }
  // The list, for an enumerator made before its items were taken.
  void Take(std::vector<Item> items) {
    m_items = std::move(items);
    m_at = 0;
  }
  HRESULT Clone(Interface** out) override {
    if (!out) return E_POINTER;
    *out = new ConnectEnumerator(m_items, m_at);
    (*out)->AddRef();
    return S_OK;
  }

 private:
  ~ConnectEnumerator() override {
    if constexpr (std::is_same_v<Item, CONNECTDATA>)
      for (CONNECTDATA& c : m_items) c.pUnk->Release();
  }
  static void Copy(const VARIANT& from, VARIANT* to) { *to = from; }
  static void Copy(const CONNECTDATA& from, CONNECTDATA* to) {
    *to = from;
    to->pUnk->AddRef();
  }

  static constexpr const IID& kIID = std::is_same_v<Item, CONNECTDATA> ? IID_IEnumConnections : IID_IEnumVARIANT;

  std::vector<Item> m_items;
  size_t m_at;
};

}  // namespace

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == IID_IConnectionPoint) {
    *ppv = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  return IUnknown::QueryInterface(riid, ppv);
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* pIID) {
  if (!pIID) return E_POINTER;
  *pIID = m_iid;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
  if (!ppCPC) return E_POINTER;
  *ppCPC = m_container;
  if (!m_container) return E_UNEXPECTED;
  m_container->AddRef();
  return S_OK;
}

namespace {

// The slots an Advise starts with; each growth doubles them.
constexpr size_t kConnectFirstSlots = 4;
// Past this the slots do not grow (the cookie is 32-bit).
constexpr size_t kConnectMostSlots = size_t(1) << 24;

// The stand-in of a sink in another process, or null for a sink of ours.
remote::RemoteObject* ConnectRemoteSink(IDispatch* sink) { return dynamic_cast<remote::RemoteObject*>(sink); }

bool ConnectSinkGone(IDispatch* sink) {
  const remote::RemoteObject* remote = ConnectRemoteSink(sink);
  return remote && remote->GetChannel()->Closed();
}

}  // namespace

HRESULT ConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
  if (!pdwCookie) return E_POINTER;
  *pdwCookie = 0;
  if (!pUnkSink) return E_POINTER;
  void* sink = nullptr;
  const HRESULT asked = pUnkSink->QueryInterface(m_iid, &sink);
  if (asked == E_NOINTERFACE || (SUCCEEDED(asked) && !sink)) return CONNECT_E_CANNOTCONNECT;
  if (FAILED(asked)) return asked;
  // The event interface is a dispatch interface: the sink answers it with its IDispatch.
  auto* events = static_cast<IDispatch*>(sink);
  size_t slot = 0;
  while (slot < m_sinks.size() && m_sinks[slot]) ++slot;
  if (slot == m_sinks.size()) {
    const size_t grown = m_sinks.empty() ? kConnectFirstSlots : m_sinks.size() * 2;
    try {
      if (grown > kConnectMostSlots) throw std::bad_alloc();
      m_sinks.resize(grown, nullptr);
    } catch (const std::bad_alloc&) {
      events->Release();
      return CONNECT_E_ADVISELIMIT;
    }
  }
  m_sinks[slot] = events;
  *pdwCookie = DWORD(slot + 1);
  if (ConnectRemoteSink(events)) remote::NoteRemoteSinkHolder(this);
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD dwCookie) {
  if (dwCookie == 0 || dwCookie > m_sinks.size() || !m_sinks[dwCookie - 1]) return CONNECT_E_NOCONNECTION;
  IDispatch* sink = std::exchange(m_sinks[dwCookie - 1], nullptr);
  sink->Release();
  return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = nullptr;
  DropGoneSinks(nullptr);
  std::vector<CONNECTDATA> list;
  try {
    list.reserve(m_sinks.size());
    for (size_t i = 0; i < m_sinks.size(); ++i)
      if (m_sinks[i]) list.push_back({m_sinks[i], DWORD(i + 1)});
    auto* connections = new ConnectEnumerator<IEnumConnections, CONNECTDATA>({}, 0);
    connections->AddRef();
    *ppEnum = connections;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (CONNECTDATA& c : list) c.pUnk->AddRef();
  static_cast<ConnectEnumerator<IEnumConnections, CONNECTDATA>*>(*ppEnum)->Take(std::move(list));
  return S_OK;
}

HRESULT ConnectionPoint::Fire(DISPID dispid, DISPPARAMS* params, std::vector<SinkFailure>* failures) {
  const size_t size = m_sinks.size();
  HRESULT hr = S_OK;
  const UINT count = params ? params->cArgs : 0;
  for (size_t slot = 0; slot < size; ++slot) {
    // A sink called before may have emptied slots, or the container may have gone.
    if (slot >= m_sinks.size() || !m_sinks[slot]) continue;
    const _com_ptr_t<IDispatch> sink(m_sinks[slot]);
    const DWORD cookie = DWORD(slot + 1);
    if (ConnectSinkGone(sink)) {
      DropSlot(slot, sink);
      if (failures) failures->push_back({cookie, SinkFailure::Kind::kGone, RPC_E_DISCONNECTED});
      continue;
    }
    HRESULT called = S_OK;
    try {
      // The sink's own copies: what it keeps of them (or frees) touches no other sink's.
      std::vector<VARIANT> args(count ? params->rgvarg : nullptr, count ? params->rgvarg + count : nullptr);
      DISPPARAMS own;
      own.rgvarg = args.empty() ? nullptr : args.data();
      own.cArgs = count;
      own.rgdispidNamedArgs = params ? params->rgdispidNamedArgs : nullptr;
      own.cNamedArgs = params ? params->cNamedArgs : 0;
      called = sink->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &own, nullptr, nullptr, nullptr);
    } catch (...) {
      if (failures) failures->push_back({cookie, SinkFailure::Kind::kThrew, E_UNEXPECTED});
      continue;
    }
    hr = called;
    // A sink in a program that does not answer would hold every later firing as long.
    if ((called == RPC_E_CALL_REJECTED || called == RPC_E_DISCONNECTED) && ConnectRemoteSink(sink)) {
      DropSlot(slot, sink);
      if (failures)
        failures->push_back({cookie, called == RPC_E_CALL_REJECTED ? SinkFailure::Kind::kNoAnswer : SinkFailure::Kind::kGone, called});
    }
  }
  return hr;
}

void ConnectionPoint::DropGoneSinks(std::vector<SinkFailure>* failures) {
  for (size_t slot = 0; slot < m_sinks.size(); ++slot)
    if (m_sinks[slot] && ConnectSinkGone(m_sinks[slot])) {
      DropSlot(slot, m_sinks[slot]);
      if (failures) failures->push_back({DWORD(slot + 1), SinkFailure::Kind::kGone, RPC_E_DISCONNECTED});
    }
}

// Only while the slot still holds that sink: it may have been unadvised and
// its slot taken again during its call.
void ConnectionPoint::DropSlot(size_t slot, IDispatch* sink) {
  if (slot < m_sinks.size() && m_sinks[slot] == sink) Unadvise(DWORD(slot + 1));
}

size_t ConnectionPoint::SinkCountForTesting() const {
  return size_t(std::count_if(m_sinks.begin(), m_sinks.end(), [](IDispatch* sink) { return sink != nullptr; }));
}

void ConnectionPoint::Detach() {
  remote::ForgetRemoteSinkHolder(this);
  m_container = nullptr;
  for (IDispatch*& sink : m_sinks)
    if (IDispatch* s = std::exchange(sink, nullptr)) s->Release();
  m_sinks.clear();
}

ConnectionPoint::~ConnectionPoint() { Detach(); }

namespace remote {
namespace {

std::mutex& ConnectHoldersLock() {
  static std::mutex* lock = new std::mutex;  // lives as long as the process
  return *lock;
}

std::set<ConnectionPoint*>& ConnectHolders() {
  static std::set<ConnectionPoint*>* holders = new std::set<ConnectionPoint*>;
  return *holders;
}

}  // namespace

void NoteRemoteSinkHolder(ConnectionPoint* point) {
  std::lock_guard<std::mutex> guard(ConnectHoldersLock());
  ConnectHolders().insert(point);
}

void ForgetRemoteSinkHolder(ConnectionPoint* point) {
  std::lock_guard<std::mutex> guard(ConnectHoldersLock());
  ConnectHolders().erase(point);
}

// On the apartment's thread, where the points and their sinks live: no
// point goes while this runs, and dropping a sink only sends a notice.
void DropSinksOfClosedConnections() {
  std::vector<ConnectionPoint*> points;
  {
    std::lock_guard<std::mutex> guard(ConnectHoldersLock());
    points.assign(ConnectHolders().begin(), ConnectHolders().end());
  }
  for (ConnectionPoint* point : points) {
    {
      std::lock_guard<std::mutex> guard(ConnectHoldersLock());
      if (!ConnectHolders().count(point)) continue;
    }
    std::vector<SinkFailure> dropped;
    point->DropGoneSinks(&dropped);
    for (const SinkFailure& d : dropped)
      LogRemote("the sink of connection %lu belonged to a program that has gone and was dropped", (unsigned long)d.cookie);
  }
}

}  // namespace remote

HRESULT CreateEnumVARIANT(std::vector<VARIANT> items, IEnumVARIANT** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = new ConnectEnumerator<IEnumVARIANT, VARIANT>(std::move(items), 0);
  (*ppEnum)->AddRef();
  return S_OK;
}

}  // namespace plat::com
