#pragma once
// The bases every automation class is made of, in one template:
//
//   class CCategory : public CRKComClass<CCategory, ICategory, CLSID_Category> { ... ICategory's members ... };
//   class CDatabase : public CRKComClass<CDatabase, IDatabase, CLSID_Database, CProxy_IDatabaseEvents> { ... };
//
// in this order: the object root (the interface's own reference count and
// the module's lock for the object's life), the class object (the class
// factory and the class id the error information names), ISupportErrorInfo
// for the class's own interface, the dual dispatch implementation (its type
// information read from the registered library once per class), the event
// source where the class has one (RKEventProxies.h), and CRKScriptHelper.
//
// An object starts with no reference: RKNewScriptObject hands one out with
// one for its maker, the class factory one with the reference the caller
// asked for. The classes run on the thread that calls them; the lock is the
// only state they share.
#include <new>
#include <utility>

#include "com/ClassRegistry.h"
#include "com/Connect.h"
#include "com/DispatchImpl.h"
#include "com/ErrorInfo.h"
#include "src/app/atlclasses/OrvidaModule.h"
#include "src/app/atlclasses/RKScriptHelper.h"

#ifndef CLASS_E_NOAGGREGATION
#define CLASS_E_NOAGGREGATION static_cast<HRESULT>(0x80040110L)
#endif

// The root: the module's lock while the object lives (the reference count
// is IUnknown's).
class CRKComObjectRoot {
 protected:
  CRKComObjectRoot() { COrvidaModule::Instance().Lock(); }
  ~CRKComObjectRoot() { COrvidaModule::Instance().Unlock(); }
  CRKComObjectRoot(const CRKComObjectRoot&) = delete;
  CRKComObjectRoot& operator=(const CRKComObjectRoot&) = delete;
};

// A new object of the class with one reference for the caller.
template <class T, class... Args>
T* RKNewScriptObject(Args&&... args) {
  T* object = new T(std::forward<Args>(args)...);
  object->AddRef();
  return object;
}

// The same for a maker that reports: S_OK, or the failure with the object
// null (E_OUTOFMEMORY when memory ran out).
template <class T>
HRESULT RKCreateScriptObject(T** ppObject) {
  if (ppObject == nullptr) return E_POINTER;
  *ppObject = nullptr;
  try {
    *ppObject = RKNewScriptObject<T>();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

// An object made with no reference yet (the classes' Create) handed out
// through one of its interfaces: the out pointer receives its one
// reference; an object that does not answer goes again, the out pointer
// untouched.
template <class I, class T>
HRESULT RKHandOut(T* object, REFIID iid, I** ppOut) {
  void* found = nullptr;
  const HRESULT hr = object->QueryInterface(iid, &found);
  if (FAILED(hr)) {
    delete object;
    return hr;
  }
  *ppOut = static_cast<I*>(found);
  return S_OK;
}

// The same into a variant, as its IDispatch.
template <class T>
HRESULT RKHandOutDispatch(T* object, VARIANT* pVal) {
  IDispatch* dispatch = nullptr;
  const HRESULT hr = RKHandOut(object, IID_IDispatch, &dispatch);
  if (SUCCEEDED(hr)) pVal->AttachDispatch(dispatch);
  return hr;
}

// The class factory of a class made without arguments. Objects cannot be
// aggregated: no class of the program delegates its identity to another.
template <class T>
class CRKClassFactory final : public IClassFactory {
 public:
  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv != nullptr && riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    return IUnknown::QueryInterface(riid, ppv);
  }
  HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    *ppvObject = nullptr;
    if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
    T* object = RKNewScriptObject<T>();
    const HRESULT hr = object->QueryInterface(riid, ppvObject);
    object->Release();
    return hr;
  }
  // A lock of the server keeps the program's module locked.
  HRESULT LockServer(BOOL fLock) override {
    if (fLock)
      COrvidaModule::Instance().Lock();
    else
      COrvidaModule::Instance().Unlock();
    return S_OK;
  }
};

// The class object of the class id: its factory, and the ids its error
// information names.
template <class T, const CLSID& kClsid>
class CRKComCoClass {
 public:
  static const CLSID& GetObjectCLSID() { return kClsid; }
  // A new factory with one reference for the caller (the object map's).
  static IClassFactory* MakeClassFactory() { return RKNewScriptObject<CRKClassFactory<T>>(); }
};

// The class's factory enters the object map (COrvidaModule), so that other
// programs can make its objects once the class objects are registered.
template <class T>
void RKAddToObjectMap() {
  IClassFactory* factory = T::MakeClassFactory();
  COrvidaModule::Instance().AddClassObject(T::GetObjectCLSID(), factory);
  factory->Release();
}

// An in-process class (the dictionary, the collection): CoCreateInstance in
// this process makes its objects, by class id or by the ProgID that
// CLSIDFromProgID reads from the registry; no class object of it is
// registered for other programs.
template <class T>
HRESULT RKMakeInprocObject(REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  T* object = RKNewScriptObject<T>();
  const HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

template <class T>
void RKAddInprocClass() {
  plat::RegisterComClass(T::GetObjectCLSID(), &RKMakeInprocObject<T>);
}

template <class T, class Interface, const CLSID& kClsid, class... EventSource>
class CRKComClass : public CRKComObjectRoot,
                    public CRKComCoClass<T, kClsid>,
                    public plat::com::ISupportErrorInfoImpl<Interface::kIID>,
                    public plat::com::IDispatchImpl<Interface>,
                    public EventSource...,
                    public CRKScriptHelper {
  static_assert(sizeof...(EventSource) <= 1, "a class has at most one event interface");

 public:
  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv != nullptr && riid == IID_ISupportErrorInfo) {
      *ppv = static_cast<ISupportErrorInfo*>(this);
      this->AddRef();
      return S_OK;
    }
    if constexpr (sizeof...(EventSource) == 1) {
      if (ppv != nullptr && riid == IID_IConnectionPointContainer) {
        *ppv = static_cast<IConnectionPointContainer*>(this);
        this->AddRef();
        return S_OK;
      }
    }
    return plat::com::IDispatchImpl<Interface>::QueryInterface(riid, ppv);
  }

  // The script's handle of the object: its whole address (the interfaces
  // that carry the member give it to scripts as a number; nothing of ours
  // takes an object back by it, RKGetScriptObject asks the object table).
  HRESULT __GetThis(ULONGLONG* pThis) {  // NOLINT: overrides where the interface has it
    const CRKModuleState moduleState;
    if (!RKIsWritableOut(pThis)) return ReportInvalidArgument();
    *pThis = reinterpret_cast<ULONGLONG>(static_cast<T*>(this));
    return S_OK;
  }

 protected:
  CRKComClass() : CRKScriptHelper(RKEnteredAsLive<T>()) {}

  // The method pattern's error information, with the class's ids.
  static HRESULT ReportInvalidArgument() { return RKReportInvalidArgument(kClsid, Interface::kIID); }
  static HRESULT ReportReadOnly() { return RKReportReadOnly(kClsid, Interface::kIID); }
  static HRESULT ReportEngineError(const CString& text) { return RKReportEngineError(kClsid, Interface::kIID, text); }
  static HRESULT ReportRefusal(DWORD code) { return RKReportRefusal(kClsid, Interface::kIID, code); }
  static HRESULT ReportLayerError(const CString& text) { return RKReportLayerError(kClsid, Interface::kIID, text); }
  static HRESULT ReportNotImplemented(const char16_t* member) {
    return RKReportNotImplemented(kClsid, Interface::kIID, member);
  }
};
