#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/app/tests/atlclasses/RegisteredLibrary.h"
#include "src/app/tests/atlclasses/TestScriptObject.h"
#include "base/TZLLogfile.h"
#include "com/ClassRegistry.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "win32/Guid.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"

namespace {

std::u16string MethodPatternTake(BSTR text) {
  std::u16string copy(text ? text : u"", SysStringLen(text));
  SysFreeString(text);
  return copy;
}

// An application with its log open and an engine with no database, the
// program's library registered in a registry file of the test's own.
class RKMethodPattern : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_app.GetLog()->Open(m_folder.Win(u"orvida.log"), 10));
    m_engine.emplace(m_app.GetLog(), nullptr, nullptr);
    m_app.LendEngineForTesting(&*m_engine);
  }
  void TearDown() override { m_app.LendEngineForTesting(nullptr); }
  std::string Log() {
    m_app.GetLog()->Flush();
    return testsupport::LogFileAsUtf8(m_folder.Posix("orvida.log"));
  }

  testsupport::TestFolder m_folder;
  CRegisteredLibraryForTesting m_library{m_folder.Posix("classes.reg")};
  COrvidaApp m_app;
  std::optional<CRKEngine5> m_engine;
};

struct TakenError {
  bool present = false;
  GUID guid = GUID_NULL;
  std::u16string description, helpFile, source;
  DWORD helpContext = 0;
};

TakenError TakeThreadError() {
  TakenError taken;
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || info == nullptr) return taken;
  taken.present = true;
  info->GetGUID(&taken.guid);
  BSTR text = nullptr;
  info->GetDescription(&text);
  taken.description = MethodPatternTake(text);
  text = nullptr;
  info->GetHelpFile(&text);
  taken.helpFile = MethodPatternTake(text);
  text = nullptr;
  info->GetSource(&text);
  taken.source = MethodPatternTake(text);
  info->GetHelpContext(&taken.helpContext);
  info->Release();
  return taken;
}

// Each row one way through the pattern: the result, the error information
// left on the thread, the out value, the log entry.
TEST_F(RKMethodPattern, EachWayThroughAMemberGivesItsResultErrorInformationAndLogEntry) {
  _com_ptr_t<IScriptSettings> object(new CTestScriptObject);
  struct Case {
    const char* what;
    const char16_t* name;  // Exists' argument; null: the Set member
    bool nullOut;
    HRESULT hr;
    const char16_t* description;  // null: no error information
    const char* logText;          // null: nothing logged
  };
  const Case cases[] = {
      {"a null out pointer", u"yes", true, E_INVALIDARG, u"Unknown Error", nullptr},
      {"the work succeeds", u"yes", false, S_OK, nullptr, nullptr},
      {"the library's exception", u"rk", false, E_FAIL, nullptr, "RKException: 10008 - '"},
      {"an MFC exception", u"mfc", false, E_FAIL, nullptr, "CException(CException): ''"},
      {"anything else thrown", u"int", false, E_FAIL, nullptr, "..."},
      {"a changing member with no database open", nullptr, false, E_FAIL, u"[45010] '", nullptr},
  };
  for (const Case& c : cases) {
    SetErrorInfo(0, nullptr);
    const std::string before = Log();
    HRESULT hr = S_OK;
    VARIANT_BOOL out = 77;
    if (c.name == nullptr) {
      hr = object->Set(const_cast<BSTR>(u"key"), const_cast<BSTR>(u"value"), VARIANT_TRUE);
    } else {
      hr = object->Exists(const_cast<BSTR>(c.name), c.nullOut ? nullptr : &out);
    }
    EXPECT_EQ(hr, c.hr) << c.what;
    const TakenError error = TakeThreadError();
    EXPECT_EQ(error.present, c.description != nullptr) << c.what;
    if (c.description) {
      EXPECT_EQ(error.description.rfind(c.description, 0), 0u) << c.what;
      EXPECT_TRUE(error.guid == IID_IScriptSettings) << c.what;
      // No ProgID is registered for the class, so no source.
      EXPECT_EQ(error.source, u"") << c.what;
    }
    if (c.name && !c.nullOut) {
      // Out values keep what was set before the work when it throws.
      EXPECT_EQ(out, c.hr == S_OK ? VARIANT_TRUE : VARIANT_FALSE) << c.what;
    }
    const std::string after = Log().substr(before.size());
    if (c.logText) {
      const std::string place = std::string("atlclasses/TestScriptObject");
      EXPECT_EQ(testsupport::LogLinesWith(after, c.logText, true), 1u) << c.what << "\n" << after;
      EXPECT_EQ(testsupport::LogLinesWith(after, place), 1u) << c.what << "\n" << after;
      EXPECT_NE(after.find(std::to_string(CTestScriptObject::s_throwLine)), std::string::npos) << c.what << after;
    } else {
      EXPECT_EQ(testsupport::LogLinesWith(after, "atlclasses/"), 0u) << c.what << "\n" << after;
    }
  }
  // The refusals' help: none for a refused argument, the help file and
  // context for a text.
  SetErrorInfo(0, nullptr);
  object->Exists(const_cast<BSTR>(u"x"), nullptr);
  const TakenError refused = TakeThreadError();
  EXPECT_EQ(refused.helpFile, u"");
  EXPECT_EQ(refused.helpContext, 0u);
  object->Set(const_cast<BSTR>(u"key"), const_cast<BSTR>(u"value"), VARIANT_TRUE);
  const TakenError readOnly = TakeThreadError();
  EXPECT_EQ(readOnly.helpFile, u"orvida.chm");
  EXPECT_EQ(readOnly.helpContext, 46000u);
}

