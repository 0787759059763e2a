#pragma once
// A stream of bytes over a global memory block (CreateStreamOnHGlobal), as
// documents are loaded from memory: the stream reads the block from its
// start and, when asked to, frees the block when its last reference goes.
#include <algorithm>
#include <cstring>

#include "com/ComPtr.h"
#include "win32/GlobalMemory.h"
#include "win32/WinTypes.h"

class COMP_API IStream : public virtual IUnknown {
 public:
  // Up to cb bytes from the current position; *pcbRead (may be null) says
  // how many came, 0 at the end.
  virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
};

typedef IStream* LPSTREAM;

class GlobalMemoryStream final : public IStream {
 public:
  GlobalMemoryStream(HGLOBAL block, bool freeOnRelease) : m_block(block), m_free(freeOnRelease) {}

  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (pcbRead) *pcbRead = 0;
    if (!pv && cb) return E_POINTER;
    const SIZE_T size = GlobalSize(m_block);
    const BYTE* bytes = size ? static_cast<const BYTE*>(GlobalLock(m_block)) : nullptr;
    if (size && !bytes) return E_FAIL;
    const SIZE_T count = std::min<SIZE_T>(cb, size - std::min(m_at, size));
    if (count) std::memcpy(pv, bytes + m_at, count);
    if (bytes) GlobalUnlock(m_block);
    m_at += count;
    if (pcbRead) *pcbRead = static_cast<ULONG>(count);
    return S_OK;
  }

 protected:
  ~GlobalMemoryStream() override {
    if (m_free) GlobalFree(m_block);
  }

 private:
  HGLOBAL m_block;
  bool m_free;
  SIZE_T m_at = 0;
};

// A stream over the block (a null block is refused with E_INVALIDARG), with
// a reference for the caller.
inline HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm) {
  if (!ppstm) return E_INVALIDARG;
  *ppstm = nullptr;
  if (!hGlobal) return E_INVALIDARG;
  *ppstm = new GlobalMemoryStream(hGlobal, fDeleteOnRelease != FALSE);
  (*ppstm)->AddRef();
  return S_OK;
}
