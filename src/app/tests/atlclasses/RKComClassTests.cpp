/*
 * Checks how script objects are built, offered to other programs and heard through events. The
 * first two tests use the lock count of the one module object in the process as their measure: it
 * rises while an object lives and must fall back once the last reference goes, so a leaked
 * reference shows up as a failure. The third connects two recording sinks to an event source,
 * fires, and compares what each sink noted with the result the source passed back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/app/tests/atlclasses/TestScriptObject.h"
#include "com/ClassRegistry.h"
#include "win32/Nls.h"
#include "win32/ShellLink.h"

namespace {

// A sink of the application's events: what each call brought, and the
// result it answers.
class ComClassEventSink : public IDispatch {
 public:
  struct Call {
    DISPID id;
    WORD flags;
    LCID lcid;
    std::vector<std::u16string> args;  // in the order the event declares them
  };
  explicit ComClassEventSink(HRESULT answer) : m_answer(answer) {}
  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // A dispinterface has no vtable of its own, so a request for the event interface is answered
    // with the IDispatch pointer. Other IIDs, and a null ppv, go to the base.
    if (ppv != nullptr && riid == DIID__IApplicationEvents) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return IDispatch::QueryInterface(riid, ppv);
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    Call call{id, flags, lcid, {}};
    // Arguments arrive last to first, so the walk runs backwards to restore the declared order:
    // for (u"Holiday", 2) rgvarg[1] is the text and rgvarg[0] the number. Testing before
    // decrementing keeps the unsigned index from wrapping when cArgs is 0.
    for (UINT i = params->cArgs; i-- > 0;) {
      VARIANT text;
      // An argument with no text form is dropped, so args can be shorter than cArgs.
      if (SUCCEEDED(VariantChangeType(&text, &params->rgvarg[i], 0, VT_BSTR))) call.args.push_back(text.Text().GetString());
    }
    m_calls.push_back(call);
    return m_answer;
  }
  std::vector<Call> m_calls;
  HRESULT m_answer;
};

TEST(RKComClass, AnObjectHoldsTheModuleLockAndAnswersItsInterfacesAsItsBasesSay) {
  COrvidaModule& module = COrvidaModule::Instance();
  // Other tests share the module, so counts are compared with this starting value and not with
  // zero.
  const LONG before = module.GetLockCount();
  {
    _com_ptr_t<CTestScriptObject> object;
    // RKNewScriptObject returns a reference already counted; Attach takes it over without adding
    // another, which would keep the object and its lock alive past this block.
    object.Attach(RKNewScriptObject<CTestScriptObject>());
    EXPECT_EQ(module.GetLockCount(), before + 1);
    const struct {
      const IID& iid;
      bool answered;
    } cases[] = {
        {IID_IUnknown, true},           {IID_IDispatch, true},
        {IID_IScriptSettings, true},    {IID_ISupportErrorInfo, true},
        {IID_IResourceFile, false},     {IID_IConnectionPointContainer, false},
        {IID_IClassFactory, false},
    };
    for (const auto& c : cases) {
      void* answered = nullptr;
      EXPECT_EQ(object->QueryInterface(c.iid, &answered), c.answered ? S_OK : E_NOINTERFACE);
      // A successful query added a reference. It is given back through the object's own pointer
      // because the type behind the void pointer differs from row to row.
      if (answered) static_cast<IUnknown*>(object.GetInterfacePtr())->Release();
    }
    ULONGLONG self = 0;
    EXPECT_EQ(object->__GetThis(&self), S_OK);
    EXPECT_EQ(self, reinterpret_cast<ULONGLONG>(object.GetInterfacePtr()));
    EXPECT_EQ(object->__GetThis(nullptr), E_INVALIDARG);
  }
  EXPECT_EQ(module.GetLockCount(), before);
}

TEST(RKComClass, TheClassFactoryMakesObjectsForOtherProgramsThroughTheClassTable) {
  COrvidaModule& module = COrvidaModule::Instance();
  const LONG before = module.GetLockCount();
  _com_ptr_t<IClassFactory> factory;
  factory.Attach(CTestScriptObject::MakeClassFactory());
  EXPECT_TRUE(CTestScriptObject::GetObjectCLSID() == CLSID_ScriptSettings);

  void* made = nullptr;
  // Any non-null outer object will do here; the sink is just a convenient one.
  _com_ptr_t<IUnknown> outer(new ComClassEventSink(S_OK));
  EXPECT_EQ(factory->CreateInstance(outer, IID_IScriptSettings, &made), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IResourceFile, &made), E_NOINTERFACE);
  EXPECT_EQ(module.GetLockCount(), before) << "a refused object is gone again";

  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(module.GetLockCount(), before + 1);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);

  // The way the program offers a class: its entry in the object map, registered.
  const size_t entries = module.ClassObjectCount();
  RKAddToObjectMap<CTestScriptObject>();
  EXPECT_EQ(module.ClassObjectCount(), entries + 1);
  ASSERT_EQ(module.RegisterClassObjects(), S_OK);
  // The second round shows that one registration serves repeated creations. Each round must
  // release its object, or the count below would be off by one in the next.
  for (int i = 0; i < 2; ++i) {
    IScriptSettings* settings = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ScriptSettings, nullptr, CLSCTX_LOCAL_SERVER, IID_IScriptSettings,
                               reinterpret_cast<void**>(&settings)),
              S_OK);
    // Only the new object adds to the count; neither the factory held here nor the registration
    // does.
    EXPECT_EQ(module.GetLockCount(), before + 1);
    // Starts as the opposite of the expected answer, so a member that wrote nothing would fail the
    // check.
    VARIANT_BOOL exists = VARIANT_TRUE;
    BSTR name = SysAllocString(u"no");
    EXPECT_EQ(settings->Exists(name, &exists), S_OK);
    SysFreeString(name);
    EXPECT_EQ(exists, VARIANT_FALSE);
    settings->Release();
  }
  EXPECT_EQ(module.RevokeClassObjects(), S_OK);
  void* gone = nullptr;
  EXPECT_NE(CoCreateInstance(CLSID_ScriptSettings, nullptr, CLSCTX_LOCAL_SERVER, IID_IScriptSettings, &gone), S_OK);
  EXPECT_EQ(module.GetLockCount(), before);
}

TEST(RKComClass, AFireCallsEverySinkInTurnAndGivesTheLastResult) {
  _com_ptr_t<CTestEventObject> source;
  source.Attach(RKNewScriptObject<CTestEventObject>());
  EXPECT_EQ(source->Fire(7, {}), S_OK) << "no sink";

  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
  _com_ptr_t<IConnectionPointContainer> held;
  held.Attach(container);
  IConnectionPoint* none = nullptr;
  EXPECT_EQ(held->FindConnectionPoint(DIID__IDatabaseEvents, &none), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(none, nullptr);
  IConnectionPoint* found = nullptr;
  ASSERT_EQ(held->FindConnectionPoint(DIID__IApplicationEvents, &found), S_OK);
  _com_ptr_t<IConnectionPoint> point;
  point.Attach(found);

  auto* first = new ComClassEventSink(E_FAIL);
  auto* second = new ComClassEventSink(S_FALSE);
  // These references keep both sinks alive after Unadvise, as the raw pointers are still used to
  // read their calls.
  _com_ptr_t<IDispatch> keepFirst(first), keepSecond(second);
  DWORD firstCookie = 0, secondCookie = 0;
  ASSERT_EQ(point->Advise(first, &firstCookie), S_OK);
  ASSERT_EQ(point->Advise(second, &secondCookie), S_OK);

  // The sinks answer differently, E_FAIL then S_FALSE, so the result tells which one was called
  // last.
  EXPECT_EQ(source->Fire(3, {_variant_t(u"Holiday"), _variant_t(LONG(2))}), S_FALSE);
  for (const ComClassEventSink* sink : std::vector<const ComClassEventSink*>{first, second}) {
    ASSERT_EQ(sink->m_calls.size(), 1u) << "a failing sink does not keep the next from hearing";
    EXPECT_EQ(sink->m_calls[0].id, 3);
    EXPECT_EQ(sink->m_calls[0].flags, DISPATCH_METHOD);
    EXPECT_EQ(sink->m_calls[0].lcid, static_cast<LCID>(LOCALE_USER_DEFAULT));
    EXPECT_EQ(sink->m_calls[0].args, (std::vector<std::u16string>{u"Holiday", u"2"}));
  }
  // Removing the second sink leaves the first as the last one, which turns the result of the next
  // Fire from S_FALSE to E_FAIL.
  EXPECT_EQ(point->Unadvise(secondCookie), S_OK);
  EXPECT_EQ(source->Fire(4, {}), E_FAIL) << "the last sink's result";
  EXPECT_EQ(point->Unadvise(firstCookie), S_OK);
}

}  // namespace