TEST_F(RKMethodPattern, AClassSetsErrorInformationForItsOwnInterfaceOnly) {
  _com_ptr_t<IScriptSettings> object(new CTestScriptObject);
  ISupportErrorInfo* support = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IScriptSettings), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IResourceFile), S_FALSE);
  support->Release();
}

// The class source of a refused argument is the ProgID registered for the class.
TEST_F(RKMethodPattern, ARegisteredProgIDIsTheErrorsSource) {
  char16_t clsid[40] = {};
  ASSERT_GT(StringFromGUID2(CLSID_ScriptSettings, reinterpret_cast<LPWSTR>(clsid), 40), 0);
  const std::u16string script = u"HKCR { NoRemove CLSID { ForceRemove " + std::u16string(clsid) +
                                u" = s 'x' { ProgID = s 'Orvida.Probe.1' } } }";
  ASSERT_EQ(plat::com::RunRegistryScript(script, {}, true), S_OK);
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(RKReportInvalidArgument(CLSID_ScriptSettings, IID_IScriptSettings), E_INVALIDARG);
  EXPECT_EQ(TakeThreadError().source, u"Orvida.Probe.1");
}

TEST(RKOptionalArguments, EachKindOfArgumentReadsAsBoolStringAndNumber) {
  VARIANT target = _variant_t(LONG(-1));
  struct Case {
    const char* what;
    _variant_t argument;
    HRESULT boolHr;
    bool boolValue;
    HRESULT stringHr;
    const char16_t* stringValue;  // the default is "dflt"
    HRESULT longHr;
    LONG longValue;  // the default is 42
  };
  const Case cases[] = {
      {"missing", _variant_t::Error(DISP_E_PARAMNOTFOUND), S_OK, false, S_OK, u"dflt", S_OK, 42},
      {"the number 1", _variant_t(LONG(1)), S_OK, true, S_OK, u"1", S_OK, 1},
      {"the number -1", _variant_t(LONG(-1)), S_OK, true, S_OK, u"-1", S_OK, -1},
      {"the number 0", _variant_t(LONG(0)), S_OK, false, S_OK, u"0", S_OK, 0},
      {"the text true", _variant_t(u"true"), S_OK, true, S_OK, u"true", DISP_E_TYPEMISMATCH, 42},
      {"the text x", _variant_t(u"x"), DISP_E_TYPEMISMATCH, false, S_OK, u"x", DISP_E_TYPEMISMATCH, 42},
      {"a reference to a variant holding -1", _variant_t::ByRef(VT_VARIANT, &target), S_OK, true, S_OK, u"-1", S_OK,
       -1},
      {"a number given for a text", _variant_t(12.5), S_OK, true, S_OK, u"12.5", S_OK, 12},
  };
  for (const Case& c : cases) {
    bool flag = true;
    EXPECT_EQ(RKOptionalBool(c.argument, flag), c.boolHr) << c.what;
    EXPECT_EQ(flag, c.boolValue) << c.what;
    CString text;
    EXPECT_EQ(RKOptionalString(c.argument, u"dflt", text), c.stringHr) << c.what;
    EXPECT_EQ(std::u16string(text.GetString()), c.stringValue) << c.what;
    LONG number = 0;
    EXPECT_EQ(RKOptionalLong(c.argument, 42, number), c.longHr) << c.what;
    EXPECT_EQ(number, c.longValue) << c.what;
  }
}

// A VARIANT_BOOL argument counts as true only as VARIANT_TRUE, also late-bound.
TEST_F(RKMethodPattern, ABoolArgumentOfOneCountsAsFalseThroughInvoke) {
  auto* raw = new CTestScriptObject;
  _com_ptr_t<IScriptSettings> object(raw);
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"Get")};
  DISPID get = 0;
  ASSERT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 1033, &get), S_OK);
  struct Case {
    _variant_t decrypt;
    bool counted;
  };
  const auto boolOf = [](VARIANT_BOOL value) {
    VARIANT v;
    v.vt = VT_BOOL;
    v.boolVal = value;
    return v;
  };
  const Case cases[] = {{boolOf(1), false}, {boolOf(VARIANT_TRUE), true}, {boolOf(VARIANT_FALSE), false}};
  for (const Case& c : cases) {
    // Arguments last to first: Decrypt, Default, Name.
    std::vector<VARIANT> args = {c.decrypt, _variant_t::Error(DISP_E_PARAMNOTFOUND), _variant_t(u"key")};
    DISPPARAMS params;
    params.rgvarg = args.data();
    params.cArgs = UINT(args.size());
    _variant_t result;
    ASSERT_EQ(object->Invoke(get, IID_NULL, 1033, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.ToString(), u"key");
    EXPECT_EQ(raw->m_decrypt, c.counted) << c.decrypt.boolVal;
  }
}

}  // namespace

