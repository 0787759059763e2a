// Connection points and the enumerators of connections and values.
#include <type_traits>
#include <utility>

#include "com/Connect.h"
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

HRESULT ConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
  if (!pdwCookie) return E_POINTER;
  *pdwCookie = 0;
  if (!pUnkSink) return E_POINTER;
  void* sink = nullptr;
  if (FAILED(pUnkSink->QueryInterface(m_iid, &sink)) || !sink) return CONNECT_E_CANNOTCONNECT;
  size_t slot = 0;
  while (slot < m_sinks.size() && m_sinks[slot]) ++slot;
  if (slot == m_sinks.size()) m_sinks.push_back(nullptr);
  // The event interface is a dispatch interface: the sink answers it with its IDispatch.
  m_sinks[slot] = static_cast<IDispatch*>(sink);
  *pdwCookie = DWORD(slot + 1);
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD dwCookie) {
  if (dwCookie == 0 || dwCookie > m_sinks.size() || !m_sinks[dwCookie - 1]) return CONNECT_E_NOCONNECTION;
  IDispatch* sink = std::exchange(m_sinks[dwCookie - 1], nullptr);
  while (!m_sinks.empty() && !m_sinks.back()) m_sinks.pop_back();
  sink->Release();
  return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** ppEnum) {
  if (!ppEnum) return E_POINTER;
  std::vector<CONNECTDATA> list;
  for (size_t i = 0; i < m_sinks.size(); ++i)
    if (m_sinks[i]) {
      m_sinks[i]->AddRef();
      list.push_back({m_sinks[i], DWORD(i + 1)});
    }
  *ppEnum = new ConnectEnumerator<IEnumConnections, CONNECTDATA>(std::move(list), 0);
  (*ppEnum)->AddRef();
  return S_OK;
}

HRESULT ConnectionPoint::Fire(DISPID dispid, DISPPARAMS* params) {
  std::vector<_com_ptr_t<IDispatch>> sinks;
  for (IDispatch* sink : m_sinks)
    if (sink) sinks.emplace_back(sink);
  HRESULT hr = S_OK;
  DISPPARAMS none;
  for (auto& sink : sinks)
    hr = sink->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params ? params : &none, nullptr,
                      nullptr, nullptr);
  return hr;
}

void ConnectionPoint::Detach() {
  m_container = nullptr;
  for (IDispatch*& sink : m_sinks)
    if (IDispatch* s = std::exchange(sink, nullptr)) s->Release();
  m_sinks.clear();
}

ConnectionPoint::~ConnectionPoint() { Detach(); }

HRESULT CreateEnumVARIANT(std::vector<VARIANT> items, IEnumVARIANT** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = new ConnectEnumerator<IEnumVARIANT, VARIANT>(std::move(items), 0);
  (*ppEnum)->AddRef();
  return S_OK;
}

}  // namespace plat::com
