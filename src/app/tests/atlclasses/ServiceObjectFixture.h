#pragma once
// The fixture of the service objects' tests: an application with its log
// open (no engine is needed), the program's library and classes registered
// in a registry file of the test's own, and a late-bound call by name.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "com/ClassRegistry.h"
#include "com/TypeInfo.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/OrvidaModule.h"
#include "testsupport/FileBytes.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"

class ServiceObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string registry = m_folder.Posix("classes.reg");
    plat::com::SetClassRegistryPathForTesting(registry);
    // The registry file the process's first test registered into is kept:
    // each later test writes its own copy instead of registering every
    // class and the library again.
    static std::string registered;
    if (registered.empty()) {
      ASSERT_EQ(COrvidaModule::Instance().RegisterServer(), S_OK);
      registered = testsupport::FileBytes(registry);
    } else {
      std::ofstream(registry, std::ios::binary | std::ios::trunc) << registered;
    }
    ASSERT_TRUE(m_app.GetLog()->Open(m_folder.Win(u"orvida.log"), 10));
  }
  void TearDown() override { plat::com::SetClassRegistryPathForTesting(""); }

  std::string Log() {
    m_app.GetLog()->Flush();
    return testsupport::LogFileAsUtf8(m_folder.Posix("orvida.log"));
  }

  // The member called by name with the arguments in their declared order;
  // its HRESULT, the result in *result.
  static HRESULT CallByName(IDispatch* object, const char16_t* member, WORD flags, std::vector<VARIANT> args,
                            VARIANT* result) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(member)};
    DISPID id = 0;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 1033, &id);
    if (FAILED(hr)) return hr;
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params;
    params.rgvarg = reversed.data();
    params.cArgs = UINT(reversed.size());
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      params.rgdispidNamedArgs = &named;
      params.cNamedArgs = 1;
    }
    return object->Invoke(id, IID_NULL, 1033, flags, &params, result, nullptr, nullptr);
  }

  testsupport::TestFolder m_folder;
  COrvidaApp m_app;
};

// A BSTR handed out by a member, taken over and freed.
inline std::u16string ServiceObjectTake(BSTR text) {
  std::u16string copy(text ? text : u"", SysStringLen(text));
  SysFreeString(text);
  return copy;
}