namespace {

// Only a live object of ours of the expected class comes back; a forged
// __GetThis is never followed (the address checker sees any read of it).
TEST(RKScriptObjects, OnlyOurOwnLiveObjectOfTheExpectedKindIsFound) {
  auto* ours = new CTestScriptObject;
  _com_ptr_t<IScriptSettings> own(ours);
  _com_ptr_t<IResourceFile> other(new CTestOtherScriptObject);
  ULONGLONG address = 0;
  ASSERT_EQ(own->__GetThis(&address), S_OK);
  // The whole address, not a 32-bit cut of it.
  EXPECT_EQ(address, reinterpret_cast<ULONGLONG>(ours));
  // A freed object's address, and one that points nowhere.
  ULONGLONG freed = 0;
  {
    _com_ptr_t<IScriptSettings> gone(new CTestScriptObject);
    gone->__GetThis(&freed);
  }
  _com_ptr_t<IScriptSettings> forgedLive(new CForgedScriptObject(address));
  _com_ptr_t<IScriptSettings> forgedFreed(new CForgedScriptObject(freed));
  _com_ptr_t<IScriptSettings> forgedWild(new CForgedScriptObject(0xDEADBEEF12345678ull));
  struct Case {
    const char* what;
    IUnknown* handed;
    IID expected;
    HRESULT hr;
  };
  const Case cases[] = {
      {"our own object", own, IID_IScriptSettings, S_OK},
      {"a null pointer", nullptr, IID_IScriptSettings, E_POINTER},
      {"an object of ours of another kind", other, IID_IScriptSettings, E_POINTER},
      {"our object asked for an interface it does not answer", own, IID_IResourceFile, E_POINTER},
      {"a foreign object claiming a live object's address", forgedLive, IID_IScriptSettings, E_POINTER},
      {"a foreign object claiming a freed object's address", forgedFreed, IID_IScriptSettings, E_POINTER},
      {"a foreign object claiming a wild address", forgedWild, IID_IScriptSettings, E_POINTER},
  };
  for (const Case& c : cases) {
    CTestScriptObject* found = reinterpret_cast<CTestScriptObject*>(1);
    EXPECT_EQ(RKGetScriptObject(c.handed, c.expected, &found), c.hr) << c.what;
    EXPECT_EQ(found, c.hr == S_OK ? ours : nullptr) << c.what;
  }
  // Our own object answering the interface but of another class than the member wants.
  CTestOtherScriptObject* wrongClass = reinterpret_cast<CTestOtherScriptObject*>(1);
  EXPECT_EQ(RKGetScriptObject(own.GetInterfacePtr(), IID_IScriptSettings, &wrongClass), E_POINTER);
  EXPECT_EQ(wrongClass, nullptr);
  // The lookups leave the reference counts as they were.
  EXPECT_EQ(own->AddRef(), 2u);
  own->Release();
}

// Objects made on two threads at once, many more than the table of live
// objects first holds: each is found while it lives, none once it is gone.
TEST(RKScriptObjects, ManyObjectsMadeOnTwoThreadsAreFoundWhileTheyLive) {
  constexpr size_t kPerThread = 3000;
  std::vector<_com_ptr_t<IScriptSettings>> held[2];
  std::vector<const CRKScriptHelper*> made[2];
  size_t found[2] = {0, 0};
  auto make = [&](int side) {
    for (size_t i = 0; i < kPerThread; ++i) {
      auto* object = new CTestScriptObject;
      held[side].emplace_back(object);
      made[side].push_back(object);
    }
    for (const _com_ptr_t<IScriptSettings>& object : held[side]) {
      CTestScriptObject* back = nullptr;
      if (RKGetScriptObject(object.GetInterfacePtr(), IID_IScriptSettings, &back) == S_OK &&
          back == made[side][static_cast<size_t>(&object - held[side].data())])
        ++found[side];
    }
  };
  std::thread other(make, 1);
  make(0);
  other.join();
  EXPECT_EQ(found[0], kPerThread);
  EXPECT_EQ(found[1], kPerThread);
  // Every second object goes; nothing is made after, so no address comes back in use.
  for (int side = 0; side < 2; ++side)
    for (size_t i = 0; i < kPerThread; i += 2) held[side][i] = nullptr;
  for (int side = 0; side < 2; ++side)
    for (size_t i = 0; i < kPerThread; ++i)
      EXPECT_EQ(CRKScriptHelper::IsLive(made[side][i]), i % 2 == 1) << side << " " << i;
}

}  // namespace
