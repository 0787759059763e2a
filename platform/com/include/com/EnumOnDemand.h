#pragma once
// The enumerator whose values are made as it hands them out, for the
// collections of objects: each object is made for the caller (one
// reference, no copy kept), and a loop that drops each object before the
// next leaves nothing behind. The maker lives in the enumerator itself.
//
//   CreateEnumVARIANT(ids.size(), [ids](size_t i, VARIANT* item) { ... }, &enumerator);
#include <cstddef>
#include <utility>

#include "com/Connect.h"
#include "com/Export.h"

namespace plat::com {

// make(i, item) puts the value at i into the empty item (which stays empty
// when it cannot be made). Reset and a clone make the values again, so make
// holds what it reads from, unchanged while the enumerator lives; a clone
// has a copy of it.
template <class Make>
class COMP_API EnumOnDemand final : public IEnumVARIANT {
 public:
  EnumOnDemand(size_t count, Make make, size_t at) : m_make(std::move(make)), m_count(count), m_at(at) {}

  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv != nullptr && riid == IID_IEnumVARIANT) {
      *ppv = static_cast<IEnumVARIANT*>(this);
      AddRef();
      return S_OK;
    }
    return IUnknown::QueryInterface(riid, ppv);
  }
  HRESULT Next(ULONG celt, VARIANT* out, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    if (celt && !out) return E_POINTER;
    if (celt > 1 && !fetched) return E_POINTER;
    ULONG n = 0;
    for (; n < celt && m_at < m_count; ++n) {
      out[n].Clear();
      m_make(m_at++, &out[n]);
    }
    if (fetched) *fetched = n;
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG celt) override {
    const size_t left = m_count - m_at;
    m_at += celt < left ? celt : left;
    return celt <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    m_at = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumVARIANT** out) override {
    if (!out) return E_POINTER;
    *out = new EnumOnDemand(m_count, m_make, m_at);
    (*out)->AddRef();
    return S_OK;
  }

 private:
  ~EnumOnDemand() override = default;

  Make m_make;
  size_t m_count;
  size_t m_at;
};

// A new enumerator of count values made by make, with one reference for the caller.
template <class Make>
HRESULT CreateEnumVARIANT(size_t count, Make make, IEnumVARIANT** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = new EnumOnDemand<Make>(count, std::move(make), 0);
  (*ppEnum)->AddRef();
  return S_OK;
}

}  // namespace plat::com
