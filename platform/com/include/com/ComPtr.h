#pragma once
// Reference-counted objects and the smart pointer over them, in the manner
// of COM: an object starts with no reference, AddRef and Release count, the
// last Release deletes it. Asking an object for another interface is a
// dynamic cast (E_NOINTERFACE when it is not one); asking by interface id
// is what a class answers for the ids it knows (the base knows IUnknown's).
#include <atomic>
#include <utility>

#include "com/ComError.h"
#include "com/Export.h"
#include "win32/Guid.h"
#include "win32/WinTypes.h"

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class COMP_API IUnknown {
 public:
  IUnknown() = default;
  IUnknown(const IUnknown&) = delete;
  IUnknown& operator=(const IUnknown&) = delete;

  ULONG AddRef() { return ++m_refs; }
  ULONG Release() {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  // The interface Q of this object, with a reference for the caller.
  template <typename Q>
  HRESULT QueryInterface(Q** out) {
    if (out == nullptr) return E_POINTER;
    *out = dynamic_cast<Q*>(this);
    if (*out == nullptr) return E_NOINTERFACE;
    (*out)->AddRef();
    return S_OK;
  }
  // The interface of the id, with a reference for the caller; null and
  // E_NOINTERFACE for an id the object does not answer.
  virtual HRESULT QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown) return E_NOINTERFACE;
    *ppv = this;
    AddRef();
    return S_OK;
  }

 protected:
  virtual ~IUnknown() = default;

 private:
  std::atomic<ULONG> m_refs{0};
};
typedef IUnknown* LPUNKNOWN;

// The smart pointer of an interface T. Assigning a pointer of another
// interface asks for T and leaves the pointer null when the object is no T.
template <typename T>
class _com_ptr_t {
 public:
  _com_ptr_t() = default;
  _com_ptr_t(std::nullptr_t) {}
  // Takes a reference of its own (AddRef).
  _com_ptr_t(T* p) : m_p(p) {
    if (m_p) m_p->AddRef();
  }
  _com_ptr_t(const _com_ptr_t& other) : _com_ptr_t(other.m_p) {}
  _com_ptr_t(_com_ptr_t&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
  template <typename U>
  _com_ptr_t(const _com_ptr_t<U>& other) {
    if (other) other->QueryInterface(&m_p);
  }
  ~_com_ptr_t() { Release(); }

  _com_ptr_t& operator=(const _com_ptr_t& other) {
    _com_ptr_t(other).Swap(*this);
    return *this;
  }
  _com_ptr_t& operator=(_com_ptr_t&& other) noexcept {
    _com_ptr_t(std::move(other)).Swap(*this);
    return *this;
  }
  _com_ptr_t& operator=(T* p) {
    _com_ptr_t(p).Swap(*this);
    return *this;
  }
  _com_ptr_t& operator=(std::nullptr_t) {
    Release();
    return *this;
  }
  template <typename U>
  _com_ptr_t& operator=(const _com_ptr_t<U>& other) {
    _com_ptr_t(other).Swap(*this);
    return *this;
  }

  // Takes over a reference the caller already holds (no AddRef).
  void Attach(T* p) {
    Release();
    m_p = p;
  }
  T* Detach() { return std::exchange(m_p, nullptr); }
  void Release() {
    if (T* p = std::exchange(m_p, nullptr)) p->Release();
  }
  T* GetInterfacePtr() const { return m_p; }

  // The address of the pointer for an out parameter; what it held is released.
  T** operator&() {
    Release();
    return &m_p;
  }
  // Member calls through a null pointer raise E_POINTER.
  T* operator->() const {
    if (m_p == nullptr) _com_issue_error(E_POINTER);
    return m_p;
  }
  T& operator*() const { return *operator->(); }
  // Tests read as with a plain pointer: if (p), !p, p == nullptr.
  operator T*() const { return m_p; }

  void Swap(_com_ptr_t& other) noexcept { std::swap(m_p, other.m_p); }

 private:
  T* m_p = nullptr;
};
