#pragma once
// Rich error information of a failed call: a member that fails fills an
// error object (CreateErrorInfo) and hands it to its thread (SetErrorInfo);
// the caller takes it (GetErrorInfo), which leaves the thread without one.
// Each thread has its own. An object tells through ISupportErrorInfo for
// which of its interfaces it sets error information.
#include "com/Dispatch.h"
#include "com/Export.h"
#include "win32/Guid.h"
#include "win32/WinTypes.h"

inline constexpr IID IID_IErrorInfo = {0xB5790EC9, 0x2832, 0x460F, {0x97, 0xA1, 0x42, 0xDD, 0xD0, 0x97, 0x67, 0x03}};
inline constexpr IID IID_ICreateErrorInfo = {0x3D4898AD, 0xD7DE, 0x4E20, {0x82, 0x39, 0xD8, 0xFB, 0xC7, 0x42, 0xB1, 0x7B}};
inline constexpr IID IID_ISupportErrorInfo = {0xF261F402, 0xA92B, 0x4B12, {0xA8, 0xB1, 0x9D, 0x28, 0x5B, 0x4C, 0x2F, 0xB4}};

// The texts come back as new BSTRs for the caller to free (null when unset).
class COMP_API IErrorInfo : public virtual IUnknown {
 public:
  virtual HRESULT GetGUID(GUID* pGUID) = 0;
  virtual HRESULT GetSource(BSTR* pBstrSource) = 0;
  virtual HRESULT GetDescription(BSTR* pBstrDescription) = 0;
  virtual HRESULT GetHelpFile(BSTR* pBstrHelpFile) = 0;
  virtual HRESULT GetHelpContext(DWORD* pdwHelpContext) = 0;

 protected:
  ~IErrorInfo() override = default;
};

class COMP_API ICreateErrorInfo : public virtual IUnknown {
 public:
  virtual HRESULT SetGUID(REFGUID rguid) = 0;
  virtual HRESULT SetSource(LPOLESTR szSource) = 0;
  virtual HRESULT SetDescription(LPOLESTR szDescription) = 0;
  virtual HRESULT SetHelpFile(LPOLESTR szHelpFile) = 0;
  virtual HRESULT SetHelpContext(DWORD dwHelpContext) = 0;

 protected:
  ~ICreateErrorInfo() override = default;
};

class COMP_API ISupportErrorInfo : public virtual IUnknown {
 public:
  // S_OK when the object sets error information for the interface, else S_FALSE.
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;

 protected:
  ~ISupportErrorInfo() override = default;
};

namespace plat::com {
// ISupportErrorInfo of a class that sets error information for one
// interface, its own (the class's dispatch interface): S_OK for it, S_FALSE
// for any other.
template <const IID& kIid>
class ISupportErrorInfoImpl : public ISupportErrorInfo {
 public:
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return riid == kIid ? S_OK : S_FALSE; }
};
}  // namespace plat::com

// A new, empty error object, with a reference for the caller; it answers
// both ICreateErrorInfo and IErrorInfo.
COMP_API HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);
// Replaces the thread's error object (null clears it); dwReserved is 0.
COMP_API HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);
// The thread's error object, handed over with its reference, and none left
// on the thread; S_FALSE and null when there is none.
COMP_API HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);
