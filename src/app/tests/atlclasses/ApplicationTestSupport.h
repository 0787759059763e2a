#pragma once
// What the Application object's tests share: the program's library
// registered in a registry file of the test's own, late-bound calls by
// name as a script makes them, and a sink that notes the events it hears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Orvida.h"
#include "com/ClassRegistry.h"
#include "com/ComPtr.h"
#include "com/Dispatch.h"
#include "com/TypeInfo.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace apptest {

// The program's object library, registered for the life of the object.
class RegisteredLibrary {
 public:
  explicit RegisteredLibrary(const testsupport::TestFolder& folder) {
    plat::com::SetClassRegistryPathForTesting(folder.Posix("classes.reg"));
    _com_ptr_t<ITypeLib> lib;
    registered_ = plat::com::LoadTypeLibFromModule(nullptr, &lib) == S_OK &&
                  RegisterTypeLib(lib, u"/opt/orvida/ORVIDA5", nullptr) == S_OK;
  }
  ~RegisteredLibrary() { plat::com::SetClassRegistryPathForTesting(""); }
  RegisteredLibrary(const RegisteredLibrary&) = delete;
  RegisteredLibrary& operator=(const RegisteredLibrary&) = delete;
  bool Registered() const { return registered_; }

 private:
  bool registered_ = false;
};

// A call by the member's name with the arguments in the order a script
// writes them (by-reference ones as _variant_t::ByRef); the result of Invoke.
inline HRESULT Call(IDispatch* object, const char16_t* name, std::vector<_variant_t> args, VARIANT* result = nullptr,
                    WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  const HRESULT found = object->GetIDsOfNames(IID_NULL, names, 1, 1033, &id);
  if (FAILED(found)) return found;
  std::vector<_variant_t> rg(args.rbegin(), args.rend());
  DISPID put = DISPID_PROPERTYPUT;
  const bool isPut = flags == DISPATCH_PROPERTYPUT;
  DISPPARAMS params{rg.empty() ? nullptr : rg.data(), isPut ? &put : nullptr, UINT(rg.size()), isPut ? 1u : 0u};
  _variant_t dropped;
  return object->Invoke(id, IID_NULL, 1033, flags, &params, result ? result : &dropped, nullptr, nullptr);
}

// A BSTR of the text for an early-bound call, freed with the holder.
class Bstr {
 public:
  explicit Bstr(std::u16string_view text) : text_(SysAllocStringLen(text.data(), UINT(text.size()))) {}
  explicit Bstr(const std::string& utf8) : Bstr(std::u16string_view(plat::FromUtf8(utf8))) {}
  ~Bstr() { SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return text_; }

 private:
  BSTR text_;
};

// The text a call gave (a VT_BSTR result); "(null)" for any other kind.
inline std::string TextOf(const VARIANT& value) {
  return value.vt == VT_BSTR ? plat::ToUtf8(value.Text().view()) : std::string("(null)");
}

// The texts of a text array result (VT_ARRAY | VT_BSTR); "<no array>" for
// that type without an array, "<type N>" for a value of another type.
inline std::vector<std::string> TextsOf(const VARIANT& value) {
  if (value.vt != (VT_ARRAY | VT_BSTR)) return {"<type " + std::to_string(value.vt) + ">"};
  if (value.parray == nullptr) return {"<no array>"};
  std::vector<std::string> texts;
  LONG upper = -1;
  SafeArrayGetUBound(value.parray, 1, &upper);
  for (LONG k = 0; k <= upper; ++k) {
    BSTR text = nullptr;
    SafeArrayGetElement(value.parray, &k, &text);
    texts.push_back(plat::ToUtf8(std::u16string(text, SysStringLen(text))));
    SysFreeString(text);
  }
  return texts;
}

// A sink of the application's events: each call noted as "Start", "Quit"
// or "Scheduler(<id>)".
class EventSink final : public IDispatch {
 public:
  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv != nullptr && riid == DIID__IApplicationEvents) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return IDispatch::QueryInterface(riid, ppv);
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    switch (id) {
      case 1: heard.push_back("Start"); break;
      case 2: heard.push_back("Quit"); break;
      case 3:
        heard.push_back("Scheduler(" + (params && params->cArgs == 1 ? TextOf(params->rgvarg[0]) : "?") + ")");
        break;
      default: heard.push_back("?" + std::to_string(id));
    }
    return S_OK;
  }
  std::vector<std::string> heard;
};

}  // namespace apptest
