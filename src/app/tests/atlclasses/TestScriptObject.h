#pragma once
// The tests' automation class: the script-settings interface implemented
// by the method pattern, each member standing for a kind the pattern knows.
//   Exists   an out pointer checked; the name "rk", "mfc" or "int" makes the
//            work throw that kind; else true when the name is "yes".
//   Set      a changing member (refused while the database is closed or read-only);
//            records the Encrypt flag as the pattern reads it.
//   Get      records the Decrypt flag, hands back the name.
//   Delete   a window member: sets the text of the test's window to the
//            name on the GUI thread, recording the thread ("rk" throws there).
//   Names    a window member: the window's text, read on the GUI thread.
// Its bases are the automation classes' own (RKComClass.h).
#include "Orvida.h"
#include "com/DispatchImpl.h"
#include <thread>

#include "src/app/atlclasses/RKComClass.h"
#include "src/app/atlclasses/RKEventProxies.h"
#include "src/app/atlclasses/RKGuiThreadRoad.h"
#include "src/app/atlclasses/RKScriptHelper.h"
#include "ui/AfxWin.h"

class CTestScriptObject : public CRKComClass<CTestScriptObject, IScriptSettings, CLSID_ScriptSettings> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/TestScriptObject";
  static inline int s_throwLine = 0;

  HRESULT Get(BSTR Name, VARIANT, VARIANT_BOOL Decrypt, BSTR* pVal) override {
    const CRKModuleState moduleState;
    if (pVal == nullptr) return RKReportInvalidArgument(CLSID_ScriptSettings, IID_IScriptSettings);
    *pVal = nullptr;
    return RKGuarded(kSource, __LINE__, [&] {
      m_decrypt = Decrypt == VARIANT_TRUE;
      *pVal = SysAllocString(Name ? Name : u"");
      return S_OK;
    });
  }
  HRESULT Set(BSTR, BSTR, VARIANT_BOOL Encrypt) override {
    const CRKModuleState moduleState;
    if (RKIsDatabaseReadOnly()) return RKReportReadOnly(CLSID_ScriptSettings, IID_IScriptSettings);
    return RKGuarded(kSource, __LINE__, [&] {
      m_encrypt = Encrypt == VARIANT_TRUE;
      return S_OK;
    });
  }
  HRESULT Delete(BSTR Name) override {
    const CRKModuleState moduleState;
    return RKGuarded(kSource, __LINE__, [&] {
      const std::u16string text(Name ? Name : u"");
      RKOnGuiThread([&] {
        m_windowThread = std::this_thread::get_id();
        if (text == u"rk") throw CRKException(10008, 0, u"TestScriptObject.h", 1, true);
        m_window->SetWindowText(text.c_str());
      });
      return S_OK;
    });
  }
  HRESULT Exists(BSTR Name, VARIANT_BOOL* pVal) override {
    const CRKModuleState moduleState;
    if (pVal == nullptr) return RKReportInvalidArgument(CLSID_ScriptSettings, IID_IScriptSettings);
    *pVal = VARIANT_FALSE;
    s_throwLine = __LINE__ + 1;
    return RKGuarded(kSource, __LINE__, [&] {
      const std::u16string name(Name ? Name : u"");
      if (name == u"rk") throw CRKException(10008, 0, u"TestScriptObject.h", 1, true);
      if (name == u"mfc") throw CException();
      if (name == u"int") throw 7;
      *pVal = name == u"yes" ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    });
  }
  HRESULT Names(VARIANT* pVal) override {
    const CRKModuleState moduleState;
    if (pVal == nullptr) return RKReportInvalidArgument(CLSID_ScriptSettings, IID_IScriptSettings);
    return RKGuarded(kSource, __LINE__, [&] {
      const CString text = RKOnGuiThread([&] {
        m_windowThread = std::this_thread::get_id();
        CString shown;
        m_window->GetWindowText(shown);
        return shown;
      });
      *pVal = _variant_t(text);
      return S_OK;
    });
  }

  bool m_encrypt = false, m_decrypt = false;
  CWnd* m_window = nullptr;
  std::thread::id m_windowThread;
};

// Objects of ours of another class (the resource file's interface), with
// or without the application's events.
template <class Self, class... Events>
class CTestResourceFileObject : public CRKComClass<Self, IResourceFile, CLSID_ResourceFile, Events...> {
 public:
  HRESULT get_LangID(BSTR* pVal) override {
    *pVal = nullptr;
    return S_OK;
  }
  HRESULT get_GetString(BSTR, BSTR* pVal) override {
    *pVal = nullptr;
    return S_OK;
  }
  HRESULT Load(BSTR, BSTR, BSTR, VARIANT*, VARIANT_BOOL* Result) override {
    *Result = VARIANT_FALSE;
    return S_OK;
  }
};
class CTestOtherScriptObject : public CTestResourceFileObject<CTestOtherScriptObject> {};

// The application's events, the fire call open to the tests.
class CTestEventObject : public CTestResourceFileObject<CTestEventObject, CProxy_IApplicationEvents> {
 public:
  HRESULT Fire(DISPID dispid, std::vector<VARIANT> args) { return FireEvent(dispid, std::move(args)); }
};

// A dispatch object that is not ours but answers the interface, and whose
// __GetThis gives whatever number it was told (a live object's address,
// or one that points nowhere).
class CForgedScriptObject : public plat::com::IDispatchImpl<IScriptSettings> {
 public:
  explicit CForgedScriptObject(ULONGLONG forged) : m_forged(forged) {}
  HRESULT __GetThis(ULONGLONG* pThis) override {
    *pThis = m_forged;
    return S_OK;
  }
  HRESULT Get(BSTR, VARIANT, VARIANT_BOOL, BSTR* pVal) override {
    *pVal = nullptr;
    return S_OK;
  }
  HRESULT Set(BSTR, BSTR, VARIANT_BOOL) override { return S_OK; }
  HRESULT Delete(BSTR) override { return S_OK; }
  HRESULT Exists(BSTR, VARIANT_BOOL* pVal) override {
    *pVal = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT Names(VARIANT*) override { return E_NOTIMPL; }

  ULONGLONG m_forged;
};

