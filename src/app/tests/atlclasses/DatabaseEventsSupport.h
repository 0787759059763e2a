#pragma once
// A sink of the database's events for the tests: each event it hears noted
// as "Name(argument, ...)", its name read from the registered library, an
// object argument as its class and id ("File 24", "Folder 3",
// "Category 4", "Collection 2", "Attribute note") or "Nothing", a 64-bit id as
// "oid 5", flags as "flags 4", a text in quotes. A test may act while an
// event is heard (unadvise, throw, read the argument objects).
#include <functional>
#include <string>
#include <vector>

#include "Orvida.h"
#include "com/ComPtr.h"
#include "com/Connect.h"
#include "com/Dispatch.h"
#include "com/TypeInfo.h"
#include "src/app/atlclasses/Category.h"
#include "src/app/atlclasses/CollectionScript.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/Folder.h"
#include "src/app/atlclasses/RKScriptHelper.h"
#include "win32/TextConv.h"

namespace dbevents {

inline std::string ArgumentText(const VARIANT& v) {
  switch (v.vt) {
    case VT_DISPATCH: {
      if (!v.pdispVal) return "Nothing";
      IDispatch* object = v.pdispVal;
      CFileScript* file = nullptr;
      CFolder* folder = nullptr;
      CCategory* category = nullptr;
      CCollectionScript* collection = nullptr;
      if (RKGetScriptObject(object, IID_IFile, &file) == S_OK) return "File " + std::to_string(file->FileId());
      if (RKGetScriptObject(object, IID_IRKFolder, &folder) == S_OK) return "Folder " + std::to_string(folder->FolderId());
      if (RKGetScriptObject(object, IID_ICategory, &category) == S_OK)
        return "Category " + std::to_string(category->CategoryId());
      if (RKGetScriptObject(object, IID_ICollection, &collection) == S_OK)
        return "Collection " + std::to_string(collection->CollectionId());
      // An Attribute object by the name of its definition.
      _com_ptr_t<IRKAttribute> attribute;
      BSTR name = nullptr;
      if (object->QueryInterface(IID_IRKAttribute, reinterpret_cast<void**>(&attribute)) == S_OK &&
          attribute->get_Name(&name) == S_OK) {
        const std::string text = "Attribute " + plat::ToUtf8(std::u16string_view(name, SysStringLen(name)));
        SysFreeString(name);
        return text;
      }
      return "kind object";
    }
    case VT_UI8: return "oid " + std::to_string(v.ullVal);
    case VT_UI4: return "flags " + std::to_string(v.ulVal);
    case VT_BSTR: return "'" + plat::ToUtf8(v.Text().view()) + "'";
    default: return "kind " + std::to_string(v.vt);
  }
}

class Sink final : public IDispatch {
 public:
  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv != nullptr && riid == DIID__IDatabaseEvents) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return IDispatch::QueryInterface(riid, ppv);
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    std::string text = Name(id) + "(";
    // The arguments come last one first.
    for (UINT i = params ? params->cArgs : 0; i > 0; --i)
      text += ArgumentText(params->rgvarg[i - 1]) + (i > 1 ? ", " : "");
    heard.push_back(text + ")");
    locales.push_back(lcid);
    methods.push_back(flags == DISPATCH_METHOD);
    if (whileHeard) whileHeard(id, params);
    return result;
  }

  std::vector<std::string> heard;
  std::vector<LCID> locales;
  std::vector<bool> methods;
  std::function<void(DISPID, DISPPARAMS*)> whileHeard;
  HRESULT result = S_OK;

 private:
  static std::string Name(DISPID id) {
    _com_ptr_t<ITypeLib> lib;
    _com_ptr_t<ITypeInfo> info;
    BSTR name = nullptr;
    if (FAILED(plat::com::LoadTypeLibFromModule(nullptr, &lib)) ||
        FAILED(lib->GetTypeInfoOfGuid(DIID__IDatabaseEvents, &info)) ||
        FAILED(info->GetDocumentation(id, &name, nullptr, nullptr, nullptr)))
      return "?" + std::to_string(id);
    std::string text = plat::ToUtf8(std::u16string_view(name, SysStringLen(name)));
    SysFreeString(name);
    return text;
  }
};

// The object's connection point of the events.
inline _com_ptr_t<IConnectionPoint> EventsPoint(IUnknown* object) {
  _com_ptr_t<IConnectionPointContainer> container;
  void* asked = nullptr;
  if (FAILED(object->QueryInterface(IID_IConnectionPointContainer, &asked))) return nullptr;
  container.Attach(static_cast<IConnectionPointContainer*>(asked));
  _com_ptr_t<IConnectionPoint> point;
  container->FindConnectionPoint(DIID__IDatabaseEvents, &point);
  return point;
}

// The sink advised on the object for its life.
class Advised {
 public:
  Advised(IUnknown* object, Sink* sink) : m_point(EventsPoint(object)), m_sink(sink) {
    if (m_point) m_point->Advise(static_cast<IDispatch*>(sink), &m_cookie);
  }
  ~Advised() { Unadvise(); }
  Advised(const Advised&) = delete;
  Advised& operator=(const Advised&) = delete;
  HRESULT Unadvise() { return m_cookie ? m_point->Unadvise(std::exchange(m_cookie, 0)) : S_OK; }
  DWORD Cookie() const { return m_cookie; }

 private:
  _com_ptr_t<IConnectionPoint> m_point;
  _com_ptr_t<Sink> m_sink;
  DWORD m_cookie = 0;
};

}  // namespace dbevents
