#pragma once
// ATL's one-dimensional safe array of values, as the system uses it: no
// array until the first element is added (m_psa null), then a growing array
// with a lower bound of 0.
#include <memory>
#include <stdexcept>
#include <vector>

#include "win32/WinTypes.h"

template <typename T>
class CComSafeArray {
 public:
  CComSafeArray() = default;
  CComSafeArray(const CComSafeArray& other)
      : m_psa(other.m_psa ? std::make_unique<std::vector<T>>(*other.m_psa) : nullptr) {}
  CComSafeArray& operator=(const CComSafeArray& other) {
    if (this != &other) m_psa = other.m_psa ? std::make_unique<std::vector<T>>(*other.m_psa) : nullptr;
    return *this;
  }
  CComSafeArray(CComSafeArray&&) noexcept = default;
  CComSafeArray& operator=(CComSafeArray&&) noexcept = default;

  HRESULT Add(const T& value) {
    if (!m_psa) m_psa = std::make_unique<std::vector<T>>();
    m_psa->push_back(value);
    return S_OK;
  }
  // Appends count values.
  HRESULT Add(ULONG count, const T* values) {
    if (count && !values) return E_POINTER;
    if (!m_psa) m_psa = std::make_unique<std::vector<T>>();
    m_psa->insert(m_psa->end(), values, values + count);
    return S_OK;
  }
  HRESULT Destroy() {
    m_psa.reset();
    return S_OK;
  }
  ULONG GetCount() const { return m_psa ? static_cast<ULONG>(m_psa->size()) : 0; }
  LONG GetLowerBound() const { return 0; }
  LONG GetUpperBound() const { return static_cast<LONG>(GetCount()) - 1; }
  // An index outside the array throws std::out_of_range.
  T& GetAt(LONG index) { return Items().at(static_cast<size_t>(index)); }
  const T& GetAt(LONG index) const { return Items().at(static_cast<size_t>(index)); }
  T& operator[](LONG index) { return GetAt(index); }
  const T& operator[](LONG index) const { return GetAt(index); }

  // The array; null while none is created.
  std::unique_ptr<std::vector<T>> m_psa;

 private:
  std::vector<T>& Items() const {
    if (!m_psa) throw std::out_of_range("no array");
    return *m_psa;
  }
};
