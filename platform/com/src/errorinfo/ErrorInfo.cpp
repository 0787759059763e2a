// The error object and the thread's slot for it.
#include "com/ErrorInfo.h"

#include <string>

namespace {

// An error object takes texts, a GUID and a help context through ICreateErrorInfo and gives them
// back through IErrorInfo. A caller gets one from CreateErrorInfo, fills it, queries it for
// IErrorInfo and passes that to SetErrorInfo, which keeps it in the thread's slot until
// GetErrorInfo moves it out. Texts are copied on the way in and on the way out, so neither side
// shares memory with the other.
BSTR ErrorInfoCopy(const std::u16string& text, bool set) {
  return set ? SysAllocStringLen(text.data(), static_cast<UINT>(text.size())) : nullptr;
}

class ErrorInfoObject final : public IErrorInfo, public ICreateErrorInfo {
 public:
  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IErrorInfo) *ppv = static_cast<IErrorInfo*>(this);
    else if (riid == IID_ICreateErrorInfo) *ppv = static_cast<ICreateErrorInfo*>(this);
    else return IUnknown::QueryInterface(riid, ppv);
    AddRef();
    return S_OK;
  }

  HRESULT GetGUID(GUID* pGUID) override {
    if (pGUID == nullptr) return E_INVALIDARG;
    *pGUID = m_guid;
    return S_OK;
  }
  HRESULT GetSource(BSTR* out) override { return Text(m_source, m_hasSource, out); }
  HRESULT GetDescription(BSTR* out) override { return Text(m_description, m_hasDescription, out); }
  HRESULT GetHelpFile(BSTR* out) override { return Text(m_helpFile, m_hasHelpFile, out); }
  HRESULT GetHelpContext(DWORD* out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = m_helpContext;
    return S_OK;
  }

  HRESULT SetGUID(REFGUID rguid) override {
    m_guid = rguid;
    return S_OK;
  }
  HRESULT SetSource(LPOLESTR text) override { return Set(text, &m_source, &m_hasSource); }
  HRESULT SetDescription(LPOLESTR text) override { return Set(text, &m_description, &m_hasDescription); }
  HRESULT SetHelpFile(LPOLESTR text) override { return Set(text, &m_helpFile, &m_hasHelpFile); }
  HRESULT SetHelpContext(DWORD context) override {
    m_helpContext = context;
    return S_OK;
  }

 private:
  // Private, so that outside code cannot delete the object directly; its life follows the
  // reference count.
  ~ErrorInfoObject() override = default;

  // A text that was never set, or was set to null, reads as a null BSTR with S_OK, while an empty
  // text reads as a BSTR of length 0.
  static HRESULT Text(const std::u16string& text, bool set, BSTR* out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = ErrorInfoCopy(text, set);
    return S_OK;
  }
  static HRESULT Set(LPOLESTR text, std::u16string* field, bool* set) {
    *set = text != nullptr;
    *field = text ? std::u16string(text) : std::u16string();
    return S_OK;
  }

  GUID m_guid = GUID_NULL;
  std::u16string m_source, m_description, m_helpFile;
  bool m_hasSource = false, m_hasDescription = false, m_hasHelpFile = false;
  DWORD m_helpContext = 0;
};

// The thread's error object; released when the thread ends.
thread_local _com_ptr_t<IErrorInfo> t_errorInfo;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
  if (pperrinfo == nullptr) return E_INVALIDARG;
  auto* object = new ErrorInfoObject;
  object->AddRef();
  *pperrinfo = object;
  return S_OK;
}

HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo) {
  if (dwReserved != 0) return E_INVALIDARG;
  // The smart pointer takes its own reference and drops the one it held; a null perrinfo just
  // empties the slot.
  t_errorInfo = perrinfo;
  return S_OK;
}

HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo) {
  if (pperrinfo == nullptr) return E_INVALIDARG;
  *pperrinfo = nullptr;
  if (dwReserved != 0) return E_INVALIDARG;
  // Detach below hands the slot's reference to the caller and empties the slot, so a second call
  // gives S_FALSE until another SetErrorInfo.
  if (!t_errorInfo) return S_FALSE;
  *pperrinfo = t_errorInfo.Detach();
  return S_OK;
}
